#include "costs/costs.h"

#include "core/app.h"
#include "data/openers.h"

namespace app {

// The cost flows are reached through the opener once they exist; until
// then it only opens.
void COSTS_CHEC(App& app, const std::string&) { open_table(app, COSTS); }

}  // namespace app
