// The guest list: entry form, browse, edit, delete and listing.
#pragma once
#include <string>

#include "data/recflow.h"

namespace app {
class App;

// Open the guest table (work area 1, indexes guests and tables); mode "A"
// runs the add flow, "E" the edit flow, anything else only opens.
void GUESTS_CHE(App& app, const std::string& mode);

// The guest table's screens and rules, as the shared record flows run them.
const RecordFlow& guest_flow();

void ADDGUEST(App& app);      // the add flow (GUESTS open and selected, index guests)
void ADD_GUESTS(App& app);    // add frame and the 16 fields on the current record
void EDIT_GUEST(App& app);    // edit frame and the same fields
void ED_GUESTS(App& app);     // the edit flow
bool GUEST_LIST(App& app, bool popup, char mode, FlowLists& lists);
void DEL_GUESTS(App& app, char mode, FlowLists& lists);
void LIST_GUEST(App& app);

// Affiliation word of a G_AFFIL value: BRIDE, GROOM or NONE.
std::string affiliation_word(const std::string& affil);

// The form of the name-and-address records (guests, custom list): the key
// help from row 19, the title box from column 30 just wider than `title`,
// the F2/F3 (and F4 when editing) legend naming `noun`, the double box
// around the field block.
FormDesc name_form(bool edit, const std::string& title, const std::string& noun, std::vector<FormField> fields);

// Where the guest selection list puts its boxes for n entries (centred up
// to 13, full with a scroll bar from 14); other name lists use it too.
ListGeometry guest_list_geometry(int n, char mode);

}  // namespace app
