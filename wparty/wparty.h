// The wedding party: entry form, browse, edit, delete and listing, each
// member with a copy in the guest list.
#pragma once
#include <string>

namespace app {
class App;

// Open the wedding-party table (work area 2, index wparty); mode "A" runs
// the add flow, "E" the edit flow, anything else only opens.
void WPARTY_CHE(App& app, const std::string& mode);

}  // namespace app
