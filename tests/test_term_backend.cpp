// The terminal backend on a pseudo-terminal: raw mode and its restoration,
// keys read with and without waiting, the Esc timeout in real time,
// signals, the too-small terminal, one write per present, and no spinning.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "term/keys.h"
#include "term/term_backend.h"
#include "tests/env_guard.h"

namespace {

using namespace std::chrono_literals;

// The tests hold the master side, where they type keys and read what is drawn, while the backend
// has the slave side as its terminal. A new backend is built for each test and again by restart.
class TermBackendPty : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("TERM", "xterm-256color");
    env_.set("LC_ALL", "C.UTF-8");
    env_.set("ESCDELAY", nullptr);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    // Taken before the backend exists, so that before_ holds the modes it has to bring back.
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    term_ = std::make_unique<wp::TermBackend>(wp::TermOptions{slave_, slave_});
  }
  // Start the backend again with these environment variables and, when
  // given, this erase character of the tty.
  void restart(const std::vector<std::pair<const char*, const char*>>& env, int erase = -1) {
    // The old backend goes first, so that it puts the tty modes back before the new one starts.
    // Reading its closing output here keeps that text out of what the test examines later.
    term_.reset();
    output();
    for (const auto& [name, value] : env) env_.set(name, value);
    if (erase >= 0) {
      termios mode{};
      ASSERT_EQ(tcgetattr(slave_, &mode), 0);
      mode.c_cc[VERASE] = static_cast<cc_t>(erase);
      ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
    }
    term_ = std::make_unique<wp::TermBackend>(wp::TermOptions{slave_, slave_});
  }
  void TearDown() override {
    // The backend has to go while the slave is still open, since it restores the terminal through
    // that descriptor.
    term_.reset();
    ::close(slave_);
    ::close(master_);
  }
  // Everything the backend wrote so far.
  std::string output() {
    std::string all;
    char buf[8192];
    // Reads until 20 ms pass with nothing new, so a call takes at least that long. What it returns
    // is used up: the next call gives only later output, and tests also call it just to discard
    // what came before.
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) break;
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      all.append(buf, static_cast<size_t>(n));
    }
    return all;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void set_size(int cols, int rows) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    ::raise(SIGWINCH);  // this process is not in the pty's foreground group
  }
  int key(int timeout_ms) {
    auto e = term_->wait_event(timeout_ms);
    // -1000 stands for no event within the time given. A timeout of -1 waits without limit, so a
    // missing key would then hang the test.
    if (!e) return -1000;
    EXPECT_EQ(e->kind, wp::InputEvent::Kind::Key);
    return e->key;
  }

  fixture::EnvGuard env_;
  int master_ = -1, slave_ = -1;
  termios before_{};
  std::unique_ptr<wp::TermBackend> term_;
  wp::Screen screen_;
};

TEST_F(TermBackendPty, RawModeOnStartAndRestoredAtTheEnd) {
  std::string start = output();
  EXPECT_NE(start.find("\x1b[?1049h"), std::string::npos) << "alternate screen";
  EXPECT_NE(start.find("\x1b[?1002h\x1b[?1006h"), std::string::npos) << "SGR button-event mouse";
  EXPECT_TRUE(term_->has_mouse());
  EXPECT_TRUE(term_->sixteen_colors());
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  // Without ISIG, Ctrl+C arrives as the byte 0x03 instead of raising a signal; without ICRNL,
  // Enter stays a carriage return; without IXON, Ctrl+S and Ctrl+Q come through as keys.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);

  term_.reset();
  std::string end = output();
  EXPECT_NE(end.find("\x1b[?1006l\x1b[?1002l"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?1049l"), std::string::npos);
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
}

TEST_F(TermBackendPty, KeysWithAndWithoutWaiting) {
  type("\x1b[A");
  EXPECT_EQ(key(1000), wp::key::Up);
  EXPECT_EQ(key(0), -1000) << "nothing typed";
  type("x\x03");
  // Gives both bytes time to arrive, since a wait of zero would not make up for a late one.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(key(0), 'x') << "a zero wait still reads what has arrived";
  EXPECT_EQ(key(0), wp::key::Esc) << "Ctrl+C is the Esc key, not a signal";
}

TEST_F(TermBackendPty, LoneEscAfterTheTimeout) {
  type("\x1b");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(key(-1), wp::key::Esc);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The lower bound shows that the backend held the ESC back in case more bytes of a key followed;
  // the upper one is loose to allow for a busy machine.
  EXPECT_GE(ms, 30);
  EXPECT_LT(ms, 500);
}

TEST_F(TermBackendPty, RefusedCharacterRingsTheBell) {
  output();
  // The literal is split because a hex escape takes in any hex digits that follow, and b is one.
  // The next key being b shows that the refused character yields no event.
  type("\xE2\x82\xAC" "b");  // euro sign, then b
  EXPECT_EQ(key(1000), 'b');
  EXPECT_NE(output().find('\a'), std::string::npos);
}

TEST_F(TermBackendPty, TerminationSignalEndsTheWait) {
  ::raise(SIGTERM);
  // The signal is already raised when the wait begins, so it must be remembered until then.
  // SIGTERM is 15, which makes the expected code 143.
  try {
    term_->wait_event(-1);
    ADD_FAILURE() << "no QuitProgram";
  } catch (const wp::QuitProgram& q) {
    EXPECT_EQ(q.code, 128 + SIGTERM);
  }
}

TEST_F(TermBackendPty, OnePresentIsOneWrite) {
  screen_.write(3, 3, "HELLO", 0x1F);
  output();
  auto w = term_->writes();
  term_->present(screen_);
  EXPECT_EQ(term_->writes(), w + 1);
  EXPECT_NE(output().find("HELLO"), std::string::npos);
  term_->present(screen_);
  EXPECT_EQ(term_->writes(), w + 1) << "nothing changed, nothing written";
}

TEST_F(TermBackendPty, TooSmallTerminalWaitsThenRedraws) {
  screen_.write(0, 0, "MAIN SCREEN", 0x1F);
  term_->present(screen_);
  output();
  set_size(60, 20);
  EXPECT_FALSE(term_->wait_event(100)) << "no event while too small";
  EXPECT_NE(output().find("Please enlarge the terminal to at least 80x25"), std::string::npos);
  type("a");
  EXPECT_FALSE(term_->wait_event(100)) << "keys are dropped while too small";
  screen_.write(1, 0, "CHANGED MEANWHILE", 0x1F);
  term_->present(screen_);
  EXPECT_EQ(output().find("CHANGED"), std::string::npos) << "nothing drawn while too small";

  set_size(80, 25);
  auto e = term_->wait_event(1000);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, wp::InputEvent::Kind::Resize);
  // No present comes between the resize and this check: wait_event itself redraws, including the
  // text presented while the terminal was too small. The Resize event also shows that the typed a
  // was dropped, not queued.
  std::string redraw = output();
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find("MAIN SCREEN"), std::string::npos);
  EXPECT_NE(redraw.find("CHANGED MEANWHILE"), std::string::npos);
}

TEST_F(TermBackendPty, SuspendGivesTheTerminalBack) {
  term_->suspend();
  termios mode{};
  ASSERT_EQ(tcgetattr(slave_, &mode), 0);
  EXPECT_EQ(mode.c_lflag, before_.c_lflag);
  output();
  term_->resume(screen_);
  std::string back = output();
  EXPECT_NE(back.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(back.find("\x1b[2J"), std::string::npos) << "full redraw after a child";
  ASSERT_EQ(tcgetattr(slave_, &mode), 0);
  EXPECT_EQ(mode.c_lflag & ICANON, 0u);
}

TEST_F(TermBackendPty, WaitingUsesNoCpu) {
  rusage r0{}, r1{};
  getrusage(RUSAGE_SELF, &r0);
  EXPECT_FALSE(term_->wait_event(1000));
  getrusage(RUSAGE_SELF, &r1);
  auto secs = [](const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
  };
  // User and system time together may reach 50 ms in a wait of one second; a polling loop without
  // sleep would use far more.
  EXPECT_LT(secs(r1) - secs(r0), 0.05);
}

// ESCDELAY sets the wait after a lone ESC; an arrow key whose bytes come
// 80 ms apart is still one key with ESCDELAY=200.
TEST_F(TermBackendPty, EscDelayFromTheEnvironment) {
  restart({{"ESCDELAY", "200"}});
  // The bytes come from a second thread because key blocks this one. Both gaps together make 160
  // ms, still under the 200 set, so the ESC must not be reported by itself.
  std::thread typist([this] {
    type("\x1b");
    std::this_thread::sleep_for(80ms);
    type("[");
    std::this_thread::sleep_for(80ms);
    type("B");
  });
  EXPECT_EQ(key(2000), wp::key::Down);
  typist.join();
  type("\x1b");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(key(-1), wp::key::Esc);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ms, 180);
  EXPECT_LT(ms, 1000);
}

// Where Backspace sends ^H (vt100's kbs, or the tty's erase character),
// ^H is Backspace; on xterm with erase ^? it is Ctrl+Backspace.
TEST_F(TermBackendPty, BackspaceFromKbsAndTheEraseCharacter) {
  struct Case {
    const char* term;
    int erase;
    int want;
  };
  const Case cases[] = {
      {"xterm-256color", 0x7F, wp::key::CtrlBackspace},
      {"xterm-256color", 0x08, wp::key::Backspace},
      {"vt100", 0x7F, wp::key::Backspace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " erase " + std::to_string(c.erase));
    restart({{"TERM", c.term}}, c.erase);
    // The first byte is ^H, whose meaning depends on the case; the second is 0x7F, which is
    // Backspace in all three.
    type("\x08\x7f");
    EXPECT_EQ(key(1000), c.want);
    EXPECT_EQ(key(1000), wp::key::Backspace);
  }
}

// vt100 has no colours and no mouse in terminfo: neither is sent.
TEST_F(TermBackendPty, Vt100GetsNoColoursAndNoMouse) {
  restart({{"TERM", "vt100"}});
  screen_.clear_region(0, 0, 24, 79, 0x1F);
  screen_.write(3, 3, "SELECTED", 0x70);
  screen_.write(4, 3, "TITLE", 0x1B);
  term_->present(screen_);
  std::string out = output();
  EXPECT_FALSE(term_->has_mouse());
  EXPECT_EQ(out.find("\x1b[?1002h"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?1006h"), std::string::npos);
  // Only the end of the escape sequence is matched, so other attributes may stand before the 7.
  EXPECT_NE(out.find("7mSELECTED"), std::string::npos) << "selected item in reverse";
  EXPECT_NE(out.find(";1mTITLE"), std::string::npos) << "title in bold";
  EXPECT_EQ(out.find("44m"), std::string::npos) << "no background colour";
  EXPECT_EQ(out.find(";97"), std::string::npos) << "no foreground colour";
}

// Under the C locale nothing above 0x7F is written; frames come from the
// terminal's line-drawing set.
TEST_F(TermBackendPty, CLocaleWritesAsciiAndTheLineDrawingSet) {
  restart({{"LC_ALL", "C"}, {"LANG", "C"}});
  screen_.box(2, 2, 6, 30, wp::kDoubleFrame, 0x1F);
  screen_.write(4, 4, "CAF\x82 \xB0\xB1\x18", 0x1F);
  term_->present(screen_);
  std::string out = output();
  // The bytes are taken as unsigned char because a signed char above 0x7F would be negative and
  // pass the comparison.
  for (unsigned char b : out) ASSERT_LT(b, 0x80);
  // ESC ( 0 selects the line-drawing set, in which l is the upper left corner and q the horizontal
  // line. That set has single lines only, so the double frame comes out single.
  EXPECT_NE(out.find("\x1b(0lq"), std::string::npos) << "corner and line in the line-drawing set";
  EXPECT_NE(out.find("CAFe "), std::string::npos) << "accented letter as its letter";
  term_.reset();
  EXPECT_NE(output().find("\x1b(B"), std::string::npos) << "the ordinary set restored at the end";
}

}  // namespace
