// Reception seating: tables identified by a short id and the guests seated
// at them (the id lives in each guest's G_TBLID; "NONE" is not seated).
// A table exists as long as one guest record carries its id or the
// reception tables (rtables.dbf, seating/rtables.h) name it; they give its
// seats.
#pragma once
#include <string>

#include "seating/seating_state.h"

namespace app {
class App;

// The entries of the SEATING menu, numbered as the menu shows them.
enum class SeatingEntry { NewTable = 1, ExistingTable = 2 };

// Who is seated: is_seated (data/tables.h), the one rule of the program.

// Entry from the SEATING menu.  Runs one table edit and returns with the
// screen cleared.
void DEF_TABLES(App& app, SeatingEntry entry);

// The steps of a table edit.  Each expects the guest table open in its
// work area with both indexes attached (guests 1, tables 2); the seats are
// written to the table guest by guest as they change.

// The distinct table ids, offered in a list when there are two or more;
// returns the chosen id, "NONE" without tables or after Esc, or a filler
// "XXXXXXXXXX" when one was chosen.
std::string GET_TABLE(App& app);
// Load the seated guests of st.TABLE_ID_S (controlling index tables).
void INIT_NAMES(App& app, SeatingState& st);
void DISP_TBL_S(App& app, SeatingState& st);  // the whole table screen
void RE_DISPLAY(App& app, SeatingState& st);  // seating list and seat total
void PROCESS_TB(App& app, SeatingState& st);  // key loop until the edit ends
void ADD_NAME(App& app, SeatingState& st);    // choose a guest and seat it
void DEL_NAME(App& app, SeatingState& st);    // choose a seated guest and unseat it
void RENAME_TBL(App& app, SeatingState& st);  // give the table a new id (key R)

// Display lines built from the current guest record.
std::string seating_line(App& app);       // the table's list
std::string guest_choice_line(App& app);  // the list of guests to seat

}  // namespace app
