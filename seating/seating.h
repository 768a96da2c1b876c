// Reception seating: tables identified by a short id and the guests seated
// at them (the id lives in each guest's G_TBLID).
#pragma once

namespace app {
class App;

// Entry from the SEATING menu: 1 new table, 2 existing table.
void DEF_TABLES(App& app, int mode);

}  // namespace app
