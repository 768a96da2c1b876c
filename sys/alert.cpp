/*
 * Turns a FileError into a question for the user. guarded runs an operation and passes a FileError
 * it throws to error_alert, whose answer leads to another run, the caller's default or the end of
 * the program. error_alert reads plain keys until one settles the choice, and puts screen and
 * cursor back before it returns or throws.
 */
#include "sys/alert.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "term/keys.h"

namespace wp {
namespace {
// Characters of text a line of the alert box holds.
constexpr size_t kAlertWidth = 56;
}  // namespace

AlertChoice error_alert(Sys& sys, const FileError& err) {
  Screen& s = sys.scr();
  Region under = s.save(8, 10, 15, 69);
  bool cursor = s.cursor_visible();
  int crow = s.cursor_row(), ccol = s.cursor_col();
  s.show_cursor(false);

  // Quit is on offer whatever the error, and comes first, so a bare Enter takes it.
  std::vector<std::pair<AlertChoice, std::string>> choices = {{AlertChoice::Quit, "Quit"}};
  if (err.can_retry()) choices.push_back({AlertChoice::Retry, "Retry"});
  if (err.can_default()) choices.push_back({AlertChoice::Default, "Default"});

  const uint8_t attr = 0x4F;  // bright white on red
  s.box(8, 10, 15, 69, kDoubleFrame, attr, ' ');
  auto line = [&](int row, std::string text) {
    if (text.size() > kAlertWidth) text = text.substr(0, kAlertWidth);
    s.write(row, 12, text, attr);
  };
  // A reason too long for the box goes on onto a second line, broken at a
  // blank where there is one; the rows below move down by one.
  std::string reason = "Error: " + err.description();
  int row = 9;
  if (reason.size() > kAlertWidth) {
    // A blank at index 56 still leaves a full line of 56 characters before it. The blank after
    // "Error:" always matches, so a cut before 28 is refused and the text is split at 56.
    size_t cut = reason.rfind(' ', kAlertWidth);
    if (cut == std::string::npos || cut < kAlertWidth / 2) cut = kAlertWidth;
    line(row++, reason.substr(0, cut));
    reason = "       " + reason.substr(cut + (reason[cut] == ' ' ? 1 : 0));
    if (reason.size() > kAlertWidth) reason = reason.substr(0, kAlertWidth - 3) + "...";
  }
  line(row++, reason);
  std::string file = err.file();
  // Three dots and the last 47 characters make 50; with "File: " that fills the 56 of a line.
  if (file.size() > 50) file = "..." + file.substr(file.size() - 47);
  line(row++, "File: " + file);
  line(row, "DOS error " + std::to_string(err.dos_code()));

  size_t sel = 0;
  auto draw = [&] {
    int col = 12;
    for (size_t i = 0; i < choices.size(); ++i) {
      std::string t = " " + choices[i].second + " ";
      s.write(13, col, t, i == sel ? 0x70 : attr);
      col += static_cast<int>(t.size()) + 2;
    }
  };
  AlertChoice result = AlertChoice::Quit;
  for (;;) {
    draw();
    int k = sys.con().wait_key();
    if (k == key::Esc) { result = AlertChoice::Quit; break; }
    if (k == key::Left || k == key::ShiftTab) { sel = sel == 0 ? choices.size() - 1 : sel - 1; continue; }
    if (k == key::Right || k == key::Tab) { sel = (sel + 1) % choices.size(); continue; }
    if (k == key::Enter) { result = choices[sel].first; break; }
    // Only choices on offer are compared, so R does nothing when Retry is not listed.
    bool hit = false;
    for (auto& [c, name] : choices)
      if (k > 0 && k < 256 && std::toupper(k) == name[0]) { result = c; hit = true; }
    if (hit) break;
  }
  s.restore(under);
  s.show_cursor(cursor);
  s.set_cursor(crow, ccol);
  if (result == AlertChoice::Quit) throw QuitProgram{1};
  return result;
}

// Retry starts op from its beginning, so op must bear a second run after failing halfway.
// Exceptions other than FileError pass through.
bool guarded(Sys& sys, const std::function<void()>& op) {
  for (;;) {
    try {
      op();
      return true;
    } catch (const FileError& e) {
      AlertChoice c = error_alert(sys, e);
      if (c == AlertChoice::Default) return false;
    }
  }
}

}  // namespace wp
