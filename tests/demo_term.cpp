// Terminal demo for the end-to-end tests: draws frames, code page 437
// glyphs and the 16 colours, and shows every key and mouse report it
// decodes.  Keys: q quits (exit code 0), r runs the external command
// "logo", x runs a command that does not exist.
#include <deque>
#include <string>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "sys/run_command.h"
#include "term/keys.h"
#include "term/term_backend.h"

namespace {

// Keys with a case of their own are named first; the range tests after the switch see only what is
// left, so Tab or Enter never comes out as a CTRL+ letter.
std::string key_name(int k) {
  using namespace wp::key;
  switch (k) {
    case F1: return "F1";
    case Up: return "UP";
    case Down: return "DOWN";
    case Left: return "LEFT";
    case Right: return "RIGHT";
    case Home: return "HOME";
    case End: return "END";
    case PgUp: return "PGUP";
    case PgDn: return "PGDN";
    case Ins: return "INS";
    case Del: return "DEL";
    case Backspace: return "BACKSPACE";
    case Tab: return "TAB";
    case ShiftTab: return "SHIFT+TAB";
    case Enter: return "ENTER";
    case Esc: return "ESC";
    case CtrlLeft: return "CTRL+LEFT";
    case CtrlRight: return "CTRL+RIGHT";
    case CtrlHome: return "CTRL+HOME";
    case CtrlEnd: return "CTRL+END";
    case CtrlPgUp: return "CTRL+PGUP";
    case CtrlPgDn: return "CTRL+PGDN";
    case CtrlBackspace: return "CTRL+BACKSPACE";
    default: break;
  }
  // Function key codes run downwards, hence the reversed bounds: -1 gives F2 and -9 gives F10.
  if (k <= F2 && k >= F10) return "F" + std::to_string(1 - k);
  // Control codes count from 1 for A, so 3 gives CTRL+C.
  if (k > 0 && k < 32) return std::string("CTRL+") + static_cast<char>('A' + k - 1);
  if (is_char(k)) return std::string("CHAR ") + static_cast<char>(k);
  return "?";
}

// Holds the terminal by reference, so the backend must outlive it. The whole picture can be
// rebuilt from `log` at any time.
struct Demo {
  wp::TermBackend& term;
  wp::Screen s;
  std::deque<std::string> log;
  static constexpr uint8_t kNormal = 0x1F;  // bright white on blue

  explicit Demo(wp::TermBackend& t) : term(t) {}

  // Repaints everything from a cleared screen, so text written outside this method, such as a
  // command's report on row 21, is lost unless written again afterwards.
  void draw() {
    s.clear_region(0, 0, 24, 79, kNormal);
    s.write(0, 30, " TERMINAL DEMO ", 0x70);
    s.box(1, 0, 6, 39, wp::kDoubleFrame, kNormal);
    s.write(2, 2, "DOUBLE FRAME", kNormal);
    s.write(3, 2, "SHADES \xB0\xB1\xB2\xDB", kNormal);
    s.write(4, 2, "ARROWS \x18\x19\x12\x1D", kNormal);
    s.write(5, 2, "ACCENT \x82\x8A\x87 POUND \x9C", kNormal);
    s.box(1, 40, 6, 79, wp::kSingleFrame, kNormal);
    s.write(2, 42, "SINGLE FRAME", kNormal);
    s.write(3, 42, "BRIGHT", 0x1F);
    s.write(3, 50, "YELLOW", 0x1E);
    s.write(3, 58, "CYAN", 0x1B);
    s.write(4, 42, "BLACK ON WHITE", 0x70);
    s.write(7, 0, "FG", kNormal);
    s.write(8, 0, "BG", kNormal);
    for (int c = 0; c < 16; ++c) {
      // One hex digit between blanks: 9 gives '9', 12 gives 'C'.
      char label[4] = {' ', static_cast<char>(c < 10 ? '0' + c : 'A' + c - 10), ' ', 0};
      s.write(7, 3 + c * 3, label, static_cast<uint8_t>(c));  // on black
      // The background sits in the high four bits: colour 1 gives 0x1F. Colour 15 takes black text
      // (0xF0), as white on white could not be read.
      s.write(8, 3 + c * 3, label, static_cast<uint8_t>((c << 4) | (c == 15 ? 0 : 15)));
    }
    s.single_box(9, 0, 20, 79);
    s.write(9, 2, " EVENTS ", kNormal);
    // Ten entries at most fill rows 10 to 19, just inside the box that ends on row 20.
    for (size_t i = 0; i < log.size(); ++i) s.write(10 + static_cast<int>(i), 2, log[i], kNormal);
    s.write(22, 2, "q QUITS   r RUNS LOGO   x RUNS A MISSING COMMAND", kNormal);
    s.write(24, 2, term.sixteen_colors() ? "COLOURS: 16" : "COLOURS: 8 (BRIGHT AS BOLD)", kNormal);
    s.show_cursor(false);
  }

  // Trims the log before drawing, since an eleventh line would overwrite the bottom border.
  void note(const std::string& line) {
    log.push_back(line);
    while (log.size() > 10) log.pop_front();
    draw();
  }

  int run() {
    draw();
    int keys = 0;
    for (;;) {
      // Presenting at the top of each pass shows the last event's result before the next wait.
      term.present(s);
      auto ev = term.wait_event(-1);
      if (!ev) continue;
      switch (ev->kind) {
        case wp::InputEvent::Kind::Resize:
          note("RESIZED");
          break;
        case wp::InputEvent::Kind::Mouse:
          note("MOUSE BUTTONS=" + std::to_string(ev->buttons) + " ROW=" + std::to_string(ev->row) +
               " COL=" + std::to_string(ev->col));
          break;
        case wp::InputEvent::Kind::Key: {
          int k = ev->key;
          if (k == 'q') return 0;
          if (k == 'r' || k == 'x') {
            s.set_cursor(21, 0);
            int rc = wp::run_command(term, s, k == 'r' ? "logo" : "no-such-command-here", ".");
            // Copied before note() is called, because its draw() clears row 21.
            std::string shown = s.text(21).substr(0, 30);
            note("RUN -> " + std::to_string(rc) + (rc == wp::kCommandNotRun ? " " + shown : ""));
            // Keep the command's one-line report on the screen.
            if (rc == wp::kCommandNotRun) s.write(21, 0, shown, kNormal);
            break;
          }
          // The running number tells repeated presses of one key apart; q, r and x are not
          // counted.
          ++keys;
          note("KEY " + std::to_string(keys) + ": " + key_name(k) + " = " + std::to_string(k));
          break;
        }
      }
    }
  }
};

}  // namespace

int main() {
  try {
    wp::TermBackend term;
    Demo demo(term);
    return demo.run();
  } catch (const wp::QuitProgram& q) {
    // By now unwinding has destroyed `demo` and then `term`, so the backend's destructor has run
    // before the exit code is returned.
    return q.code;
  }
}
