#include "term/term_backend.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"

namespace wp {
namespace {

// What terminfo says about the terminal (queried at the end of this file,
// where the curses headers are included).
struct TermInfo {
  int colors = 8;              // 0: none (no "colors" capability)
  bool scroll_region = false;  // csr, ind and ri all known
  bool rep = false;            // rep in its ECMA-48 form
  bool bce = false;
  bool mouse = false;          // kmous: the terminal reports the mouse
  bool kbs_is_bs = false;      // the Backspace key sends ^H
  std::string acsc, smacs, rmacs, enacs;
  std::string smcup = "\x1b[?1049h";  // enter the alternate screen
  std::string rmcup = "\x1b[?1049l";
  bool has_alt_screen = true;
};
TermInfo query_terminfo(int fd);

// The locale's character set (LC_ALL, LC_CTYPE, LANG), read without
// changing the program's own locale.
std::string locale_codeset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return "ANSI_X3.4-1968";
  std::string set = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  return set;
}

bool is_utf8(std::string set) {
  for (char& c : set) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return set == "UTF-8" || set == "UTF8";
}

// A Unicode character in the character set `set` ("" when it has none).
std::string to_charset(iconv_t cd, char32_t u) {
  std::string utf8;
  cp437::append_utf8(utf8, u);
  char out[8];
  char* in_p = utf8.data();
  size_t in_left = utf8.size();
  char* out_p = out;
  size_t out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) || in_left != 0) return {};
  return std::string(out, static_cast<size_t>(out_p - out));
}

// The Unicode character of one byte in the character set that `cd`
// converts from (0 when the set has none there).
char32_t from_charset(iconv_t cd, uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* in_p = in;
  size_t in_left = 1;
  char* out_p = out;
  size_t out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) || in_left != 0) return 0;
  std::string_view utf8(out, static_cast<size_t>(out_p - out));
  size_t i = 0;
  auto u = cp437::next_utf8(utf8, i);
  return u && i == utf8.size() ? *u : 0;
}

// Milliseconds of the Esc delay: ESCDELAY when it is a number, else the
// program's default.
int esc_delay_ms() {
  const char* v = std::getenv("ESCDELAY");
  if (v && *v) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (*end == '\0' && n >= 0 && n <= 10000) return static_cast<int>(n);
  }
  return term::kDefaultEscDelayMs;
}

constexpr const char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";   // button-event tracking, SGR reports
constexpr const char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";

// --- state shared with signal handlers and atexit ---------------------------
// Everything term_restore() touches is prepared beforehand so that it only
// needs write() and tcsetattr(), both safe in a signal handler.
struct RestoreState {
  volatile sig_atomic_t active = 0;
  int in_fd = 0;
  int out_fd = 1;
  bool have_mode = false;
  termios mode{};
  char leave[160] = {};
  size_t leave_len = 0;
};
RestoreState g_restore;

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_quit_signal = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_cont = 0;
TermBackend* g_instance = nullptr;

void wake() {
  if (g_pipe[1] >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], "x", 1);
    errno = saved;
  }
}

extern "C" void on_quit_signal(int sig) {
  g_quit_signal = sig;
  wake();
}

extern "C" void on_winch(int) {
  g_winch = 1;
  wake();
}

extern "C" void on_cont(int) {
  g_cont = 1;
  wake();
}

// Stopped from outside (kill -TSTP) or by Ctrl+Z (stop_job): give the
// terminal back, stop, and on SIGCONT take it again.
extern "C" void on_tstp(int) {
  int saved = errno;
  term_restore();
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours{};
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT (not at all in an orphaned process group)
  sigaction(SIGTSTP, &ours, nullptr);
  g_cont = 1;  // take the terminal again either way
  wake();
  errno = saved;
}

extern "C" void on_fatal(int) {
  // Installed with SA_RESETHAND: returning re-runs the fault (or abort()
  // re-raises) with the default action, after the terminal is restored.
  term_restore();
}

extern "C" void restore_at_exit() { term_restore(); }

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct SavedHandlers {
  struct Entry {
    int sig;
    struct sigaction old;
  };
  std::vector<Entry> entries;
  void install(int sig, void (*fn)(int), int flags) {
    struct sigaction sa{};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    Entry e{sig, {}};
    sigaction(sig, &sa, &e.old);
    entries.push_back(e);
  }
  void restore_all() {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) sigaction(it->sig, &it->old, nullptr);
    entries.clear();
  }
};
SavedHandlers g_handlers;

void set_disposition(int sig, void (*fn)(int)) {
  struct sigaction sa{};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

double now_s() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

}  // namespace

void term_restore() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  size_t off = 0;
  while (off < g_restore.leave_len) {
    ssize_t n = ::write(g_restore.out_fd, g_restore.leave + off, g_restore.leave_len - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  if (g_restore.have_mode) tcsetattr(g_restore.in_fd, TCSANOW, &g_restore.mode);
}

TermBackend::TermBackend(TermOptions options) : opt_(options) {
  if (g_instance) throw std::logic_error("only one terminal backend at a time");
  tty_ = ::isatty(opt_.in_fd) == 1;
  if (opt_.esc_timeout_ms < 0) opt_.esc_timeout_ms = esc_delay_ms();
  const char* term = std::getenv("TERM");

  TermInfo ti = query_terminfo(opt_.out_fd);
  mouse_ = tty_ && term && *term && std::strcmp(term, "dumb") != 0 && ti.mouse;
  term::OutputCaps caps;
  caps.sixteen_colors = ti.colors >= 16;
  caps.colors = ti.colors > 0;
  caps.scroll_region = ti.scroll_region;
  // Inside GNU screen (STY names its session) REP is ignored whatever TERM
  // says, even after ASCII: runs go out whole there.
  const char* sty = std::getenv("STY");
  caps.rep = ti.rep && !(sty && *sty);
  caps.bce = ti.bce;
  std::string codeset = locale_codeset();
  if (!is_utf8(codeset)) {
    iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
    auto in_locale = [cd](char32_t u) -> std::string {
      if (u < 0x80) return std::string(1, static_cast<char>(u));
      return cd == reinterpret_cast<iconv_t>(-1) ? std::string() : to_charset(cd, u);
    };
    caps.glyphs = std::make_shared<term::GlyphTable>(term::narrow_glyphs(in_locale, ti.acsc));
    if (!ti.smacs.empty() && !ti.rmacs.empty()) {
      caps.smacs = ti.smacs;
      caps.rmacs = ti.rmacs;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    // Typed text in that character set: each byte above 0x7F as the
    // character the locale puts there, folded as UTF-8 text is (the code
    // page's own form, else the nearest letter).
    iconv_t back = iconv_open("UTF-8", codeset.c_str());
    decoder_.narrow = std::make_shared<std::array<int16_t, 128>>(term::narrow_keys([back](uint8_t b) -> char32_t {
      return back == reinterpret_cast<iconv_t>(-1) ? 0 : from_charset(back, b);
    }));
    if (back != reinterpret_cast<iconv_t>(-1)) iconv_close(back);
  }
  if (!caps.smacs.empty()) {
    // Without the line-drawing set the glyph table never asks for it.
    bool used = false;
    for (const auto& g : *caps.glyphs) used = used || g.acs;
    if (!used) caps.smacs.clear(), caps.rmacs.clear();
  }
  // Backspace: ^H is the Backspace key where terminfo or the tty's erase
  // character says the key sends it; only elsewhere is it Ctrl+Backspace.
  bool erase_is_bs = false;
  termios tio{};
  if (tty_ && tcgetattr(opt_.in_fd, &tio) == 0) erase_is_bs = tio.c_cc[VERASE] == 0x08;
  decoder_.bs_is_backspace = ti.kbs_is_bs || erase_is_bs;
  std::string rmacs = caps.rmacs;
  encoder_ = term::OutputEncoder(std::move(caps));

  // The line-drawing set is made ready (enacs) once the alternate screen
  // is entered, where the terminal needs that.
  std::string enter_seq = ti.smcup + (rmacs.empty() ? "" : ti.enacs);
  std::string leave_seq = rmacs;
  if (mouse_) leave_seq += kMouseOff;
  leave_seq += "\x1b[0m\x1b[?25h";
  if (ti.has_alt_screen) leave_seq += ti.rmcup;
  else leave_seq += "\x1b[2J\x1b[H";
  if (leave_seq.size() > sizeof g_restore.leave) leave_seq = "\x1b[0m\x1b[?25h\x1b[?1049l";
  g_restore.in_fd = opt_.in_fd;
  g_restore.out_fd = opt_.out_fd;
  std::memcpy(g_restore.leave, leave_seq.data(), leave_seq.size());
  g_restore.leave_len = leave_seq.size();
  g_restore.have_mode = tty_ && tcgetattr(opt_.in_fd, &g_restore.mode) == 0;
  enter_seq_ = enter_seq + (mouse_ ? kMouseOn : "") + "\x1b[?25l";

  if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
  g_quit_signal = 0;
  g_winch = 0;
  g_cont = 0;
  for (int s : kQuitSignals) g_handlers.install(s, on_quit_signal, SA_RESTART);
  g_handlers.install(SIGWINCH, on_winch, SA_RESTART);
  g_handlers.install(SIGCONT, on_cont, SA_RESTART);
  g_handlers.install(SIGTSTP, on_tstp, SA_RESTART);
  for (int s : kFatalSignals) g_handlers.install(s, on_fatal, SA_RESETHAND);
  static bool registered = false;
  if (!registered) {
    std::atexit(restore_at_exit);
    registered = true;
  }
  g_instance = this;
  enter();
  query_size();
}

TermBackend::~TermBackend() {
  if (!suspended_) term_restore();
  g_handlers.restore_all();
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_instance = nullptr;
}

void TermBackend::enter() {
  if (g_restore.have_mode) {
    termios raw = g_restore.mode;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(opt_.in_fd, TCSAFLUSH, &raw);
  }
  g_restore.active = 1;
  write_all(enter_seq_);
  encoder_.invalidate();
  small_shown_ = false;
}

void TermBackend::query_size() {
  winsize ws{};
  if (::ioctl(opt_.out_fd, TIOCGWINSZ, &ws) == 0 || ::ioctl(opt_.in_fd, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_row > 0 && ws.ws_col > 0) {
      rows_ = ws.ws_row;
      cols_ = ws.ws_col;
      return;
    }
  }
  rows_ = kRows;
  cols_ = kCols;
}

void TermBackend::write_all(const std::string& bytes) {
  if (bytes.empty()) return;
  ++writes_;
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(opt_.out_fd, bytes.data() + off, bytes.size() - off);
    if (n > 0) {
      off += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{opt_.out_fd, POLLOUT, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    break;  // the terminal is gone; the next read ends the program
  }
  bytes_written_ += off;
}

void TermBackend::show_too_small() {
  std::string out = encoder_.caps().rmacs + "\x1b[0m\x1b[2J\x1b[?25l";
  std::vector<std::string> lines;
  std::string msg = "Please enlarge the terminal to at least 80x25";
  if (static_cast<int>(msg.size()) <= cols_) {
    lines.push_back(msg);
  } else {
    lines.push_back("Please enlarge the terminal");
    lines.push_back("to at least 80x25");
  }
  lines.push_back("(now " + std::to_string(cols_) + "x" + std::to_string(rows_) + ")");
  int top = std::max(0, (rows_ - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& l = lines[i];
    if (static_cast<int>(l.size()) > cols_) l.resize(static_cast<size_t>(cols_));
    int col = std::max(0, (cols_ - static_cast<int>(l.size())) / 2);
    out += "\x1b[" + std::to_string(top + static_cast<int>(i) + 1) + ";" + std::to_string(col + 1) + "H" + l;
  }
  write_all(out);
  encoder_.invalidate();
  small_shown_ = true;
}

void TermBackend::redraw() {
  encoder_.invalidate();
  small_shown_ = false;
  if (have_last_) write_all(encoder_.encode(last_));
}

void TermBackend::present(Screen& screen) {
  last_ = screen;
  have_last_ = true;
  screen.clear_dirty();
  if (suspended_) return;
  if (too_small()) {
    if (!small_shown_) show_too_small();
    return;
  }
  write_all(encoder_.encode(screen));
}

void TermBackend::bell() {
  if (!suspended_) write_all("\a");
}

std::optional<InputEvent> TermBackend::handle_signals() {
  if (g_quit_signal) throw QuitProgram{128 + g_quit_signal};
  if (suspended_) return std::nullopt;
  if (g_cont) {
    g_cont = 0;
    g_winch = 1;  // the size may have changed while stopped
    enter();
  }
  if (g_winch) {
    g_winch = 0;
    query_size();
    if (too_small()) {
      show_too_small();
      return std::nullopt;
    }
    redraw();
    InputEvent e;
    e.kind = InputEvent::Kind::Resize;
    return e;
  }
  return std::nullopt;
}

std::optional<InputEvent> TermBackend::wait_event(int timeout_ms) {
  const double start = now_s();
  const double deadline = start + timeout_ms / 1000.0;
  bool polled = false;
  for (;;) {
    if (auto e = handle_signals()) return e;
    if (!held_.empty()) {
      InputEvent e = held_.front();
      held_.pop_front();
      return e;
    }

    bool pending = false, stopped = false;
    int idle_ms = 0;
    while (!in_.empty() && !stopped) {
      idle_ms = static_cast<int>((now_s() - last_byte_) * 1000);
      auto d = term::decode(in_, decoder_, idle_ms, opt_.esc_timeout_ms);
      if (d.status == term::Decoded::Status::NeedMore) {
        pending = true;
        break;
      }
      if (too_small()) continue;  // input waits for a usable screen
      if (d.status == term::Decoded::Status::Accepted) return d.event;
      if (d.status == term::Decoded::Status::Rejected) bell();
      // Back from a stop: the terminal is taken again (handle_signals)
      // before anything else is read or drawn.
      if (d.status == term::Decoded::Status::Suspend) stopped = stop_job();
    }
    if (stopped) continue;

    // Even without time to wait, look once at what the terminal has sent.
    double now = now_s();
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      if (now >= deadline && polled) return std::nullopt;
      wait_ms = std::max(0, static_cast<int>(std::ceil((deadline - now) * 1000)));
    }
    if (pending) {
      int esc_left = std::max(1, opt_.esc_timeout_ms - idle_ms);
      wait_ms = wait_ms < 0 ? esc_left : std::min(wait_ms, esc_left);
    }

    pollfd fds[2] = {{opt_.in_fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
    int r = ::poll(fds, g_pipe[0] >= 0 ? 2 : 1, wait_ms);
    polled = true;
    if (r < 0) {
      if (errno == EINTR) continue;
      throw QuitProgram{128 + SIGHUP};
    }
    if (r > 0 && g_pipe[0] >= 0 && (fds[1].revents & POLLIN)) {
      char buf[64];
      while (::read(g_pipe[0], buf, sizeof buf) > 0) {
      }
    }
    if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      ssize_t n = ::read(opt_.in_fd, buf, sizeof buf);
      if (n > 0) {
        in_.feed(std::string_view(buf, static_cast<size_t>(n)));
        last_byte_ = now_s();
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal went away: end as on a hang-up.
        throw QuitProgram{128 + SIGHUP};
      }
    }
  }
}

bool TermBackend::stop_job() {
  if (::getpgrp() == ::getsid(0)) {
    bell();
    return false;
  }
  // The whole job stops, as when the terminal sends SIGTSTP: this process
  // in on_tstp, which gives the terminal back first.
  ::kill(0, SIGTSTP);
  return true;
}

// Keys that have reached the terminal but not been read are dropped; mouse
// reports among them are kept, so the driver never misses a release.
void TermBackend::discard_input() {
  for (;;) {
    pollfd fd{opt_.in_fd, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) break;
    char buf[4096];
    ssize_t n = ::read(opt_.in_fd, buf, sizeof buf);
    if (n <= 0) break;
    in_.feed(std::string_view(buf, static_cast<size_t>(n)));
    last_byte_ = now_s();
  }
  while (!in_.empty()) {
    auto d = term::decode(in_, decoder_, 0, opt_.esc_timeout_ms);
    if (d.status == term::Decoded::Status::NeedMore) break;
    if (d.status == term::Decoded::Status::Accepted && d.event.kind != InputEvent::Kind::Key)
      held_.push_back(d.event);
  }
}

void TermBackend::suspend() {
  if (suspended_) return;
  term_restore();
  suspended_ = true;
  // The child shares the terminal's process group: keys that raise signals
  // there (Ctrl+C, Ctrl+\) are for the child, not for this program.
  set_disposition(SIGINT, SIG_IGN);
  set_disposition(SIGQUIT, SIG_IGN);
}

void TermBackend::resume(Screen& screen) {
  if (!suspended_) {
    screen.mark_all_dirty();
    return;
  }
  set_disposition(SIGINT, on_quit_signal);
  set_disposition(SIGQUIT, on_quit_signal);
  suspended_ = false;
  g_cont = 0;
  g_winch = 0;
  in_.clear();
  // What was half read is gone; what the terminal and the locale say stays.
  decoder_.buttons = 0;
  decoder_.skipping_string = false;
  enter();
  query_size();
  screen.mark_all_dirty();
  present(screen);
}

}  // namespace wp

// ---------------------------------------------------------------------------
// terminfo.  Kept at the end: <term.h> defines macros with everyday names
// (bell, lines, columns ...) that must not reach the code above.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace wp {
namespace {

TermInfo query_terminfo(int fd) {
  TermInfo ti;
  int err = 0;
  if (setupterm(nullptr, fd, &err) != OK) return ti;
  int colors = tigetnum(const_cast<char*>("colors"));
  ti.colors = colors > 0 ? colors : 0;
  auto str = [](const char* cap) -> const char* {
    char* s = tigetstr(const_cast<char*>(cap));
    return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
  };
  // Only the ECMA-48 form of rep (the character, then ESC [ n-1 b) is used,
  // and only after a character of one byte (term_output.h).
  if (const char* rep = str("rep")) {
    std::string r = rep;
    ti.rep = r.find("\x1b[%p2%{1}%-%db") != std::string::npos;
  }
  ti.bce = tigetflag(const_cast<char*>("bce")) > 0;
  ti.mouse = str("kmous") != nullptr;
  if (const char* kbs = str("kbs")) ti.kbs_is_bs = std::string(kbs) == "\b";
  if (const char* a = str("acsc")) ti.acsc = a;
  // Padding ($<2>) is for real serial terminals; the strings go out without it.
  auto unpadded = [](std::string v) {
    for (size_t p; (p = v.find("$<")) != std::string::npos;) {
      size_t e = v.find('>', p);
      if (e == std::string::npos) break;
      v.erase(p, e - p + 1);
    }
    return v;
  };
  if (const char* a = str("smacs")) ti.smacs = unpadded(a);
  if (const char* a = str("rmacs")) ti.rmacs = unpadded(a);
  if (const char* a = str("enacs")) ti.enacs = unpadded(a);
  ti.scroll_region = str("csr") && str("ind") && str("ri");
  const char* sm = str("smcup");
  const char* rm = str("rmcup");
  if (sm && rm) {
    ti.smcup = sm;
    ti.rmcup = rm;
  } else {
    ti.smcup.clear();
    ti.rmcup.clear();
    ti.has_alt_screen = false;
  }
  del_curterm(cur_term);
  return ti;
}

}  // namespace

std::string terminal_refusal(int in_fd, int out_fd) {
  bool in_tty = ::isatty(in_fd) == 1, out_tty = ::isatty(out_fd) == 1;
  const char* hint = ": the full-screen planner needs one (wedding --help lists the commands that do not)";
  if (!in_tty && !out_tty) return std::string("standard input and standard output are not terminals") + hint;
  if (!in_tty) return std::string("standard input is not a terminal") + hint;
  if (!out_tty) return std::string("standard output is not a terminal") + hint;
  const char* term = std::getenv("TERM");
  if (!term || !*term)
    return "TERM is not set: the full-screen planner needs to know the terminal (for example TERM=xterm-256color)";
  std::string name = term;
  const std::string set_it = "; set TERM to the terminal in use";
  int err = 0;
  if (setupterm(term, out_fd, &err) != OK) {
    if (err == -1) return "TERM=" + name + ": no terminfo database found" + set_it;
    return "TERM=" + name + " names no terminal that terminfo knows" + set_it;
  }
  auto has_str = [](const char* cap) {
    char* v = tigetstr(const_cast<char*>(cap));
    return v != nullptr && v != reinterpret_cast<char*>(-1);
  };
  bool generic = tigetflag(const_cast<char*>("gn")) > 0;
  bool addressing = has_str("cup");
  del_curterm(cur_term);
  if (generic || !addressing || name == "dumb")
    return "TERM=" + name + " cannot show the full screen (no cursor addressing)" + set_it;
  return {};
}

}  // namespace wp
