#include "wparty/wparty.h"

#include "core/app.h"
#include "data/openers.h"

namespace app {

// The wedding-party flows are reached through the opener once they exist;
// until then it only opens.
void WPARTY_CHE(App& app, const std::string&) { open_table(app, WPARTY); }

}  // namespace app
