// The program's global variables: created at start-up, alive for the whole
// run, readable and assignable by every procedure.  The ones that go to the
// settings files are also reachable by name (named_vars / assign).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "db/memfile.h"
#include "db/value.h"

namespace app {

// A pad's entry of the pull-down geometry: the pad's column, and for a
// pad with a pull-down the bottom row and right column of its box.
using CoordEntry = std::vector<int>;

// One entry of the work-area stack: selected area, controlling index,
// record number, filter text.
struct DbfState {
  int area = 0;
  int order = 0;
  uint32_t recno = 0;
  std::string filter;
};

struct Globals {
  std::vector<CoordEntry> COORDS;
  int LEVEL1 = 0;
  int RECORD_COU = 0;
  int DECISION = 0;
  std::string ABORT;
  std::string PERMISSION;
  std::string COLOR_COMP = "7+/1,0/7,1/1,,0/7";
  std::string HELP_TEXT = "3+/1,0/7,1/1,,0/7";
  std::string STAND_OUT = "GR+/1,0/7,1/1,,0/7";
  std::string INVERSE_VI = "7+/I,0/7,1/1,,0/7";
  std::string INTENSE_TE;
  int DELETE_WPA = 0;
  int DELETE_COS = 0;
  int DELETE_DAT = 0;
  int INDEX_GUES = 0;
  int INDEX_WPAR = 0;
  int INDEX_COST = 0;
  int INDEX_DATE = 0;
  int INDEX_CUST = 0;  // first-open counter of the custom mailing list
  int DELETE_CUS = 0;  // non-zero: compact the custom mailing list at shutdown
  int INDEX_PERS = 0;  // first-open counter of the persons of the households
  int DELETE_PER = 0;  // non-zero: compact the persons at shutdown
  int INDEX_RTAB = 0;  // first-open counter of the reception tables
  int PENDING_DA = 0;
  int32_t WEDDING_DA = 0;  // julian day; today's date at start
  double PRINTER_TY = 2;
  double PRINTER_PO = 1;
  double ENVELOPE_L = 6.5;
  double ENVELOPE_W = 5.0;
  double MAX_LEN = 9, MIN_LEN = 4.5, MAX_WID = 7, MIN_WID = 3.5;
  uint32_t SAVED_REC = 0;
  bool INT_KEY = false;
  std::vector<DbfState> DBFSTACK_;
  static constexpr int PLPT1 = 1, PLPT2 = 2, PLPT3 = 3, PCOM1 = 4, PCOM2 = 5;
  static constexpr int HPLASER = 1, STANDARD = 2;

  // Every scalar public variable under its name with its current value
  // (what a settings-file save looks through).
  std::vector<wp::mem::Var> named_vars() const;
  // Assign a restored variable; false when the name is not one of ours or
  // the type does not fit (the value is then ignored).
  bool assign(const std::string& name, const wp::Value& v);
};

}  // namespace app
