// The wedding costs: entry form, browse, edit, delete and listing.
#pragma once
#include <string>

#include "data/recflow.h"

namespace app {
class App;

// Open the cost table (work area 3, indexes costs and dcosts); mode "A"
// runs the add flow, "E" the edit flow, anything else only opens.
void COSTS_CHEC(App& app, const std::string& mode);

// The cost table's screens and rules, as the shared record flows run them.
const RecordFlow& costs_flow();

void ADDCOST(App& app);     // the add loop (COSTS open and selected, index costs)
void ED_COST(App& app);     // the record editor

}  // namespace app
