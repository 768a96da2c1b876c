// The wedding party: entry form, browse, edit, delete and listing, each
// member with a copy in the guest list.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/recflow.h"

namespace app {
class App;

// Open the wedding-party table (work area 2, index wparty); mode "A" runs
// the add flow, "E" the edit flow, anything else only opens.
void WPARTY_CHE(App& app, const std::string& mode);

// The wedding party's screens and rules, as the shared record flows run them.
const RecordFlow& wparty_flow();

void ADDWPARTY(App& app);   // the add flow (WPARTY open and selected, index wparty)
void ADD_WPARTY(App& app);  // add frame and the 10 fields on the current member
void EDIT_WPART(App& app);  // edit frame and the same fields
void ED_WPARTY(App& app);   // the edit flow
bool WPARTY_LIS(App& app, bool popup, char mode, FlowLists& lists);
void DEL_WPARTY(App& app, char mode, FlowLists& lists);
void LIST_WPART(App& app);

// The guest copy of a member is the guest whose last and formal names equal
// the member's exactly (trailing blanks aside, case counting).
//
// Bring the current member's guest copy up to date: the copy is the guest
// named as the member was when its form was drawn (drawn_lname,
// drawn_fname), else the guest named as the member is now; with neither,
// or with a member lacking a name, nothing is written.  Only the names,
// address and phones are copied.  The party table is reopened and selected;
// the caller goes back to its member.
void UPDATE_GUE(App& app, const std::string& drawn_lname, const std::string& drawn_fname);
// Delete the guest copy of the member at record `position`, reopen the party
// table on that member and set DELETE_WPA.
void DELETE_GUE(App& app, uint32_t position);
// The fields a member shares with the member's guest copy, in order.
const std::vector<const char*>& shared_fields();
// A new member's guest copy as its add form appends it, from the member's
// shared fields in that order, each cut to the guest field's width.
std::vector<std::pair<std::string, wp::Value>> guest_copy_record(const std::vector<wp::Value>& shared);

// At start-up, before anything else is written: a party add, edit or
// deletion that a death interrupted is finished, so that member and guest
// copy stand as the finished step would have left them (the notes of
// data/steps.h).  An add form's blank member is removed.
void recover_party_steps(App& app);
// Every step a death interrupted, in the order they must be settled: the
// wedding party's, then the add forms' (recover_add_forms of data/steps.h).
void recover_steps(App& app);

}  // namespace app
