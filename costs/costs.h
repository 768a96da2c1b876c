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
void ADD_COSTS_(App& app);  // add form and its ten fields on the current record
void EDIT_COSTS(App& app);  // edit form and the same fields
void ED_COST(App& app);     // the record editor
// The cost list; false when nothing was chosen, also on a table without
// records (nothing is drawn then).
bool COSTS_LIST(App& app, bool popup, char mode, FlowLists& lists);
void DEL_COST(App& app, char mode, FlowLists& lists);
void LIST_COST(App& app);

}  // namespace app
