// The report definitions that ship with the data files, written as code
// here and as .FRM files into share/wedding by tools/mkforms.cpp.  The
// program itself only reads the files, so a user who edits or replaces one
// gets that layout.
#pragma once
#include <string>
#include <vector>

#include "print/frm.h"

namespace app {

struct ShippedForm {
  std::string name;  // base name: the file is name + ".frm"
  Frm form;
};

// aguests, rguests, bguests, gguests, wparty, wcosts, wgifts, sgifts,
// dates, tables, meals, diets, replies, thanks, budget, payments.
const std::vector<ShippedForm>& shipped_forms();

// The name a printed report's job carries on the spooler, in words a
// person knows ("List of all wedding guests"), from the report's
// definition name; another definition gives "Wedding report NAME".
std::string report_title(const std::string& form);

}  // namespace app
