// What the seating chart shows, gathered from a data folder without
// writing anything: the reception tables with their guests, the guests
// not yet seated, and the wedding date.  Texts here are UTF-8.
#pragma once
#include <string>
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

struct SeatingChart {
  std::string date;                  // "Saturday, June 12, 2027", or "" when no date is set
  std::vector<ChartTable> tables;    // in table-id order
  std::vector<ChartGuest> unseated;  // in last-name, formal-name order
  // Stored person counts that are no number ("record 4, G_NUMBER: 9x#"),
  // counted as no persons.
  std::vector<std::string> damaged;
};

// A G_TBLID value (full width) seats its guest: the program's one rule
// (app::is_seated, data/tables.h).
bool seats_guest(const std::string& tblid);

// Read guests.dbf, rtables.dbf (when there is one: the tables' seats, and
// the tables nobody sits at yet) and WEDDATE.MEM of `dir` (only reading
// them).  A missing guests.dbf, or a damaged or foreign file, throws
// wp::FileError naming it.
SeatingChart read_seating(const std::string& dir);

}  // namespace cli
