/*
 * Ties the global variables to the names used in the settings files. named_vars hands out names
 * with values, from which save_vars picks by pattern, and assign takes a restored value back. The
 * two are not mirror images: named_vars also lists counters, colours and constants, while assign
 * accepts only five names.
 */
#include "core/globals.h"

#include "platform/cp437.h"

namespace app {

// The values are copies made at the time of the call, so a later change to a global does not show
// in a list already taken.
std::vector<wp::mem::Var> Globals::named_vars() const {
  using wp::Value;
  return {
      {"LEVEL1", Value::N(LEVEL1)},
      {"RECORD_COU", Value::N(RECORD_COU)},
      {"DECISION", Value::N(DECISION)},
      {"ABORT", Value::C(ABORT)},
      {"PERMISSION", Value::C(PERMISSION)},
      {"COLOR_COMP", Value::C(COLOR_COMP)},
      {"HELP_TEXT", Value::C(HELP_TEXT)},
      {"STAND_OUT", Value::C(STAND_OUT)},
      {"INVERSE_VI", Value::C(INVERSE_VI)},
      {"INTENSE_TE", Value::C(INTENSE_TE)},
      {"DELETE_WPA", Value::N(DELETE_WPA)},
      {"DELETE_COS", Value::N(DELETE_COS)},
      {"DELETE_DAT", Value::N(DELETE_DAT)},
      {"INDEX_GUES", Value::N(INDEX_GUES)},
      {"INDEX_WPAR", Value::N(INDEX_WPAR)},
      {"INDEX_COST", Value::N(INDEX_COST)},
      {"INDEX_DATE", Value::N(INDEX_DATE)},
      {"INDEX_CUST", Value::N(INDEX_CUST)},
      {"DELETE_CUS", Value::N(DELETE_CUS)},
      {"INDEX_RTAB", Value::N(INDEX_RTAB)},
      {"PENDING_DA", Value::N(PENDING_DA)},
      {"WEDDING_DA", Value::D(WEDDING_DA)},
      {"PRINTER_TY", Value::N(PRINTER_TY)},
      {"PRINTER_PO", Value::N(PRINTER_PO)},
      {"ENVELOPE_L", Value::N(ENVELOPE_L)},
      {"ENVELOPE_W", Value::N(ENVELOPE_W)},
      {"MAX_LEN", Value::N(MAX_LEN)},
      {"MIN_LEN", Value::N(MIN_LEN)},
      {"MAX_WID", Value::N(MAX_WID)},
      {"MIN_WID", Value::N(MIN_WID)},
      {"SAVED_REC", Value::N(SAVED_REC)},
      {"INT_KEY", Value::L(INT_KEY)},
      {"PLPT1", Value::N(PLPT1)},
      {"PLPT2", Value::N(PLPT2)},
      {"PLPT3", Value::N(PLPT3)},
      {"PCOM1", Value::N(PCOM1)},
      {"PCOM2", Value::N(PCOM2)},
      {"HPLASER", Value::N(HPLASER)},
      {"STANDARD", Value::N(STANDARD)},
  };
}

// Names match in any letter case. The result is false for an unknown name as well as for a wrong
// type, so a caller cannot tell the two apart; restore_vars checks the types beforehand and
// ignores it.
bool Globals::assign(const std::string& raw_name, const wp::Value& v) {
  std::string name = wp::cp437::upper(raw_name);
  // On a wrong type the target keeps its old value.
  auto num = [&](double& target) {
    if (!v.is_num()) return false;
    target = v.num;
    return true;
  };
  if (name == "WEDDING_DA") {
    if (!v.is_date()) return false;
    WEDDING_DA = v.date;
    return true;
  }
  if (name == "PRINTER_TY") return num(PRINTER_TY);
  if (name == "PRINTER_PO") {
    // A port code of another type selects no port, rather than leaving
    // the previous port selected behind the user's back.
    if (!v.is_num()) PRINTER_PO = 0;
    // For a text value this still returns false, although the port has just been set to 0.
    return num(PRINTER_PO);
  }
  if (name == "ENVELOPE_L") return num(ENVELOPE_L);
  if (name == "ENVELOPE_W") return num(ENVELOPE_W);
  return false;
}

}  // namespace app
