// Working state of one table edit: built when the edit starts, rebuilt from
// the guest table by the next one.  The guest count in use (RECORD_COU) is
// the program's global App::g.RECORD_COU.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace wp::db {
class Table;
}

namespace app {
class App;

// A table holds at most this many guest records: the size of NAMES and
// REC_NUM.  (The list of table ids has no such bound; it is padded with
// filler ids up to this size when fewer tables exist.)
inline constexpr int kSeatLimit = 100;

struct SeatingState {
  std::string TABLE_ID_S = std::string(10, ' ');  // id of the table on screen
  // Display lines of the seated guests in seating-list order (entry 1 is
  // NAMES[0]).  Unused entries hold 48 blanks and are lines of the removal
  // list too; each removal shifts the later entries up and leaves the last
  // entry missing, so the lists shorten by one line per removal.
  std::array<std::optional<std::string>, kSeatLimit> NAMES;
  std::array<uint32_t, kSeatLimit> REC_NUM{};  // guest record of each entry, 0 unused
  double SEATS_FILL = 0;                       // persons seated (sum of G_NUMBER)
  int START_LINE = 1, END_LINE = 0;            // entries shown, 0 and 0 when none
  std::string NEW_ID_STR = std::string(10, ' ');
  // Guest records of the table that did not fit into NAMES when it was
  // loaded (only a table written by another program can have them).
  int unlisted = 0;
  // The seats the reception tables give this table (none: not known), and
  // the guest list's entry last chosen, where the list opens next.
  std::optional<int> seats;
  int guest_list_at = 1;

  SeatingState() { NAMES.fill(std::string(48, ' ')); }
};

}  // namespace app

namespace app::seating {

// Walk the guest table from the top in the controlling order: does a live
// record carry this id in G_TBLID (the program's prefix comparison, so two
// 10-character ids match only when equal)?  Moves the record pointer.
bool id_in_use(App& app, const std::string& id);
// Define a 10-character entry field for a table id at row, col, letters
// forced to upper case, and read it.
void read_id(App& app, std::string& id, int row, int col, const char* name);
// Write one guest's G_TBLID and flush, so that every seat change is on disk
// before the screen shows it.  A failing write shows the error alert; false
// when the user left it with Default (nothing changed then).
bool write_tblid(App& app, uint32_t recno, const std::string& id);

}  // namespace app::seating
