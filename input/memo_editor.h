// The memo editor (MEMOEDIT): a window on a text of any length up to
// kMemoCapacity, wrapped at words to the window width.
//
// Line breaks, in the text given and the text returned:
//   "\r\n"      hard break (Enter)
//   "\x8D\n"    soft break, where the editor wrapped a line (code 141 and
//               line feed, the xBase convention)
// A soft break is inserted after the blank that ends the wrapped line (a
// word longer than the line is cut without one); it is no part of the text
// typed, and memo_one_line drops it, turning each hard break into one
// blank.  Soft breaks in the text given are dropped and the text is wrapped
// anew; a lone "\n" or "\r" counts as a hard break and a tab as one blank.
//
// Keys: arrows, Home / End (line), PgUp / PgDn (window), Ctrl+PgUp /
// Ctrl+PgDn (whole text), Ctrl+Left / Ctrl+Right (word), Ins, Enter, Del,
// Backspace, Ctrl+T (word right), Ctrl+Y (line); Ctrl+W ends and keeps the
// text, Esc ends and gives the text back as it was.  Hot keys run their
// handlers and the window is drawn again.  The key that ended the editor is
// the console's last key.
#pragma once
#include <cstddef>
#include <string>

namespace wi {

class Ui;

// Longest text the editor holds, counting each hard break as two bytes and
// soft breaks not at all (the length of the text once the soft breaks are
// taken out).  Typing beyond it is refused with the bell; a longer text is
// not edited at all (a message says so and the text comes back unchanged).
inline constexpr std::size_t kMemoCapacity = 64 * 1024;

// Edit `text` in the window rows top..bottom, columns left..right.  With
// editable false the text is only shown (its beginning, as much as the
// window holds) and returned at once.  When `changed` is given it tells
// whether the text kept differs from the one given (not counting where
// the editor wrapped it).
std::string MEMOEDIT(Ui& ui, const std::string& text, int top, int left, int bottom, int right,
                     bool editable = true, bool* changed = nullptr);

// The text as one line: every hard break becomes one blank; the soft
// breaks go, leaving the text as it was typed (the blank a line was
// wrapped at stays, a word cut at the edge is whole again).
std::string memo_one_line(const std::string& text);

}  // namespace wi
