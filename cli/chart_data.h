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
};

struct SeatingChart {
  std::string date;                  // "Saturday, June 12, 2027", or "" when no date is set
  std::vector<ChartTable> tables;    // in table-id order
  std::vector<ChartGuest> unseated;  // in last-name, formal-name order
};

// A G_TBLID value (full width) seats its guest: not empty (first character
// blank) and not beginning with "NONE".
bool seats_guest(const std::string& tblid);

// Read guests.dbf and WEDDATE.MEM of `dir` (only reading them).  A missing,
// damaged or foreign file throws wp::FileError naming it.  With `meals`,
// each guest's name is followed by the initials of its persons' meals
// (persons.dbf; "-" for a person without one), as "MR SMITH [B F -]".
SeatingChart read_seating(const std::string& dir, bool meals = false);

}  // namespace cli
