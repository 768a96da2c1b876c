// The wedding costs: entry form, browse, edit, delete and listing.
#pragma once
#include <string>

namespace app {
class App;

// Open the cost table (work area 3, indexes costs and dcosts); mode "A"
// runs the add flow, "E" the edit flow, anything else only opens.
void COSTS_CHEC(App& app, const std::string& mode);

}  // namespace app
