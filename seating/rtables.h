// The reception tables (rtables.dbf): each table's id, as its guests carry
// it in G_TBLID, its number of seats and a note.  Defined on the screens of
// the SEATING menu (add, change, remove) and by `wedding import tables`.
#pragma once
#include <optional>
#include <string>

#include "data/recflow.h"

namespace app {
class App;

// Open the reception tables (work area 7, index rtables) with the guest
// table beside them; mode "A" runs the add flow, "E" the edit flow,
// anything else only opens.
void RTABLES_CHE(App& app, const std::string& mode);

// The reception tables' screens and rules, as the shared record flows run
// them.  A table whose id guests still carry is not removed.
const RecordFlow& rtables_flow();

// The seats of the table with this id, from the reception tables; nothing
// when no row names it or it gives no seats.  Opens the reception tables
// and leaves the selected work area as it was.
std::optional<int> table_seats(App& app, const std::string& id);

// The row of the table with this id takes the new id (the seating screen's
// rename), unless a row already has the new id.
void rename_table_row(App& app, const std::string& from, const std::string& to);

// Every table id the reception tables name, in id order.
std::vector<std::string> table_row_ids(App& app);

}  // namespace app
