// The mouse-aware form reader (FORM_READ): reads a list of entry fields one
// field at a time with the field editor, decides the next field from the key
// that ended the last one, runs hot keys inside the read, and takes mouse
// clicks on fields.  Reads nest: a hot-key handler may read a form of its
// own, which becomes the next level.
#pragma once
#include <source_location>
#include <string>
#include <vector>

#include "input/field_editor.h"
#include "input/mouse_layer.h"

namespace wi {

class Ui;

// How a field was left.
enum class ExitState { None, Up, Down, Top, Bottom, Enter, Write, Escape, Refused, Jump };

// Screen span of one field: its row and first to last column.
struct FieldRect {
  int row = 0, first = 0, last = -1;
};

// A region where clicks on fields are ignored, bound to the level that was
// current when it was registered.  A free slot has level 0.
struct Exclusion {
  int top = -1, left = -1, bottom = -1, right = -1;
  int level = 0;
  bool free() const { return level == 0; }
};

struct FormState {
  // The fields defined by GET since the last CLEAR_GETS.
  std::vector<Field> pending;
  int clears = 0;               // bumped by CLEAR_GETS

  // Insert mode of the field and memo editors (Ins), kept across fields.
  bool insert = false;

  // Reader state of the running level (saved and restored around nested
  // levels).
  int level = 0;
  bool kill = false;            // FORM_KILL
  bool bumped_top = false, bumped_bottom = false;
  ExitState last_exit = ExitState::None;
  int last_pos = 0;             // 1-based position of the last field left
  int active = 0;               // 1-based position of the active field, 0 none
  std::string var;              // name of the variable being edited
  std::string proc;             // procedure that called FORM_READ, and its line
  int line = 0;
  bool updated = false;

  // Pending jump to a field of a waiting lower level (level 0: none).
  int jump_level = 0;
  int jump_field = 0;

  // Mouse settings of the reader (the ignore switch is MouseLayer::ignore_forms,
  // the hot spots MouseLayer::forms).
  bool mouse_on = false;        // reads use the mouse (RDMOUSEON)
  int mouse_lowest = 1;         // RDMOUSELVL
  std::vector<std::vector<FieldRect>> rects;  // per level, index level - 1
  std::vector<Exclusion> exclusions;          // number n is exclusions[n - 1]
  int first_free_exclusion = 0;
};

// Define a field: draw its current value at row, col in the unselected
// colour (5th slot of the current colour set; the enhanced slot when that
// slot is empty) and append it to ui.form.pending.
void GET(Ui& ui, Field f);

// Fields bound to a variable of the caller, which must outlive the read: a
// text of `width` characters (stored blank-padded) and a date.
Field text_var(int row, int col, std::string& var, int width, std::string picture, std::string name);
Field date_var(int row, int col, int32_t& var, std::string name);

// Read ui.form.pending as one level; true when any value changed.  The
// pending list is taken for the read, so fields defined by hot-key handlers
// meanwhile form their own list; it is put back afterwards unless
// CLEAR_GETS was called during the read.
bool FORM_READ(Ui& ui, std::source_location where = std::source_location::current());
bool FORM_READ(Ui& ui, std::vector<Field>& fields,
               std::source_location where = std::source_location::current());
// Ends the running read at the next opportunity as Esc does.
void FORM_KILL(Ui& ui);
// Drop the pending fields.
void CLEAR_GETS(Ui& ui);

// Form hot spots (as MHOTSPOT and friends of the menus).
int RDHOTSPOT(Ui& ui, int top, int left, int bottom, int right, HotSpotAction action, int button = 0,
              double sleep = -1, int release = -1);
void RDREMHOTSP(Ui& ui, int number);
void RDCOOLSPOT(Ui& ui, int number);
void RDWARMSPOT(Ui& ui, int number);
bool RDIGNOREMO(Ui& ui, int new_switch = -1);  // -1: leave; returns the previous switch
bool RDMOUSEON(Ui& ui, int new_flag = -1);
int RDMOUSELVL(Ui& ui, int new_level = -1);    // lowest level a click may reach (at least 1)
int RDEXCLMOUS(Ui& ui, int top, int left, int bottom, int right);
void RDREMEXCL(Ui& ui, int number);
int RDCURLEVEL(Ui& ui);
bool RDDESCEND(Ui& ui);  // a jump to another level is pending
void RDCANCELDE(Ui& ui);

}  // namespace wi
