/*
 * Edits a text held as paragraphs without breaks, shown through a scrolling window of wrapped
 * lines. MEMOEDIT builds a Memo, whose constructor splits the text and wraps it, and run then
 * feeds it keys until one ends the editor. Each key that goes on changes the paragraphs or the
 * cursor, after which the line table is rebuilt, the window scrolled to the cursor and everything
 * redrawn, in that order. Soft breaks exist only in the string that text() puts together, so
 * editing never meets them.
 */
#include "input/memo_editor.h"

#include <algorithm>
#include <vector>

#include "db/value.h"
#include "input/ui.h"
#include "term/keys.h"

namespace wi {
namespace {

// Used only when text() writes the result; split and memo_one_line test for the same bytes with
// literals of their own, so a change here has to be made there too.
constexpr char kSoftBreak[] = "\x8D\n";
constexpr char kHardBreak[] = "\r\n";

// The text as paragraphs (the pieces between hard breaks); soft breaks are
// dropped, lone CR or LF count as hard breaks, a tab as one blank.
std::vector<std::string> split(const std::string& text) {
  // Starts with one empty paragraph, so the result is never empty: "" gives one empty paragraph,
  // and "a\r\n" gives "a" and an empty one after it.
  std::vector<std::string> paras(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Code 141 is a soft break only with a line feed right after it; alone it is kept as an
    // ordinary character.
    if (c == '\x8D' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paras.emplace_back();
    } else {
      paras.back() += c == '\t' ? ' ' : c;
    }
  }
  return paras;
}

size_t text_size(const std::vector<std::string>& paras) {
  // Two bytes for each hard break between paragraphs. The subtraction is unsigned, so the list
  // must hold at least one paragraph. "abc" and "de" count 3 + 2 + 2 = 7.
  size_t n = 2 * (paras.size() - 1);
  for (const std::string& p : paras) n += p.size();
  return n;
}

// Where the lines of a paragraph start when it is wrapped to `width`: a line
// takes at most width characters and ends after its last blank; a word
// longer than the line is cut.  A paragraph whose last line would be full
// gets an empty line after it, so the cursor at its end stays in the window.
std::vector<int> wrap(const std::string& p, int width) {
  std::vector<int> starts{0};
  int i = 0;
  const int n = static_cast<int>(p.size());
  // With width 5, "ab cdefg" (8 characters) first breaks after the blank at 3; the 5 characters
  // left fill a line exactly, so the starts are 0, 3 and 8, the last one an empty line.
  while (n - i >= width) {
    if (n - i == width) {  // the rest fills the line exactly
      starts.push_back(n);
      break;
    }
    int j = i + width;
    int k = j;
    while (k > i && p[static_cast<size_t>(k - 1)] != ' ') --k;
    // k fell back to i when the piece holds no blank; j then stays at the full width, which cuts
    // the word and keeps the loop moving forward.
    if (k > i) j = k;
    i = j;
    starts.push_back(i);
  }
  return starts;
}

// One run of the editor. paras_ is the text itself and lines_ is derived from it, so any change to
// paras_ or the width needs layout() before lines_ is read again. The cursor is kept as a place in
// the text, not on the screen, and so survives rewrapping.
class Memo {
 public:
  Memo(Ui& ui, const std::string& text, int top, int left, int bottom, int right)
      : ui_(ui), top_(top), left_(left), width_(std::max(1, right - left + 1)),
        height_(std::max(1, bottom - top + 1)), paras_(split(text)) {
    layout();
  }

  bool too_long() const { return text_size(paras_) > kMemoCapacity; }
  // The paragraphs differ from those of `given`.
  bool changed_from(const std::string& given) const { return paras_ != split(given); }
  void draw();
  // Runs the editor; true when it ended with Ctrl+W (keep the text).
  bool run();
  std::string text() const;

 private:
  struct Line {
    int para, start, len;
    bool last;  // the paragraph's last line
  };
  void layout();
  int cursor_line() const;
  void place_cursor();
  void scroll_to_cursor();
  void to_line(int li, int col);
  bool room(size_t more) const { return text_size(paras_) + more <= kMemoCapacity; }
  void refuse() {
    if (ui_.sys.set().bell) ui_.con().bell();
  }
  bool key(int k);  // false: the key ends the editor

  Ui& ui_;
  int top_, left_, width_, height_;
  std::vector<std::string> paras_;
  std::vector<Line> lines_;
  // co_ runs from 0 to the paragraph's length inclusive; at the length the cursor stands behind
  // the last character.
  int cp_ = 0, co_ = 0;  // cursor: paragraph and offset in it
  int top_line_ = 0;
  int want_col_ = -1;  // column kept over Up / Down / PgUp / PgDn
  bool keep_ = false;
};

// Every paragraph yields at least one line, an empty one a line of length 0, so lines_ is never
// empty and the clamps against its size hold.
void Memo::layout() {
  lines_.clear();
  for (int p = 0; p < static_cast<int>(paras_.size()); ++p) {
    const std::string& s = paras_[static_cast<size_t>(p)];
    std::vector<int> st = wrap(s, width_);
    for (size_t k = 0; k < st.size(); ++k) {
      int end = k + 1 < st.size() ? st[k + 1] : static_cast<int>(s.size());
      lines_.push_back({p, st[k], end - st[k], k + 1 == st.size()});
    }
  }
}

int Memo::cursor_line() const {
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    const Line& l = lines_[static_cast<size_t>(i)];
    if (l.para != cp_) continue;
    // An offset where a line was wrapped belongs to the line that follows, as its column 0; only a
    // paragraph's last line also takes the offset at its end.
    if (co_ < l.start + l.len || l.last) return i;
  }
  return 0;
}

void Memo::scroll_to_cursor() {
  int li = cursor_line();
  // Scrolls no further than needed: a cursor above the window becomes its top line, one below it
  // the bottom line.
  if (li < top_line_) top_line_ = li;
  if (li >= top_line_ + height_) top_line_ = li - height_ + 1;
  top_line_ = std::clamp(top_line_, 0, std::max(0, static_cast<int>(lines_.size()) - 1));
}

void Memo::place_cursor() {
  int li = cursor_line();
  const Line& l = lines_[static_cast<size_t>(li)];
  // Needs the cursor's line to be inside the window, so scroll_to_cursor has to run before this
  // after any move.
  ui_.scr().set_cursor(top_ + li - top_line_, left_ + co_ - l.start);
}

void Memo::draw() {
  wp::Screen& scr = ui_.scr();
  uint8_t attr = scr.colors().standard();
  for (int r = 0; r < height_; ++r) {
    int li = top_line_ + r;
    std::string row;
    if (li < static_cast<int>(lines_.size())) {
      const Line& l = lines_[static_cast<size_t>(li)];
      row = paras_[static_cast<size_t>(l.para)].substr(static_cast<size_t>(l.start), static_cast<size_t>(l.len));
    }
    // Padding to the full width wipes what an earlier, longer line left there, and rows past the
    // end of the text come out blank.
    scr.write(top_ + r, left_, wp::pad_right(row, static_cast<size_t>(width_)), attr);
  }
  place_cursor();
}

// Cursor to visual line li at column col (or the line's end when shorter).
void Memo::to_line(int li, int col) {
  li = std::clamp(li, 0, static_cast<int>(lines_.size()) - 1);
  const Line& l = lines_[static_cast<size_t>(li)];
  // On a wrapped line the cursor stops on the last character, since one offset further would
  // already be the start of the next line.
  int max_col = l.last ? l.len : std::max(0, l.len - 1);
  cp_ = l.para;
  co_ = l.start + std::min(col, max_col);
}

std::string Memo::text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (i > 0) {
      // The empty line that wrap adds after a full last line has length 0 and gets no soft break,
      // as nothing was wrapped there.
      if (l.para != lines_[i - 1].para) out += kHardBreak;
      else if (l.len > 0) out += kSoftBreak;
    }
    out += paras_[static_cast<size_t>(l.para)].substr(static_cast<size_t>(l.start), static_cast<size_t>(l.len));
  }
  return out;
}

bool Memo::key(int k) {
  namespace key = wp::key;
  // This reference is good only until paras_ gains or loses an element; the cases that insert or
  // erase paragraphs index the vector anew afterwards.
  std::string& p = paras_[static_cast<size_t>(cp_)];
  const int len = static_cast<int>(p.size());
  const int n = static_cast<int>(paras_.size());
  int li = cursor_line();
  const Line cur = lines_[static_cast<size_t>(li)];
  bool vertical = false;
  switch (k) {
    case key::CtrlW:
      keep_ = true;
      return false;
    case key::Esc:
      return false;
    case key::Up:
    case key::Down:
    case key::PgUp:
    case key::PgDn: {
      // The column is taken at the first vertical move and kept until another kind of key: from
      // column 20 through a line of 5 characters, the cursor is back at 20 on the next long line.
      if (want_col_ < 0) want_col_ = co_ - cur.start;
      vertical = true;
      int step = (k == key::Up || k == key::Down) ? 1 : height_;
      int dir = (k == key::Up || k == key::PgUp) ? -1 : 1;
      // The window moves by the same amount as the cursor, which so keeps its screen row. Going
      // past the end is harmless, because to_line clamps the cursor and scroll_to_cursor then
      // pulls the window back to it.
      if (step > 1) top_line_ = std::max(0, top_line_ + dir * step);
      to_line(li + dir * step, want_col_);
      break;
    }
    case key::Left:
      if (co_ > 0) --co_;
      else if (cp_ > 0) co_ = static_cast<int>(paras_[static_cast<size_t>(--cp_)].size());
      break;
    case key::Right:
      if (co_ < len) ++co_;
      else if (cp_ + 1 < n) ++cp_, co_ = 0;
      break;
    case key::Home:
      co_ = cur.start;
      break;
    case key::End:
      // No line is longer than width_, so to_line cuts this down to the line's last allowed
      // column.
      to_line(li, width_);
      break;
    case key::CtrlLeft:
      if (co_ == 0 && cp_ > 0) {
        co_ = static_cast<int>(paras_[static_cast<size_t>(--cp_)].size());
      } else {
        while (co_ > 0 && p[static_cast<size_t>(co_ - 1)] == ' ') --co_;
        while (co_ > 0 && p[static_cast<size_t>(co_ - 1)] != ' ') --co_;
      }
      break;
    case key::CtrlRight:
      if (co_ == len && cp_ + 1 < n) {
        ++cp_, co_ = 0;
      } else {
        while (co_ < len && p[static_cast<size_t>(co_)] != ' ') ++co_;
        while (co_ < len && p[static_cast<size_t>(co_)] == ' ') ++co_;
      }
      break;
    case key::CtrlPgUp:
      cp_ = co_ = 0;
      break;
    case key::CtrlPgDn:
      cp_ = n - 1;
      co_ = static_cast<int>(paras_.back().size());
      break;
    case key::Ins:
      ui_.form.insert = !ui_.form.insert;
      if (ui_.sys.set().scoreboard)
        ui_.scr().write(0, 60, ui_.form.insert ? "Ins" : "   ", ui_.scr().colors().standard());
      break;
    case key::Enter:
      if (!room(2)) {
        refuse();
        break;
      }
      // The tail is copied out as a new paragraph before the old one is cut at the cursor; the
      // other way round it would be lost.
      paras_.insert(paras_.begin() + cp_ + 1, p.substr(static_cast<size_t>(co_)));
      paras_[static_cast<size_t>(cp_)].erase(static_cast<size_t>(co_));
      ++cp_;
      co_ = 0;
      break;
    case key::Backspace:
      if (co_ > 0) {
        p.erase(static_cast<size_t>(--co_), 1);
      } else if (cp_ > 0) {
        // A copy, because the erase below removes the paragraph p refers to.
        std::string rest = p;
        paras_.erase(paras_.begin() + cp_);
        --cp_;
        co_ = static_cast<int>(paras_[static_cast<size_t>(cp_)].size());
        paras_[static_cast<size_t>(cp_)] += rest;
      }
      break;
    case key::Del:
    case key::CtrlT:
      if (co_ < len) {
        int j = co_ + 1;
        if (k == key::CtrlT) {
          j = co_;
          while (j < len && p[static_cast<size_t>(j)] != ' ') ++j;
          while (j < len && p[static_cast<size_t>(j)] == ' ') ++j;
        }
        p.erase(static_cast<size_t>(co_), static_cast<size_t>(j - co_));
      } else if (cp_ + 1 < n) {
        p += paras_[static_cast<size_t>(cp_ + 1)];
        paras_.erase(paras_.begin() + cp_ + 1);
      }
      break;
    case key::CtrlY:
      // Removes the wrapped line under the cursor, not the whole paragraph; what follows in the
      // paragraph moves up and is wrapped again.
      p.erase(static_cast<size_t>(cur.start), static_cast<size_t>(cur.len));
      co_ = cur.start;
      if (p.empty() && n > 1) {
        paras_.erase(paras_.begin() + cp_);
        // n is the count before the erase. With 3 paragraphs and the last one (2) removed, the
        // cursor goes to the end of paragraph 1; otherwise it goes to the start of the one that
        // moved into the gap.
        if (cp_ >= n - 1) {
          cp_ = n - 2;
          co_ = static_cast<int>(paras_[static_cast<size_t>(cp_)].size());
        } else {
          co_ = 0;
        }
      }
      break;
    default:
      if (!key::is_char(k)) break;
      // At the paragraph's end there is nothing to overwrite, so the character is added even with
      // insert off. Only added characters need room; overwriting leaves the size as it is.
      if (ui_.form.insert || co_ == len) {
        if (!room(1)) {
          refuse();
          break;
        }
        p.insert(static_cast<size_t>(co_), 1, static_cast<char>(k));
      } else {
        p[static_cast<size_t>(co_)] = static_cast<char>(k);
      }
      ++co_;
      break;
  }
  if (!vertical) want_col_ = -1;
  // scroll_to_cursor and draw both read lines_, which still describes the text before this key
  // until layout has run.
  layout();
  scroll_to_cursor();
  draw();
  return true;
}

bool Memo::run() {
  wp::Console& con = ui_.con();
  draw();
  for (;;) {
    int k = con.wait_key();
    // Bindings come before the editor's own keys, so a key with a handler never reaches key(), not
    // even Ctrl+W or Esc.
    if (wp::HotKeyHandler h = con.binding(k)) {
      h(wp::HotKeyCall{"MEMOEDIT", 0, ""});
      draw();
      continue;
    }
    if (!key(k)) return keep_;
  }
}

// A message box in the middle of the screen; waits for a key and puts the
// screen back.
void message(Ui& ui, const std::string& line1, const std::string& line2) {
  wp::Screen& scr = ui.scr();
  // Two columns on either side of the longer line: the frame and a blank.
  int width = static_cast<int>(std::max(line1.size(), line2.size())) + 4;
  int left = std::max(0, (wp::kCols - width) / 2), right = std::min(wp::kCols - 1, left + width - 1);
  wp::Region saved = scr.save(10, left, 13, right);
  int row = scr.cursor_row(), col = scr.cursor_col();
  scr.box(10, left, 13, right, wp::kDoubleFrame, scr.colors().standard(), ' ');
  scr.write(11, left + 2, line1, scr.colors().standard());
  scr.write(12, left + 2, line2, scr.colors().standard());
  ui.con().wait_key();
  scr.restore(saved);
  scr.set_cursor(row, col);
}

}  // namespace

std::string MEMOEDIT(Ui& ui, const std::string& text, int top, int left, int bottom, int right, bool editable,
                     bool* changed) {
  if (changed) *changed = false;
  Memo memo(ui, text, top, left, bottom, right);
  // Tested before the length, so a text over the capacity can still be shown.
  if (!editable) {
    memo.draw();
    return text;
  }
  if (memo.too_long()) {
    message(ui, "THIS MEMO IS LONGER THAN " + wp::int_text(static_cast<long long>(kMemoCapacity)) +
                    " CHARACTERS AND CANNOT BE EDITED.",
            "IT IS KEPT AS IT IS. PRESS ANY KEY TO CONTINUE");
    return text;
  }
  // After Esc the caller gets its own string back, old soft breaks included. After Ctrl+W the text
  // is wrapped to this window, so it may differ in soft breaks even when changed is false.
  if (!memo.run()) return text;
  if (changed) *changed = memo.changed_from(text);
  return memo.text();
}

// "ab \x8D\ncd\r\nef" becomes "ab cd ef": the soft break goes, its blank stays, and the hard break
// turns into a blank.
std::string memo_one_line(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    bool pair = i + 1 < text.size() && text[i + 1] == '\n';
    if (pair && (text[i] == '\r' || text[i] == '\x8D')) {
      // A wrapped line keeps the blank it was wrapped at, and a word cut
      // at the edge had none: a soft break stands for nothing typed.
      if (text[i] == '\r') out += ' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace wi
