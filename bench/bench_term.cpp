// Terminal output cost and idle CPU of the terminal backend.
//   FullRedraw / FullRedrawWorstCase: bytes for a complete repaint
//   ShadedRedraw/0..2: the main screen's shaded frame repainted plain, with
//            xterm's REP and bce (REP after one-byte characters only), and
//            the same in an ASCII locale with the line-drawing set
//   OneCellChange / TypedCharacter: bytes for a small change
//   IdleCpu: a TermBackend in a pseudo-terminal waits 10 s for a key;
//            reports the CPU seconds the waiting process used
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "term/screen.h"
#include "term/term_backend.h"
#include "term/term_output.h"

namespace {

// A screen like the program's data entry screens: blue background, frames,
// a title box, labels and reverse-video fields.
wp::Screen entry_screen() {
  wp::Screen s;
  s.clear_region(0, 0, wp::kRows - 1, wp::kCols - 1, 0x1F);
  s.box(0, 0, 24, 79, wp::kDoubleFrame, 0x1F);
  s.box(1, 22, 3, 57, wp::kDoubleFrame, 0x1B);
  s.write(2, 26, "WEDDING GUEST ENTRY SCREEN", 0x1B);
  for (int r = 5; r < 20; ++r) {
    s.write(r, 3, "GUEST LAST NAME :", 0x1F);
    s.write(r, 22, std::string(25, ' '), 0x70);
  }
  s.write(22, 6, "USE THE \x18\x19 KEYS THEN PRESS ENTER, OR PRESS F10 TO SAVE", 0x1E);
  s.set_cursor(5, 22);
  return s;
}

// Bytes of one encode per iteration, after `step` has changed the screen
// (or what the encoder takes the terminal to show).
template <class Step>
void count_bytes(benchmark::State& state, wp::Screen& s, wp::term::OutputEncoder& enc, Step step) {
  size_t bytes = 0;
  for (auto _ : state) {
    step();
    std::string out = enc.encode(s);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FullRedraw(benchmark::State& state) {
  wp::Screen s = entry_screen();
  wp::term::OutputEncoder enc;
  count_bytes(state, s, enc, [&] { enc.invalidate(); });
}
BENCHMARK(BM_FullRedraw);

void BM_FullRedrawWorstCase(benchmark::State& state) {
  wp::Screen s;
  std::mt19937 rng(1);
  for (int r = 0; r < wp::kRows; ++r)
    for (int c = 0; c < wp::kCols; ++c)
      s.put(r, c, static_cast<uint8_t>(rng() % 224 + 32), static_cast<uint8_t>(rng()));
  wp::term::OutputEncoder enc;
  count_bytes(state, s, enc, [&] { enc.invalidate(); });
}
BENCHMARK(BM_FullRedrawWorstCase);

// The main screen's look: a double frame filled with shading, a hint box.
void BM_ShadedRedraw(benchmark::State& state) {
  wp::Screen s;
  s.clear_region(0, 0, wp::kRows - 1, wp::kCols - 1, 0x1F);
  s.box(1, 0, 22, 79, wp::kDoubleFrame, 0x1F);
  for (int r = 2; r < 19; ++r) s.write(r, 1, std::string(78, '\xB1'), 0x1F);
  s.box(19, 1, 21, 78, wp::kSingleFrame, 0x1F);
  s.write(20, 2, " USE THE ARROW KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION", 0x1F);
  s.write(0, 0, "ADD DATA  EDIT DATA  REPORTS  LABELS  SEATING  INVITATIONS  PRINTER SETUP  QUIT", 0x1F);
  s.show_cursor(false);
  wp::term::OutputCaps caps;
  if (state.range(0) >= 1) caps.rep = caps.bce = true;
  if (state.range(0) == 2) {
    caps.glyphs = std::make_shared<wp::term::GlyphTable>(wp::term::narrow_glyphs(
        [](char32_t u) { return u < 0x80 ? std::string(1, static_cast<char>(u)) : std::string(); },
        "aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"));
    caps.smacs = "\x1b(0";
    caps.rmacs = "\x1b(B";
  }
  wp::term::OutputEncoder enc(caps);
  count_bytes(state, s, enc, [&] { enc.invalidate(); });
}
BENCHMARK(BM_ShadedRedraw)->Arg(0)->Arg(1)->Arg(2);

void BM_OneCellChange(benchmark::State& state) {
  wp::Screen s = entry_screen();
  s.show_cursor(false);
  wp::term::OutputEncoder enc;
  enc.encode(s);
  bool flip = false;
  count_bytes(state, s, enc, [&] {
    s.put(12, 40, flip ? 'X' : 'O', 0x70);
    flip = !flip;
  });
}
BENCHMARK(BM_OneCellChange);

// A character typed into a field: the cell and the visible cursor moving.
void BM_TypedCharacter(benchmark::State& state) {
  wp::Screen s = entry_screen();
  wp::term::OutputEncoder enc;
  enc.encode(s);
  int col = 22;
  count_bytes(state, s, enc, [&] {
    s.put(5, col, static_cast<uint8_t>('A' + col % 26), 0x70);
    col = col == 46 ? 22 : col + 1;
    s.set_cursor(5, col);
  });
}
BENCHMARK(BM_TypedCharacter);

void BM_IdleCpu(benchmark::State& state) {
  const int wait_ms = static_cast<int>(state.range(0));
  double cpu = 0;
  size_t shown = 0;
  for (auto _ : state) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
      state.SkipWithError("forkpty failed");
      return;
    }
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      int rc = 0;
      try {
        wp::TermBackend term;
        wp::Screen s = entry_screen();
        term.present(s);
        term.wait_event(wait_ms);  // nobody types
      } catch (...) {
        rc = 1;
      }
      _exit(rc);
    }
    // Read what the backend writes, so it never blocks on a full pty.
    int status = 0;
    rusage ru{};
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 200) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) shown += static_cast<size_t>(n);
      }
      pid_t w = wait4(pid, &status, WNOHANG, &ru);
      if (w == pid) break;
    }
    close(master);
    cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("backend in the pty failed");
  }
  state.counters["idle_cpu_seconds"] = cpu;
  state.counters["wait_seconds"] = wait_ms / 1000.0;
  state.counters["pty_bytes"] = static_cast<double>(shown);
}
BENCHMARK(BM_IdleCpu)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
