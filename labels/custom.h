// The custom mailing list: names and addresses of people outside the guest
// list (table CUSTOM, custom.dbf with custom.dbt), added, edited, deleted
// and listed on the shared record flows, and printed as labels.
#pragma once
#include <string>

#include "data/recflow.h"

namespace app {
class App;

// Open the custom list (work area 5, index custom); mode "A" runs the add
// flow, "E" the edit flow, anything else only opens.
void CUSTOM_CHE(App& app, const std::string& mode);

// The custom list's screens and rules, as the shared record flows run them.
const RecordFlow& custom_flow();

void ADDCUSTOM(App& app);  // the add flow
void ED_CUSTOM(App& app);  // the edit flow
// The notes window of the record on the form (hot key F5 of both forms).
void CUSTOM_MEM(App& app);

}  // namespace app
