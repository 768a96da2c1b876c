#include "input/form.h"

#include <algorithm>

#include "input/slots.h"
#include "input/ui.h"
#include "platform/cp437.h"
#include "term/keys.h"

namespace wi {
namespace {

// Upper-case bare name of the function a source location stands for
// ("void guests::ADDGUEST(wi::Ui&)" -> "ADDGUEST").
std::string proc_name(const std::source_location& where) {
  std::string f = where.function_name();
  size_t paren = f.find('(');
  if (paren != std::string::npos) f.erase(paren);
  size_t sp = f.rfind(' ');
  if (sp != std::string::npos) f.erase(0, sp + 1);
  size_t colon = f.rfind("::");
  if (colon != std::string::npos) f.erase(0, colon + 2);
  return wp::cp437::upper(f);
}

// Attribute of fields that are not being edited: the fifth slot of the
// colour set, or the enhanced one when the set leaves the fifth empty.
uint8_t unselected_attr(const wp::ColorSet& c) {
  int slot = 0;
  size_t start = 0;
  const std::string& t = c.text;
  for (;;) {
    size_t comma = t.find(',', start);
    std::string part = t.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (slot == wp::ColorSet::Unselected) {
      bool empty = part.find_first_not_of(' ') == std::string::npos;
      return empty ? c.enhanced() : c.attr[wp::ColorSet::Unselected];
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
    ++slot;
  }
  return c.enhanced();
}

bool contains(int top, int left, int bottom, int right, int row, int col) {
  return row >= top && row <= bottom && col >= left && col <= right;
}

void bell(Ui& ui) {
  if (ui.sys.set().bell) ui.con().bell();
}

// The reader's notes on the top row.
constexpr int kNoteRow = 0;
constexpr int kNoteCol = 60;
// Fastest repeat of a form hot spot held down (milliseconds).
constexpr int kSpotRepeatMs = 50;

// The reader state saved around a level.
struct Saved {
  bool kill, bumped_top, bumped_bottom;
  ExitState last_exit;
  int last_pos, active;
  std::string var, proc;
  int line;
  bool updated;
};

Saved save(const FormState& s) {
  return {s.kill, s.bumped_top, s.bumped_bottom, s.last_exit, s.last_pos, s.active, s.var, s.proc, s.line,
          s.updated};
}

void restore(FormState& s, const Saved& v) {
  s.kill = v.kill;
  s.bumped_top = v.bumped_top;
  s.bumped_bottom = v.bumped_bottom;
  s.last_exit = v.last_exit;
  s.last_pos = v.last_pos;
  s.active = v.active;
  s.var = v.var;
  s.proc = v.proc;
  s.line = v.line;
  s.updated = v.updated;
}

// Reading one field of the running level.
class FieldRead {
 public:
  FieldRead(Ui& ui, Field& f, int pos) : ui_(ui), st_(ui.form), f_(f), pos_(pos), ed_(f, ui.sys.set().century) {}

  // Returns how the field was left; for ExitState::Jump, jump_to() is the
  // clicked field's position.
  ExitState run();
  int jump_to() const { return jump_to_; }

 private:
  void draw();
  void place_cursor() { ui_.scr().set_cursor(f_.row, f_.col + ed_.pos()); }
  void scoreboard();
  void apply_key(int k);
  void hot_key(const wp::HotKeyHandler& h);
  void mouse(const Press& p);
  bool use_mouse() const { return st_.mouse_on && !ui_.mouse.ignore_forms; }

  Ui& ui_;
  FormState& st_;
  Field& f_;
  int pos_;
  FieldEditor ed_;
  ExitState exit_ = ExitState::None;
  int jump_to_ = 0;
  bool invalid_note_ = false;
};

void FieldRead::draw() {
  ui_.scr().write(f_.row, f_.col, ed_.buffer(), ui_.scr().colors().enhanced());
  place_cursor();
}

void FieldRead::scoreboard() {
  if (!ui_.sys.set().scoreboard) return;
  ui_.scr().write(kNoteRow, kNoteCol, st_.insert ? "Ins" : "   ", ui_.scr().colors().standard());
  place_cursor();
}

ExitState FieldRead::run() {
  wp::Screen& scr = ui_.scr();
  // Pre-check: the fields of this program have no pre-condition, so only the
  // kill flag refuses a field.
  if (st_.kill) return ExitState::Escape;
  if (st_.jump_level != 0) return ExitState::None;

  ed_.focus();
  draw();
  scoreboard();
  for (;;) {
    while (exit_ == ExitState::None) {
      if (ed_.takes_no_input()) {
        exit_ = ExitState::Enter;
        break;
      }
      bool mouse_in_use = use_mouse();
      if (mouse_in_use) st_.jump_level = st_.jump_field = 0;
      place_cursor();
      Press p;
      bool is_key = wait_key_or_press(ui_, mouse_in_use, p);
      if (invalid_note_) {
        scr.write(kNoteRow, kNoteCol, std::string(12, ' '), scr.colors().standard());
        invalid_note_ = false;
        place_cursor();
      }
      if (is_key) {
        apply_key(ui_.con().inkey());
      } else {
        wp::MouseDriver& m = ui_.sys.mouse();
        for (int b = 0; b < 3; ++b)
          if (p.buttons & (1 << b)) m.take_presses(b);
        mouse(p);
      }
    }
    // Post-check.
    if (exit_ == ExitState::Escape) break;
    if (ed_.refused()) {
      ed_.home();
      if (ui_.sys.set().scoreboard && ed_.is_date()) {
        scr.write(kNoteRow, kNoteCol, "Invalid Date", scr.colors().standard());
        invalid_note_ = true;
      }
      exit_ = ExitState::None;
      draw();
      continue;
    }
    if (ed_.changed()) {
      ed_.store();
      st_.updated = true;
    } else {
      ed_.reset();
    }
    if (st_.kill) exit_ = ExitState::Escape;
    break;
  }
  // Focus away: the field shows its variable's value again.
  scr.write(f_.row, f_.col, format_field(f_, ui_.sys.set().century), unselected_attr(scr.colors()));
  return exit_;
}

void FieldRead::apply_key(int k) {
  namespace key = wp::key;
  if (wp::HotKeyHandler h = ui_.con().binding(k)) {
    hot_key(h);
    return;
  }
  switch (k) {
    case key::Up:
    case key::ShiftTab:
      exit_ = ExitState::Up;
      return;
    case key::Down:
    case key::Tab:
      exit_ = ExitState::Down;
      return;
    case key::Enter:
      exit_ = ExitState::Enter;
      return;
    case key::Esc:
      if (ui_.sys.set().escape) {
        ed_.undo();
        draw();
        exit_ = ExitState::Escape;
      }
      return;
    case key::PgUp:
    case key::PgDn:
    case key::CtrlW:
      exit_ = ExitState::Write;
      return;
    case key::CtrlHome:
      exit_ = ExitState::Top;
      return;
    case key::Ins:
      st_.insert = !st_.insert;
      scoreboard();
      return;
    default:
      break;
  }
  switch (ed_.apply(k, st_.insert)) {
    case FieldEditor::Result::Refused:
      bell(ui_);
      break;
    case FieldEditor::Result::Full:
      if (!ui_.sys.set().confirm) {
        bell(ui_);
        exit_ = ExitState::Enter;
      }
      break;
    case FieldEditor::Result::Done:
    case FieldEditor::Result::NotMine:
      break;
  }
  draw();
}

// A hot key inside the read: the handler sees the variable with what was
// typed so far, and the field shows whatever the handler left in it.
// A buffer that could not be stored (a date that does not exist, or an
// empty required field) is neither stored nor reloaded: the handler sees
// the variable as it was, and the field goes on with what was typed.
void FieldRead::hot_key(const wp::HotKeyHandler& h) {
  const bool keep_buffer = ed_.refused();
  if (ed_.changed() && !keep_buffer) {
    ed_.store();
    st_.updated = true;
  }
  bool updated = st_.updated;
  h(wp::HotKeyCall{st_.proc, st_.line, st_.var});
  scoreboard();
  if (!keep_buffer) ed_.reset();
  st_.updated = updated;
  if (st_.kill) {
    exit_ = ExitState::Escape;
    return;
  }
  draw();
}

void FieldRead::mouse(const Press& p) {
  wp::Console& con = ui_.con();
  // Hot spots of the reader, first registered first.
  for (const HotSpot& s : ui_.mouse.forms.spots) {
    if (!s.warm || !s.action || !contains(s.top, s.left, s.bottom, s.right, p.row, p.col)) continue;
    if (s.button != 0 && s.button != p.buttons) continue;
    if (ed_.changed()) {
      ed_.store();
      st_.updated = true;
    }
    hotspot_dispatch(ui_, ui_.mouse.forms, p.buttons, p.row, p.col, p.time, false);
    ed_.reset();
    scoreboard();
    draw();
    // A spot without sleep or release wait acts again on the next poll while
    // the button stays down; pace that repeat instead of spinning.
    if (ui_.sys.mouse().held()) con.wait_mouse_change(kSpotRepeatMs);
    return;
  }

  // The clicked field, searched from this level down to the lowest one a
  // click may reach.
  int hit_level = 0, hit_pos = 0;
  int lowest = std::max(1, st_.mouse_lowest);
  for (int lvl = st_.level; lvl >= lowest && hit_level == 0; --lvl) {
    if (lvl > static_cast<int>(st_.rects.size())) continue;
    const std::vector<FieldRect>& rs = st_.rects[static_cast<size_t>(lvl - 1)];
    for (size_t i = 0; i < rs.size(); ++i)
      if (rs[i].row == p.row && p.col >= rs[i].first && p.col <= rs[i].last) {
        hit_level = lvl;
        hit_pos = static_cast<int>(i) + 1;
        break;
      }
  }
  if (hit_level != 0)
    for (const Exclusion& x : st_.exclusions)
      if (x.level != 0 && x.level >= hit_level && contains(x.top, x.left, x.bottom, x.right, p.row, p.col)) {
        hit_level = 0;
        break;
      }

  if (p.buttons == 1 && hit_level != 0) {
    if (hit_level == st_.level && hit_pos != pos_) {
      exit_ = ExitState::Jump;
      jump_to_ = hit_pos;
    } else if (hit_level < st_.level) {
      // A field of a waiting form: this form ends at once, without storing.
      st_.jump_level = hit_level;
      st_.jump_field = hit_pos;
      ed_.undo();
      exit_ = ExitState::Escape;
      st_.kill = true;
    }
  } else if (p.buttons == 2 && hit_level == st_.level && hit_pos == pos_) {
    draw();
    int target = p.col - f_.col;
    if (ed_.is_number() && target == ed_.decimal_pos()) ++target;
    while (ed_.pos() != target) {
      int before = ed_.pos();
      if (target > before) ed_.right();
      else ed_.left();
      int now = ed_.pos();
      if (now == before || (before < target) != (now < target)) break;
    }
    place_cursor();
  }
  con.wait_release();
}

// Choosing the next field from how the last one was left (position 0 is the
// place before the first field).
int settle(FormState& st, bool read_exit, int n, int pos, ExitState exit, int jump_to) {
  if (pos == 0) exit = ExitState::Down;
  if (exit == ExitState::Escape || exit == ExitState::Write) return 0;
  if (exit == ExitState::Refused) {
    exit = st.last_exit;
  } else {
    st.last_pos = pos;
    st.bumped_top = st.bumped_bottom = false;
  }
  ExitState dir;
  switch (exit) {
    case ExitState::Up:
      --pos;
      dir = ExitState::Up;
      break;
    case ExitState::Top:
      pos = 1;
      st.bumped_top = true;
      dir = ExitState::Down;
      break;
    case ExitState::Bottom:
      pos = n;
      st.bumped_bottom = true;
      dir = ExitState::Up;
      break;
    case ExitState::Jump:
      dir = jump_to > pos ? ExitState::Down : ExitState::Up;
      pos = jump_to;
      break;
    default:  // down, enter
      ++pos;
      dir = ExitState::Down;
      break;
  }
  if (pos < 1) {
    if (read_exit || st.bumped_bottom) return 0;
    pos = std::max(st.last_pos, 1);
    st.bumped_top = true;
    dir = ExitState::Down;
  } else if (pos > n) {
    if (read_exit || exit == ExitState::Enter || st.bumped_top) return 0;
    pos = std::max(st.last_pos, 1);
    st.bumped_bottom = true;
    dir = ExitState::Up;
  }
  st.last_exit = dir;
  return pos;
}

bool read_level(Ui& ui, std::vector<Field>& fields, const std::source_location& where) {
  FormState& st = ui.form;
  if (fields.empty()) {
    ui.scr().set_cursor(23, 0);
    return false;
  }
  ++st.level;
  // Put the waiting level's state back also when a handler throws (the
  // error alert's Quit unwinds through every read).
  struct LevelGuard {
    FormState& st;
    Saved saved;
    bool done = false;
    ~LevelGuard() {
      if (done) return;
      restore(st, saved);
      --st.level;
    }
  } guard{st, save(st)};
  st.kill = false;
  st.bumped_top = st.bumped_bottom = false;
  st.last_exit = ExitState::None;
  st.last_pos = 0;
  st.active = 0;
  st.var.clear();
  st.proc = proc_name(where);
  st.line = static_cast<int>(where.line());
  st.updated = false;

  const int n = static_cast<int>(fields.size());
  const bool read_exit = ui.sys.set().read_exit;
  int pos = settle(st, read_exit, n, 0, ExitState::None, 0);
  while (pos != 0) {
    st.active = pos;
    st.var = fields[static_cast<size_t>(pos - 1)].name;
    FieldRead fr(ui, fields[static_cast<size_t>(pos - 1)], pos);
    ExitState exit = fr.run();
    if (st.jump_level == st.level) {
      pos = st.jump_field;
      st.jump_level = st.jump_field = 0;
      if (pos < 1 || pos > n) pos = 0;
    } else if (st.jump_level != 0) {
      break;
    } else {
      pos = settle(st, read_exit, n, pos, exit, fr.jump_to());
    }
  }
  bool updated = st.updated;
  restore(st, guard.saved);
  guard.done = true;
  ui.scr().set_cursor(23, 0);
  --st.level;
  return updated;
}

}  // namespace

void GET(Ui& ui, Field f) {
  wp::Screen& scr = ui.scr();
  std::string text = format_field(f, ui.sys.set().century);
  scr.write(f.row, f.col, text, unselected_attr(scr.colors()));
  ui.form.pending.push_back(std::move(f));
}

Field text_var(int row, int col, std::string& var, int width, std::string picture, std::string name) {
  Field f;
  f.row = row;
  f.col = col;
  f.type = 'C';
  f.width = width;
  f.picture = std::move(picture);
  f.name = std::move(name);
  f.get = [&var] { return wp::Value::C(var); };
  f.set = [&var, width](const wp::Value& v) { var = wp::pad_right(v.str, static_cast<size_t>(width)); };
  return f;
}

Field date_var(int row, int col, int32_t& var, std::string name) {
  Field f;
  f.row = row;
  f.col = col;
  f.type = 'D';
  f.width = 8;
  f.name = std::move(name);
  f.get = [&var] { return wp::Value::D(var); };
  f.set = [&var](const wp::Value& v) { var = v.is_date() ? v.date : 0; };
  return f;
}

bool FORM_READ(Ui& ui, std::source_location where) {
  FormState& st = ui.form;
  std::vector<Field> fields = std::move(st.pending);
  st.pending.clear();
  int clears = st.clears;
  bool changed = FORM_READ(ui, fields, where);
  if (st.clears == clears) st.pending = std::move(fields);
  return changed;
}

bool FORM_READ(Ui& ui, std::vector<Field>& fields, std::source_location where) {
  FormState& st = ui.form;
  bool mouse_layer = !ui.mouse.ignore_forms;
  if (mouse_layer) {
    if (MOUSE_INIT(ui)) st.mouse_on = true;
    if (st.mouse_on) {
      // The rectangles of the level about to start.
      std::vector<FieldRect> rs;
      bool century = ui.sys.set().century;
      for (const Field& f : fields) {
        int len = static_cast<int>(format_field(f, century).size());
        rs.push_back({f.row, f.col, f.col + len - 1});
      }
      st.rects.resize(static_cast<size_t>(st.level + 1));
      st.rects[static_cast<size_t>(st.level)] = std::move(rs);
    }
  }
  bool changed = read_level(ui, fields, where);
  if (mouse_layer) st.rects.resize(static_cast<size_t>(std::max(st.level, 1)));
  return changed;
}

void FORM_KILL(Ui& ui) { ui.form.kill = true; }

void CLEAR_GETS(Ui& ui) {
  ui.form.pending.clear();
  ++ui.form.clears;
}

int RDHOTSPOT(Ui& ui, int top, int left, int bottom, int right, HotSpotAction action, int button, double sleep,
              int release) {
  return hotspot_add(ui, ui.mouse.forms, top, left, bottom, right, std::move(action), button, sleep, release);
}
void RDREMHOTSP(Ui& ui, int number) { hotspot_remove(ui.mouse.forms, number); }
void RDCOOLSPOT(Ui& ui, int number) { hotspot_warm(ui.mouse.forms, number, false); }
void RDWARMSPOT(Ui& ui, int number) { hotspot_warm(ui.mouse.forms, number, true); }

bool RDIGNOREMO(Ui& ui, int new_switch) {
  bool prev = ui.mouse.ignore_forms;
  if (new_switch >= 0) ui.mouse.ignore_forms = new_switch != 0;
  return prev;
}

bool RDMOUSEON(Ui& ui, int new_flag) {
  bool prev = ui.form.mouse_on;
  if (new_flag >= 0) ui.form.mouse_on = new_flag != 0;
  return prev;
}

int RDMOUSELVL(Ui& ui, int new_level) {
  int prev = ui.form.mouse_lowest;
  if (new_level >= 0) ui.form.mouse_lowest = std::max(1, new_level);
  return prev;
}

// Exclusion regions are numbered like hot spots: a removed region's number
// is reused by the next registration, and trailing free slots are dropped.
int RDEXCLMOUS(Ui& ui, int top, int left, int bottom, int right) {
  FormState& st = ui.form;
  return slot_add(st.exclusions, st.first_free_exclusion,
                  Exclusion{top, left, bottom, right, std::max(st.level, 1)});
}

void RDREMEXCL(Ui& ui, int number) { slot_remove(ui.form.exclusions, ui.form.first_free_exclusion, number); }

int RDCURLEVEL(Ui& ui) { return ui.form.level; }
bool RDDESCEND(Ui& ui) { return ui.form.jump_level != 0; }
void RDCANCELDE(Ui& ui) { ui.form.jump_level = ui.form.jump_field = 0; }

}  // namespace wi
