// The work-area stack: the hot-key list screens push the selected table's
// state when they start and pop it on the way out, so the interrupted form
// finds its table, index and record as it left them.
#pragma once
#include <string>

#include "core/globals.h"

namespace app {
class App;

DbfState DBFARRAY(App& app);
void PUSHDBF(App& app, const std::string& alias = "");
// Popping more entries than the stack holds pops what there is and
// ignores the rest.
void POPDBF(App& app, int count = 1);

}  // namespace app
