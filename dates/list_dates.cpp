#include "core/app.h"
#include "data/openers.h"
#include "dates/dates.h"

namespace app {

// The date flows are reached through the opener once they exist; until
// then it only opens.
void DATES_CHEC(App& app, const std::string&) { open_table(app, DATES); }

// The near-dates list arrives with the important-dates screens; until then
// F9 on the main screen leaves it as it is.
void LIST_DATES(App&) {}

}  // namespace app
