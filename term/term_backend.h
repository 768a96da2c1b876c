// The terminal backend: the program's screen, keyboard and mouse in a Unix
// terminal (xterm, tmux, screen, rxvt, the Linux console).
//
// It follows terminfo and the locale: colours only where terminfo has
// "colors" (reverse and bold otherwise), the mouse only where it has
// "kmous", REP (after one-byte characters, and not inside GNU screen) and
// bce where it has them; text in the locale's character
// set, with the terminal's line-drawing set (acsc, smacs, rmacs) for the
// boxes when that set is not UTF-8.  ^H is Backspace where terminfo "kbs"
// or the tty's erase character says the key sends it.
//
// While a TermBackend exists the terminal is in the alternate screen, in
// raw mode (no echo, no line editing, no signals from keys: Ctrl+C is the
// Esc key, Ctrl+Z is read as a key and handled here) and reports the mouse
// in SGR button-event mode.  The destructor
// restores it; so does term_restore(), which is also registered with
// atexit and called from the handlers of fatal signals.
//
// Ctrl+Z stops the program as a shell job, as SIGTSTP from outside does:
// the terminal is given back first, and when the job goes on (fg) raw mode
// and the alternate screen come back and the screen is redrawn as it was.
// Without a job-control shell above the program (its process group is its
// session's own, where the kernel would not stop it) the key rings the bell.
//
// SIGTERM, SIGHUP and SIGINT sent from outside end the program in an
// orderly way: the handler only notes the signal, and the next
// wait_event() throws QuitProgram{128 + signal}, which unwinds to main(),
// where the tables are closed before the backend restores the terminal.
// The same happens when the terminal goes away (end of input).
//
// A terminal smaller than 80x25 shows a request to enlarge it; input is
// dropped until it is large enough, then the screen is redrawn in full.
//
// Only one TermBackend may exist at a time.
#pragma once
#include <deque>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "term/backend.h"
#include "term/term_decode.h"
#include "term/term_output.h"

namespace wp {

struct TermOptions {
  int in_fd = 0;    // keyboard and mouse
  int out_fd = 1;   // screen
  // Milliseconds to wait after ESC for the rest of a key; -1: ESCDELAY from
  // the environment, else term::kDefaultEscDelayMs.
  int esc_timeout_ms = -1;
};

class TermBackend : public Backend {
 public:
  explicit TermBackend(TermOptions options = {});
  ~TermBackend() override;
  TermBackend(const TermBackend&) = delete;
  TermBackend& operator=(const TermBackend&) = delete;

  void present(Screen& screen) override;
  // Throws QuitProgram after SIGTERM/SIGHUP/SIGINT or when input ends.
  std::optional<InputEvent> wait_event(int timeout_ms) override;
  void bell() override;
  void discard_input() override;
  bool has_mouse() const override { return mouse_; }
  void suspend() override;
  void resume(Screen& screen) override;
  Clock& clock() override { return clock_; }

  // --- what the backend found and did, for diagnostics and benchmarks ----
  bool sixteen_colors() const { return encoder_.caps().sixteen_colors; }
  int term_rows() const { return rows_; }
  int term_cols() const { return cols_; }
  bool too_small() const { return rows_ < kRows || cols_ < kCols; }
  uint64_t bytes_written() const { return bytes_written_; }
  uint64_t writes() const { return writes_; }

 private:
  void enter();
  void leave();
  void query_size();
  void write_all(const std::string& bytes);
  void show_too_small();
  void redraw();
  // Ctrl+Z; true when the program was stopped (and has gone on since).
  bool stop_job();
  std::optional<InputEvent> handle_signals();

  TermOptions opt_;
  SystemClock clock_;
  term::OutputEncoder encoder_;
  term::ByteSource in_;
  term::DecoderState decoder_;
  std::deque<InputEvent> held_;  // mouse reports kept when type-ahead is discarded
  std::string enter_seq_;  // alternate screen, mouse reports on, cursor hidden
  Screen last_;           // what the program last asked to show
  bool have_last_ = false;
  bool tty_ = false;
  bool mouse_ = false;
  bool suspended_ = false;
  bool small_shown_ = false;
  int rows_ = kRows, cols_ = kCols;
  double last_byte_ = 0;  // monotonic seconds of the last byte read
  uint64_t bytes_written_ = 0;
  uint64_t writes_ = 0;
};

// Why the full screen cannot run on these descriptors and this TERM, in
// one line for standard error; empty when it can.  Standard input and
// output must be terminals, and TERM must name a terminfo entry that can
// address the cursor (not "dumb", not unset).  Looks at nothing else, so
// it can be asked before any file is touched.
std::string terminal_refusal(int in_fd = 0, int out_fd = 1);

// Put the terminal back as it was before the TermBackend started (leave the
// alternate screen, mouse reports off, cursor shown, saved tty mode).  Safe
// to call more than once, from atexit and from a signal handler.
void term_restore();

}  // namespace wp
