#include "dates/dates.h"

#include "shell/app.h"

namespace app {

// The near-dates list arrives with the important-dates screens; until then
// F9 on the main screen leaves it as it is.
void LIST_DATES(App&) {}

}  // namespace app
