// What the seating chart shows, gathered from a data folder without
// writing anything: the reception tables with their guests, the guests
// not yet seated, and the wedding date.  Texts here are UTF-8.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct ChartGuest {
  std::string name;  // formal name(s), or the last name when they are blank
  long persons = 0;  // G_NUMBER
};

struct ChartTable {
  std::string id;                  // G_TBLID without its trailing blanks
  std::vector<ChartGuest> guests;  // in last-name, formal-name order
  long persons = 0;                // the seats its guests fill
  long seats = 0;                  // its seats in rtables.dbf, 0 when not known
  bool over() const { return seats > 0 && persons > seats; }
};

// A seated guest with the table, for the index and the place cards.
struct ChartSeat {
  ChartGuest guest;
  std::string table;
};

struct SeatingChart {
  std::string date;                  // "Saturday, June 12, 2027", or "" when no date is set
  std::string couple;                // the heading's names ("" none): RETURN.TXT's first line
  std::vector<ChartTable> tables;    // in the natural order of their ids
  std::vector<ChartGuest> unseated;  // in last-name, formal-name order
  std::vector<ChartSeat> seated;     // every seated guest in last-name, formal-name order
  // Stored person counts that are no number ("record 4, G_NUMBER: 9x#"),
  // counted as no persons.
  std::vector<std::string> damaged;
};

// The natural order of table ids: the runs of digits by their value (and
// before letters), the rest by letter, case aside: 1, 2, 10, 12, 12A, B.
bool natural_less(std::string_view a, std::string_view b);

// A G_TBLID value (full width) seats its guest: the program's one rule
// (app::is_seated, data/tables.h).
bool seats_guest(const std::string& tblid);

// Read guests.dbf, rtables.dbf (when there is one: the tables' seats, and
// the tables nobody sits at yet), WEDDATE.MEM and the first line of
// RETURN.TXT of `dir` (only reading them).  A missing, damaged or foreign
// table or settings file throws wp::FileError naming it; a return address
// that cannot be read leaves the couple out and its reason in `note`.
// With `meals`, each guest's name is followed by the initials of its
// persons' meals (persons.dbf; "-" for a person without one), as
// "MR SMITH [B F -]".
SeatingChart read_seating(const std::string& dir, std::string* note = nullptr, bool meals = false);

}  // namespace cli
