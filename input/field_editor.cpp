/*
 * Edits one form field as text of fixed length, one character for each place of a template. The
 * constructor takes the template from the field's picture or makes one from its type and width,
 * and format fills it from the field's value. Keys arrive through apply, which moves the cursor or
 * changes the buffer, with accepts and shape judging each typed character. value turns the buffer
 * back into a typed value, and store hands that to the field and reloads. The cursor is a position
 * plus a flag saying that it stands after that character, and the editing methods must keep the
 * two in agreement.
 */
#include "input/field_editor.h"

#include <cmath>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/date.h"
#include "term/keys.h"

namespace wi {
namespace {

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// A date typed with a short year (06/01/27) lies in this century: the
// dates a planner keeps are all around the wedding.
constexpr int kShortYears = 2000;

// The places of a character field that can be typed into. Any other template character is a
// literal that the cursor steps over.
bool template_letter(char t) {
  switch (t) {
    case '9': case '#': case 'A': case 'N': case 'X': case '!': case 'L': case 'Y':
      return true;
    default:
      return false;
  }
}

}  // namespace

FieldEditor::FieldEditor(const Field& f, bool century) : f_(f), type_(f.type) {
  std::string funcs;
  const std::string& pic = f.picture;
  // A picture starting with "@" has function letters up to the first blank and the template after
  // it: "@! XXX" gives "!" and "XXX". With "@!" alone the template stays empty and is built from
  // type and width below.
  if (!pic.empty() && pic[0] == '@') {
    size_t sp = pic.find(' ');
    funcs = pic.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
    if (sp != std::string::npos) tmpl_ = pic.substr(sp + 1);
  } else {
    tmpl_ = pic;
  }
  for (char c : funcs)
    if (c == '!') upper_all_ = true;
  if (tmpl_.empty()) {
    switch (type_) {
      case 'N': {
        // Signs are allowed in "9" places only for a number whose template is made here. A picture
        // that wants them has to use "#".
        signed_ = true;
        int w = f.width > 0 ? f.width : 10;
        int d = f.decimals;
        // Width 8 with 2 decimals gives "99999.99": five whole places, the point and two decimals.
        // The condition keeps at least one whole place; otherwise the template has no point at
        // all.
        if (d > 0 && d < w - 1)
          tmpl_ = std::string(static_cast<size_t>(w - d - 1), '9') + "." + std::string(static_cast<size_t>(d), '9');
        else
          tmpl_ = std::string(static_cast<size_t>(w), '9');
        break;
      }
      case 'D':
        tmpl_ = century ? "99/99/9999" : "99/99/99";
        break;
      case 'L':
        tmpl_ = "L";
        break;
      default: {
        int w = f.width;
        // With no width given, the present text's length sets the size, so the field cannot grow
        // beyond it.
        if (w <= 0 && f.get) {
          wp::Value v = f.get();
          if (v.is_char()) w = static_cast<int>(v.str.size());
        }
        tmpl_ = std::string(static_cast<size_t>(std::max(w, 0)), 'X');
        break;
      }
    }
  }
  if (type_ == 'N') {
    size_t d = tmpl_.find('.');
    dec_ = d == std::string::npos ? -1 : static_cast<int>(d);
  }
  // Needs the template and the decimal position, because it formats the value with both.
  reset();
  pos_ = std::max(first_pos(), 0);
}

bool FieldEditor::editable(int i) const {
  // Positions outside the template answer false, which is what stops run_of at both ends.
  if (i < 0 || i >= static_cast<int>(tmpl_.size())) return false;
  char t = tmpl_[static_cast<size_t>(i)];
  switch (type_) {
    case 'N':
    case 'D':
      return t == '9' || t == '#';
    case 'L':
      return t == 'L' || t == 'Y';
    default:
      return template_letter(t);
  }
}

// Judges one character for one place without changing anything. The position must lie inside the
// template, as it is not checked here. Blank passes in "#" places outside dates and in "X" and "!"
// places, but not in "9", "A" or "N".
bool FieldEditor::accepts(int i, uint8_t ch) const {
  if (ch < 32) return false;
  char t = tmpl_[static_cast<size_t>(i)];
  bool sign = ch == '-' || ch == '+';
  switch (t) {
    case '9':
      return is_digit(ch) || (type_ == 'N' && signed_ && sign);
    case '#':
      return is_digit(ch) || (type_ != 'D' && (sign || ch == ' '));
    case 'A':
      return wp::cp437::is_alpha(ch);
    case 'N':
      return wp::cp437::is_alpha(ch) || is_digit(ch);
    case 'L': {
      uint8_t u = wp::cp437::upper(ch);
      return u == 'T' || u == 'F' || u == 'Y' || u == 'N';
    }
    case 'Y': {
      uint8_t u = wp::cp437::upper(ch);
      return u == 'Y' || u == 'N';
    }
    default:  // X, !
      return true;
  }
}

// Applied after accepts, and again whenever a character moves, since its new place may demand a
// capital where the old one did not.
uint8_t FieldEditor::shape(int i, uint8_t ch) const {
  char t = tmpl_[static_cast<size_t>(i)];
  if (upper_all_ || t == '!' || t == 'L' || t == 'Y') return wp::cp437::upper(ch);
  return ch;
}

int FieldEditor::first_pos() const { return next_pos(-1); }

int FieldEditor::last_pos() const { return prev_pos(static_cast<int>(tmpl_.size())); }

// Gives the next place to type into, passing over literals, or -1 when there is none. Starting
// from -1 finds the first place.
int FieldEditor::next_pos(int i) const {
  for (int j = i + 1; j < static_cast<int>(tmpl_.size()); ++j)
    if (editable(j)) return j;
  return -1;
}

int FieldEditor::prev_pos(int i) const {
  for (int j = i - 1; j >= 0; --j)
    if (editable(j)) return j;
  return -1;
}

// Finds the unbroken stretch of editable places around i. In "99/99/99" position 4 gives 3 to 4,
// so shifting text inside a run never crosses a slash.
void FieldEditor::run_of(int i, int& first, int& last) const {
  first = last = i;
  while (editable(first - 1)) --first;
  while (editable(last + 1)) ++last;
}

std::string FieldEditor::format(const wp::Value& v) const {
  std::string out = tmpl_;
  const int n = static_cast<int>(tmpl_.size());
  switch (type_) {
    case 'N': {
      // Whole places and decimal places are listed apart, so digits can be put around the point
      // and any other literals.
      std::vector<int> ip, dp;
      for (int i = 0; i < n; ++i)
        if (editable(i)) (dec_ >= 0 && i > dec_ ? dp : ip).push_back(i);
      double x = v.is_num() ? v.num : 0;
      int ni = static_cast<int>(ip.size()), nd = static_cast<int>(dp.size());
      // The number is printed as wide as its places plus the point. For "99999.99" the value 12.5
      // becomes "   12.50": the first five characters fill the whole places, the point is skipped,
      // and "50" fills the decimals.
      std::string s = nd > 0 ? wp::str_num(x, ni + 1 + nd, nd) : wp::str_num(x, std::max(ni, 1), 0);
      if (ni == 0 && nd == 0) break;
      // An overflow shows as stars in every place, never as part of a number.
      if (s[0] == '*') s.assign(s.size(), '*');
      for (int k = 0; k < ni; ++k) out[static_cast<size_t>(ip[static_cast<size_t>(k)])] = s[static_cast<size_t>(k)];
      for (int k = 0; k < nd; ++k)
        out[static_cast<size_t>(dp[static_cast<size_t>(k)])] = s[static_cast<size_t>(ni + 1 + k)];
      break;
    }
    case 'D': {
      std::string s = wp::date::dtoc(v.is_date() ? v.date : 0);  // mm/dd/yyyy
      // Drops the century digits for the short template: 06/01/2027 becomes 06/01/27.
      if (tmpl_.size() == 8) s.erase(6, 2);                       // mm/dd/yy
      for (int i = 0; i < n; ++i)
        if (editable(i)) out[static_cast<size_t>(i)] = i < static_cast<int>(s.size()) ? s[static_cast<size_t>(i)] : ' ';
      break;
    }
    case 'L': {
      bool b = v.is_logical() && v.log;
      for (int i = 0; i < n; ++i)
        if (editable(i)) out[static_cast<size_t>(i)] = tmpl_[static_cast<size_t>(i)] == 'Y' ? (b ? 'Y' : 'N') : (b ? 'T' : 'F');
      break;
    }
    default: {
      std::string s = v.is_char() ? v.str : std::string();
      for (int i = 0; i < n; ++i)
        if (editable(i)) {
          // Character i of the value goes to place i, so literals take up a position in the stored
          // text too. value returns them with the rest, which keeps the two directions aligned.
          uint8_t c = i < static_cast<int>(s.size()) ? static_cast<uint8_t>(s[static_cast<size_t>(i)]) : ' ';
          out[static_cast<size_t>(i)] = static_cast<char>(shape(i, c));
        }
      break;
    }
  }
  return out;
}

void FieldEditor::reset() {
  // Drops unsaved typing and loads the field's value again. That text is also what undo returns
  // to.
  buf_ = format(f_.get ? f_.get() : wp::Value{});
  original_ = buf_;
  changed_ = false;
  past_end_ = false;
  if (!editable(pos_)) pos_ = std::max(first_pos(), 0);
}

wp::Value FieldEditor::value() const {
  switch (type_) {
    case 'N': {
      std::string s;
      bool neg = false;
      for (int i = 0; i < static_cast<int>(buf_.size()); ++i) {
        char c = buf_[static_cast<size_t>(i)];
        // Tested before editable, because the point is itself a literal and would otherwise be
        // skipped. Other literals, such as grouping commas, do get skipped, and a minus counts
        // wherever it stands.
        if (i == dec_) s += '.';
        else if (!editable(i)) continue;
        else if (c == '-') neg = true;
        else if (is_digit(static_cast<uint8_t>(c))) s += c;
      }
      double x = s.empty() || s == "." ? 0 : std::strtod(s.c_str(), nullptr);
      int nd = 0;
      if (dec_ >= 0)
        for (int i = dec_ + 1; i < static_cast<int>(buf_.size()); ++i) nd += editable(i) ? 1 : 0;
      double scale = std::pow(10.0, nd);
      x = std::round(x * scale) / scale;
      return wp::Value::N(neg ? -x : x);
    }
    case 'D':
      return wp::Value::D(wp::date::ctod(buf_, kShortYears));
    case 'L': {
      // The first editable place decides; a template without one gives false.
      for (int i = 0; i < static_cast<int>(buf_.size()); ++i)
        if (editable(i)) return wp::Value::L(buf_[static_cast<size_t>(i)] == 'Y' || buf_[static_cast<size_t>(i)] == 'T');
      return wp::Value::L(false);
    }
    default: {
      std::string s = buf_;
      // Pads a short template's text to the field's width. A template longer than the width is not
      // cut.
      if (f_.width > static_cast<int>(s.size())) s.resize(static_cast<size_t>(f_.width), ' ');
      return wp::Value::C(s);
    }
  }
}

void FieldEditor::store() {
  // The buffer is then reloaded from the field, so it shows what was actually kept, and a later
  // undo goes back to this stored value.
  if (f_.set) f_.set(value());
  int p = pos_;
  reset();
  pos_ = editable(p) ? p : std::max(first_pos(), 0);
}

bool FieldEditor::bad_date() const { return type_ == 'D' && !wp::date::valid_text(buf_, kShortYears); }

bool FieldEditor::refused() const {
  // A bad date is refused even when the field is not required.
  if (bad_date()) return true;
  if (!f_.required) return false;
  // One character in any editable place is enough. A number loaded as 0 therefore counts as
  // filled.
  for (int i = 0; i < static_cast<int>(buf_.size()); ++i)
    if (editable(i) && buf_[static_cast<size_t>(i)] != ' ') return false;
  return true;
}

// --- cursor ----------------------------------------------------------------

void FieldEditor::focus() {
  pos_ = std::max(first_pos(), 0);
  // Armed for numbers only: the first character typed at the first place replaces the whole old
  // number instead of overwriting one digit.
  first_key_ = type_ == 'N';
  past_end_ = false;
}

void FieldEditor::home() {
  pos_ = std::max(first_pos(), 0);
  past_end_ = false;
}

// End goes just after the last character typed (onto the last position when
// the field is full), as the classic field editors do.
void FieldEditor::end() {
  past_end_ = false;
  int k = -1;
  for (int i = 0; i < static_cast<int>(buf_.size()); ++i)
    if (editable(i) && buf_[static_cast<size_t>(i)] != ' ') k = i;
  if (k < 0) {
    pos_ = std::max(first_pos(), 0);
    return;
  }
  // When the last place is filled there is nothing after it, so the cursor stays on that
  // character.
  int n = next_pos(k);
  pos_ = n < 0 ? k : n;
}

bool FieldEditor::left() {
  past_end_ = false;
  // Moves over literals: in "99/99/99" it goes from 3 to 1. False means the cursor was already on
  // the first place.
  int p = prev_pos(pos_);
  if (p < 0) return false;
  pos_ = p;
  return true;
}

bool FieldEditor::right() {
  past_end_ = false;
  int n = next_pos(pos_);
  if (n < 0) return false;
  pos_ = n;
  return true;
}

void FieldEditor::word_left() {
  past_end_ = false;
  int p = prev_pos(pos_);
  while (p >= 0 && buf_[static_cast<size_t>(p)] == ' ') p = prev_pos(p);
  if (p < 0) return;
  for (int q = prev_pos(p); q >= 0 && buf_[static_cast<size_t>(q)] != ' '; q = prev_pos(q)) p = q;
  pos_ = p;
}

void FieldEditor::word_right() {
  past_end_ = false;
  int p = pos_;
  while (p >= 0 && buf_[static_cast<size_t>(p)] != ' ') p = next_pos(p);
  while (p >= 0 && buf_[static_cast<size_t>(p)] == ' ') p = next_pos(p);
  // With no further word the cursor stays where it was.
  if (p >= 0) pos_ = p;
}

// --- editing ---------------------------------------------------------------

void FieldEditor::undo() {
  buf_ = original_;
  changed_ = false;
  // The next digit edits the restored number instead of wiping it.
  first_key_ = false;
  home();
}

// Deletes from `from` up to but not including `to`, and closes the gap inside that run only.
// Deleting the first digit of "06/01/27" gives "6 /01/27", so the other parts of a date stay in
// place.
void FieldEditor::remove_range(int from, int to) {
  int a, b;
  run_of(from, a, b);
  to = std::min(to, b + 1);
  if (to <= from) return;
  std::string before = buf_;
  std::string run = buf_.substr(static_cast<size_t>(from), static_cast<size_t>(b + 1 - from));
  run.erase(0, static_cast<size_t>(to - from));
  run.resize(static_cast<size_t>(b + 1 - from), ' ');
  for (int i = from; i <= b; ++i) {
    uint8_t c = static_cast<uint8_t>(run[static_cast<size_t>(i - from)]);
    // In a mixed template a character may shift into a place that does not take it; it then
    // becomes a blank.
    buf_[static_cast<size_t>(i)] = c == ' ' || accepts(i, c) ? static_cast<char>(shape(i, c)) : ' ';
  }
  if (buf_ != before) changed_ = true;
}

FieldEditor::Result FieldEditor::backspace() {
  if (past_end_) {
    // Typed into the last position: the cursor stands after that character.
    past_end_ = false;
    remove_range(pos_, pos_ + 1);
    return Result::Done;
  }
  // Steps over a literal if one is in the way, so backspace at position 3 of "99/99/99" clears the
  // digit at position 1.
  int p = prev_pos(pos_);
  if (p < 0) return Result::Refused;
  pos_ = p;
  remove_range(p, p + 1);
  return Result::Done;
}

FieldEditor::Result FieldEditor::del() {
  if (takes_no_input()) return Result::Refused;
  past_end_ = false;
  remove_range(pos_, pos_ + 1);
  return Result::Done;
}

FieldEditor::Result FieldEditor::delete_word_right() {
  if (takes_no_input()) return Result::Refused;
  past_end_ = false;
  int a, b;
  run_of(pos_, a, b);
  // Takes the rest of the word and the blanks after it, so "RED CAR" from the start leaves "CAR".
  // The end of the run is the limit.
  int j = pos_;
  while (j <= b && buf_[static_cast<size_t>(j)] != ' ') ++j;
  while (j <= b && buf_[static_cast<size_t>(j)] == ' ') ++j;
  remove_range(pos_, j);
  return Result::Done;
}

FieldEditor::Result FieldEditor::delete_word_left() {
  if (takes_no_input()) return Result::Refused;
  int a, b;
  run_of(pos_, a, b);
  // With the cursor after the last character, that character belongs to the part being deleted.
  int end = past_end_ ? pos_ + 1 : pos_;
  past_end_ = false;
  int j = end;
  while (j > a && buf_[static_cast<size_t>(j - 1)] == ' ') --j;
  while (j > a && buf_[static_cast<size_t>(j - 1)] != ' ') --j;
  // Nothing lies before the cursor in this run. Unlike backspace, this does not go on into the run
  // before a literal.
  if (j == end) return Result::Refused;
  remove_range(j, end);
  pos_ = j;
  return Result::Done;
}

FieldEditor::Result FieldEditor::delete_to_end() {
  if (takes_no_input()) return Result::Refused;
  past_end_ = false;
  std::string before = buf_;
  // Blanks every place from the cursor on, across all later runs, and leaves the literals
  // standing.
  for (int i = pos_; i < static_cast<int>(buf_.size()); ++i)
    if (editable(i)) buf_[static_cast<size_t>(i)] = ' ';
  if (buf_ != before) changed_ = true;
  return Result::Done;
}

void FieldEditor::blank_number() {
  for (int i = 0; i < static_cast<int>(buf_.size()); ++i)
    if (editable(i)) buf_[static_cast<size_t>(i)] = ' ';
  pos_ = std::max(first_pos(), 0);
  changed_ = true;
}

// "." or "," in a number: what was typed of the whole part moves to the
// right of it, and the cursor goes to the first decimal.
void FieldEditor::to_decimal() {
  // A point typed as the very first key also replaces the old number, so ".5" does not keep its
  // former whole part.
  if (first_key_ && pos_ == first_pos()) blank_number();
  first_key_ = false;
  past_end_ = false;
  std::string before = buf_;
  std::vector<int> ip;
  for (int i = 0; i < dec_; ++i)
    if (editable(i)) ip.push_back(i);
  std::string digits;
  for (int i : ip)
    if (buf_[static_cast<size_t>(i)] != ' ') digits += buf_[static_cast<size_t>(i)];
  // After "12" is typed into "99999.99" the whole part reads "12   ". The three spare places
  // become padding in front, giving "   12", and the cursor moves to position 6. A typed sign
  // moves along with the digits.
  size_t pad = ip.size() - std::min(ip.size(), digits.size());
  std::string aligned = std::string(pad, ' ') + digits;
  for (size_t k = 0; k < ip.size(); ++k) buf_[static_cast<size_t>(ip[k])] = aligned[k];
  if (buf_ != before) changed_ = true;
  int n = next_pos(dec_);
  if (n >= 0) pos_ = n;
}

bool FieldEditor::digit_before_in_whole_part() const {
  if (dec_ < 0 || pos_ > dec_) return false;
  // Past the end of the whole part, the digit before the cursor is the one
  // under it.
  int before = past_end_ ? pos_ : prev_pos(pos_);
  return before >= 0 && before < dec_ && is_digit(static_cast<uint8_t>(buf_[static_cast<size_t>(before)]));
}

FieldEditor::Result FieldEditor::type_char(int ch, bool insert) {
  if (takes_no_input() || ch < 32 || ch > 255) return Result::Refused;
  uint8_t c = static_cast<uint8_t>(ch);
  // Handled before the past-the-end test below: a full whole part sets that flag, and the point
  // must still lead on to the decimals.
  if (type_ == 'N' && (c == '.' || c == ',')) {
    if (dec_ < 0) return Result::Refused;
    // "1,200.00": a comma after a digit of the whole part groups the
    // thousands and takes no place.
    if (c == ',' && digit_before_in_whole_part()) return Result::Done;
    to_decimal();
    return Result::Done;
  }
  if (past_end_) {
    // The field is full and the cursor stands after it: nothing to type into.
    return Result::Refused;
  }
  // Tested before the old number is blanked, so a refused key does not wipe it.
  if (!accepts(pos_, c)) return Result::Refused;
  if (first_key_ && pos_ == first_pos()) blank_number();
  first_key_ = false;
  if (insert) {
    // Make room by shifting the rest of the run one place right; refused
    // when that would push a character out or into a place that does not
    // take it.
    int a, b;
    run_of(pos_, a, b);
    if (buf_[static_cast<size_t>(b)] != ' ') return Result::Refused;
    // This loop only tests and the next one moves, so a refusal part way leaves the text
    // unshifted.
    for (int j = b; j > pos_; --j) {
      uint8_t moved = static_cast<uint8_t>(buf_[static_cast<size_t>(j - 1)]);
      if (moved != ' ' && !accepts(j, moved)) return Result::Refused;
    }
    // Runs from the right end, so each character is copied before its place is overwritten.
    for (int j = b; j > pos_; --j)
      buf_[static_cast<size_t>(j)] = static_cast<char>(shape(j, static_cast<uint8_t>(buf_[static_cast<size_t>(j - 1)])));
  }
  buf_[static_cast<size_t>(pos_)] = static_cast<char>(shape(pos_, c));
  changed_ = true;
  int n = next_pos(pos_);
  if (n < 0) {
    // The position stays on the character just typed, and only the flag says that the cursor is
    // behind it. Full tells the caller that this key filled the last place.
    past_end_ = true;
    return Result::Full;
  }
  if (dec_ >= 0 && pos_ < dec_ && n > dec_) {
    // The whole part is full: the cursor stands after it, and a further
    // digit is refused rather than taken as a decimal, until the point.
    past_end_ = true;
    return Result::Done;
  }
  pos_ = n;
  return Result::Done;
}

FieldEditor::Result FieldEditor::apply(int key, bool insert) {
  namespace k = wp::key;
  // Cursor keys report Done even when the cursor could not move. NotMine leaves the key to the
  // caller, while Refused means that it was an editing key with nothing it could do.
  switch (key) {
    case k::Home: home(); return Result::Done;
    case k::End: end(); return Result::Done;
    case k::Left: left(); return Result::Done;
    case k::Right: right(); return Result::Done;
    case k::CtrlLeft: word_left(); return Result::Done;
    case k::CtrlRight: word_right(); return Result::Done;
    case k::Backspace: return backspace();
    case k::Del: return del();
    case k::CtrlT: return delete_word_right();
    case k::CtrlY: return delete_to_end();
    case k::CtrlBackspace: return delete_word_left();
    case k::CtrlU: undo(); return Result::Done;
    default:
      if (k::is_char(key)) return type_char(key, insert);
      return Result::NotMine;
  }
}

// Uses a temporary editor, so a field that is only displayed gets the same text as one being
// edited.
std::string format_field(const Field& f, bool century) { return FieldEditor(f, century).buffer(); }

}  // namespace wi
