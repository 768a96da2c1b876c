// Mailing labels and invitation envelopes: the LABELS and INVITATIONS
// menus, the custom mailing list and the label sheets that ship with the
// program.
#pragma once
#include <string>
#include <vector>

#include "print/label_form.h"

namespace app {
class App;

// A label sheet: its definition file (beside the data files), its prompt
// and message in the sheet menu, and the definition the file is made from.
struct LabelSheet {
  std::string file;
  std::string prompt;
  std::string message;
  LabelForm form;
};
// The shipped sheets: names and addresses one across and three across.
const std::vector<LabelSheet>& label_sheets();

// LABELS menu: 1 every guest, 2 guests with an RSVP, 3 the wedding party,
// 4 the custom mailing list (add, edit, print).
void LABELS(App& app, int n);
// INVITATIONS menu: 1 the envelope size, 2 outside envelopes with the
// formal names, 3 inside envelopes with the informal names.
void INVITES(App& app, int n);

}  // namespace app
