// Printer ports: the ready rules, the port map, devices and files behind
// the ports (a pipe and a pseudo-terminal stand for printers), the setup
// screens, the ready check and PSETUP.MEM, on the headless backend.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_fixture.h"
#include "db/memfile.h"
#include "env_guard.h"
#include "print/ports.h"
#include "print/printer.h"

namespace {

using app::Condition;
using app::PortTarget;
using fixture::AppFixture;
using fixture::EnvGuard;
using fixture::TempDir;
namespace fs = std::filesystem;
using Type = PortTarget::Type;
using Clock = std::chrono::steady_clock;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<wp::Value> mem_value(const std::string& path, const std::string& name) {
  for (auto& v : wp::mem::read(path))
    if (v.name == name) return v.value;
  return std::nullopt;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Every port unassigned unless a test maps it; the environment is put
// back afterwards.
class Ports : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int port = 1; port <= 5; ++port) env_.set(app::port_variable(port), "none");
  }
  void map(int port, const std::string& value) { env_.set(app::port_variable(port), value.c_str()); }
  void select(AppFixture& f, int port) {
    f.app().g.PRINTER_PO = port;
    app::CHECK_PSEL(f.app());
  }
  EnvGuard env_;
};

// --- the ready rules and the small routines --------------------------------

TEST(ReadyRules, ParallelIsReadyOnlyOnExactly0x90) {
  const std::pair<uint8_t, bool> cases[] = {
      {0x90, true},  {0xD0, false}, {0x10, false}, {0x80, false}, {0x98, false},
      {0x91, false}, {0xB0, false}, {0x00, false}, {0x30, false}, {0xFF, false},
  };
  for (auto [status, ready] : cases) {
    EXPECT_EQ(app::parallel_ready(status), ready) << std::hex << int(status);
    EXPECT_EQ(app::port_ready(1, status), ready);
    EXPECT_EQ(app::port_ready(3, status), ready);
  }
}

TEST(ReadyRules, SerialIsReadyWithNoneOf0x8E) {
  const std::pair<uint8_t, bool> cases[] = {
      {0x60, true},  {0x00, true},  {0x61, true},  {0x71, true},  {0x80, false},
      {0x08, false}, {0x04, false}, {0x02, false}, {0xE0, false}, {0x6A, false},
  };
  for (auto [status, ready] : cases) {
    EXPECT_EQ(app::serial_ready(status), ready) << std::hex << int(status);
    EXPECT_EQ(app::port_ready(4, status), ready);
    EXPECT_EQ(app::port_ready(5, status), ready);
  }
}

TEST_F(Ports, OnlyPortsOneToFiveGiveAValue) {
  AppFixture f;
  for (int port : {0, 6, -1, 99}) {
    EXPECT_EQ(app::CHKPRN(f.app(), port), std::nullopt) << port;
    EXPECT_EQ(app::port_status(f.app(), port), std::nullopt) << port;
  }
  // Unassigned ports answer, and are not ready.
  for (int port = 1; port <= 5; ++port) EXPECT_EQ(app::CHKPRN(f.app(), port), false) << port;
}

TEST(IntToSt, DecimalTextOfTheWholeRange) {
  const std::pair<long, const char*> cases[] = {
      {0, "0"}, {12, "12"}, {-5, "-5"}, {40000, "40000"}, {-40000, "-40000"}, {65536, "65536"}, {32767, "32767"},
  };
  for (auto [n, text] : cases) EXPECT_EQ(app::INT_TO_ST(n), text);
}

TEST(PortMap, VariablesAndTheirValues) {
  EXPECT_EQ(app::port_variable(1), "WEDDING_LPT1");
  EXPECT_EQ(app::port_variable(5), "WEDDING_COM2");
  EXPECT_EQ(app::port_variable(0), "");
  struct Case {
    int port;
    const char* value;
    Type type;
    const char* target;
  };
  const Case cases[] = {
      {1, nullptr, Type::DefaultQueue, ""},   // unset LPT1: the default queue
      {2, nullptr, Type::None, ""},           // the others: unassigned
      {5, nullptr, Type::None, ""},
      {1, "", Type::None, ""},
      {1, "none", Type::None, ""},
      {1, "NONE", Type::None, ""},
      {2, "default", Type::DefaultQueue, ""},
      {2, " Default ", Type::DefaultQueue, ""},
      {2, "lab", Type::Queue, "lab"},
      {2, "  lab ", Type::Queue, "lab"},
      {2, "queue:default", Type::Queue, "default"},
      {2, "queue:none", Type::Queue, "none"},
      {2, "queue:", Type::None, ""},
      {1, "/dev/usb/lp0", Type::Device, "/dev/usb/lp0"},
      {4, "/dev/ttyS0", Type::Device, "/dev/ttyS0"},
      {3, "file:out.prn", Type::File, "out.prn"},
      {3, "FILE:/var/tmp/Out.prn", Type::File, "/var/tmp/Out.prn"},
      {3, "file:", Type::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.port) + " " + (c.value ? c.value : "(unset)"));
    PortTarget d = app::parse_destination(c.port, c.value);
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.target, c.target);
  }
}

// The page margins of a port: one length for all sides or four, in
// points, millimetres or inches; anything else, or a length out of range,
// is no setting and the default holds.
TEST(PortMap, PageMarginsFromTheirVariable) {
  struct Case {
    const char* value;
    bool read;
    double left, right, top, bottom;
  };
  const Case cases[] = {
      {"18", true, 18, 18, 18, 18},
      {"0", true, 0, 0, 0, 0},
      {" 10mm ", true, 28.35, 28.35, 28.35, 28.35},
      {"36,18,0.5in,1IN", true, 36, 18, 36, 72},
      {"12pt 12pt 6mm 6mm", true, 12, 12, 17.01, 17.01},
      {"1 2 3", false, 0, 0, 0, 0},        // neither one nor four
      {"18 18 18 18 18", false, 0, 0, 0, 0},
      {"-5", false, 0, 0, 0, 0},
      {"5in", false, 0, 0, 0, 0},          // more than the page
      {"wide", false, 0, 0, 0, 0},
      {"12,,", true, 12, 12, 12, 12},      // empty items between commas are no lengths
      {"", false, 0, 0, 0, 0},
      {"nan", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto m = app::parse_margins(c.value);
    ASSERT_EQ(m.has_value(), c.read);
    if (!m) continue;
    EXPECT_NEAR(m->left, c.left, 0.01);
    EXPECT_NEAR(m->right, c.right, 0.01);
    EXPECT_NEAR(m->top, c.top, 0.01);
    EXPECT_NEAR(m->bottom, c.bottom, 0.01);
  }
  EXPECT_FALSE(app::parse_margins(nullptr));

  fixture::EnvGuard env;
  env.set("WEDDING_COM1_MARGINS", "0.25in 0 1in 10mm");
  env.set("WEDDING_LPT3_MARGINS", "bad");
  EXPECT_EQ(app::margin_options(app::port_margins(4)),
            (app::JobOptions{{"page-left", "18"}, {"page-right", "0"}, {"page-top", "72"}, {"page-bottom", "28"}}));
  // Unreadable or unset: a quarter inch left, top and bottom.
  for (int port : {3, 2})
    EXPECT_EQ(app::margin_options(app::port_margins(port)),
              (app::JobOptions{{"page-left", "18"}, {"page-right", "0"}, {"page-top", "18"}, {"page-bottom", "18"}}));
}

// Each way a destination can stand gives a status byte that the port's
// own rule reads the right way.
TEST(PortMap, ConditionsMapToStatusBits) {
  struct Case {
    Condition c;
    uint8_t parallel, serial;
  };
  const Case cases[] = {
      {Condition::Ready, 0x90, 0x60},     {Condition::Stopped, 0x80, 0x80},  {Condition::Rejecting, 0x10, 0x80},
      {Condition::PaperOut, 0xB0, 0x80},  {Condition::Missing, 0x08, 0x80},  {Condition::NoAnswer, 0x09, 0x80},
      {Condition::Unassigned, 0x30, 0x80},
  };
  for (const auto& c : cases) {
    bool ready = c.c == Condition::Ready;
    for (int port = 1; port <= 5; ++port) {
      uint8_t s = app::status_byte(port, c.c);
      EXPECT_EQ(s, app::is_serial_port(port) ? c.serial : c.parallel) << port;
      EXPECT_EQ(app::port_ready(port, s), ready) << port;
    }
  }
}

TEST(PortMap, KernelPrinterStatusRegister) {
  struct Case {
    uint8_t reg;
    bool usb;
    uint8_t status;
  };
  const Case cases[] = {
      {0xD8, false, 0x90},  // idle: not busy, no acknowledge pulse, selected, no error
      {0xDF, false, 0x90},  // the low three bits are not status
      {0x58, false, 0x10},  // busy
      {0x98, false, 0xD0},  // acknowledge pulse
      {0xF8, false, 0xB0},  // paper out
      {0xC8, false, 0x80},  // off line
      {0xD0, false, 0x98},  // error line active
      {0x18, true, 0x90},   // USB: selected, no error
      {0x38, true, 0xB0},   // USB: paper out
      {0x10, true, 0x98},   // USB: error
      {0x08, true, 0x80},   // USB: not selected
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::parallel_status_from_register(c.reg, c.usb), c.status) << std::hex << int(c.reg) << " " << c.usb;
}

// --- a file behind a port ----------------------------------------------------

TEST_F(Ports, AFileIsAppendedToAndNeverEmptiedByThePortLine) {
  map(2, "file:lpt2.prn");
  AppFixture f;
  std::string path = f.dir.file("lpt2.prn");
  EXPECT_EQ(app::CHKPRN(f.app(), 2), true);  // a new file in a folder we may write
  EXPECT_FALSE(fs::exists(path));             // asking does not create it
  std::ofstream(path, std::ios::binary) << "EARLIER\r\n";
  select(f, 2);
  app::CHECK_PSEL(f.app());
  EXPECT_EQ(f.now(24, 26, 27), "SELECTED PRINTER PORT: LPT2");
  EXPECT_EQ(slurp(path), "EARLIER\r\n");
  std::string error;
  ASSERT_TRUE(app::print_job(f.app(), "GUESTS", "ONE\r\n\f", error)) << error;
  ASSERT_TRUE(app::print_job(f.app(), "GUESTS", std::string("TWO \xC9\xCD\xBB\r\n", 9), error)) << error;
  EXPECT_EQ(slurp(path), "EARLIER\r\nONE\r\n\fTWO \xC9\xCD\xBB\r\n");
}

TEST_F(Ports, AnAbsolutePathToAFileIsAppendedToNotWrittenOver) {
  AppFixture f;
  std::string path = f.dir.file("printer.txt");
  std::ofstream(path, std::ios::binary) << "KEEP ME\n";
  map(1, path);
  select(f, 1);
  EXPECT_TRUE(app::CHECK_PRN(f.app()));
  std::string error;
  ASSERT_TRUE(app::print_job(f.app(), "T", "NEW\n", error)) << error;
  EXPECT_EQ(slurp(path), "KEEP ME\nNEW\n");
}

// A file behind a port is written as a device is: in place, through a
// link, keeping its inode, owner and mode; no file beside it is touched.
TEST_F(Ports, AFilePortIsAppendedInPlaceKeepingItsIdentity) {
  struct Case {
    const char* how;  // "file:" value or a plain absolute path; through a link or not
    bool prefix, link;
  };
  const Case cases[] = {{"file: plain", true, false}, {"file: link", true, true}, {"path", false, false},
                        {"path link", false, true}};
  for (const Case& c : cases) {
    AppFixture f;
    TempDir outside;
    const std::string real = outside.file("printer.out");
    std::ofstream(real, std::ios::binary) << "OLD\n";
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(::link(real.c_str(), outside.file("hard").c_str()), 0);
    std::string named = real;
    if (c.link) {
      named = f.dir.file("lp.lnk");
      ASSERT_EQ(::symlink(real.c_str(), named.c_str()), 0);
    }
    // A file named like a temporary of the port's file, beside it.
    std::ofstream(named + ".tmp", std::ios::binary) << "NEIGHBOUR";
    struct stat before {};
    ASSERT_EQ(::stat(real.c_str(), &before), 0);
    map(1, c.prefix ? "file:" + named : named);
    select(f, 1);
    std::string error;
    ASSERT_TRUE(app::print_job(f.app(), "T", "JOB\n", error)) << c.how << ": " << error;
    struct stat after {};
    ASSERT_EQ(::stat(real.c_str(), &after), 0);
    EXPECT_EQ(slurp(real), "OLD\nJOB\n") << c.how;
    EXPECT_EQ(slurp(outside.file("hard")), "OLD\nJOB\n") << c.how;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.how;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.how;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.how;
    EXPECT_EQ(after.st_nlink, 2u) << c.how;
    EXPECT_EQ(slurp(named + ".tmp"), "NEIGHBOUR") << c.how;
    if (c.link) {
      struct stat l {};
      ASSERT_EQ(::lstat(named.c_str(), &l), 0);
      EXPECT_TRUE(S_ISLNK(l.st_mode)) << c.how;
    }
  }
}

// A job the disk cannot take whole is taken back whole: the file is cut
// back to its old length, and the job reports the failure.
TEST_F(Ports, AFilePortWriteThatFailsHalfwayLeavesTheOldFile) {
  AppFixture f;
  const std::string path = f.dir.file("out.prn");
  std::ofstream(path, std::ios::binary) << "EARLIER\n";
  map(1, "file:out.prn");
  select(f, 1);
  std::string job(20000, 'x');
  pid_t pid = ::fork();
  if (pid == 0) {
    // The file may grow by 4096 bytes only: the write stops partway.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {4096 + 8, 4096 + 8};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::string error;
    bool ok = app::print_job(f.app(), "T", job, error);
    ::_exit(ok ? 0 : error.find("LPT1: ") == 0 ? 5 : 6);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_EQ(slurp(path), "EARLIER\n");
}

// A FIFO where the file should be: refused by name, without waiting.
TEST_F(Ports, AFifoBehindAFilePortIsRefusedAtOnce) {
  AppFixture f;
  ASSERT_EQ(::mkfifo(f.dir.file("out.prn").c_str(), 0600), 0);
  map(1, "file:out.prn");
  select(f, 1);
  std::string error;
  auto t0 = Clock::now();
  EXPECT_FALSE(app::print_job(f.app(), "T", "X", error));
  EXPECT_LT(seconds_since(t0), 2.0);
  EXPECT_NE(error.find("FIFO"), std::string::npos) << error;
}

TEST_F(Ports, AFileInAMissingFolderIsNotReadyAndTheJobFailsAloud) {
  map(3, "file:no/such/folder/out.prn");
  AppFixture f;
  select(f, 3);
  EXPECT_EQ(app::port_status(f.app(), 3), 0x08);
  std::string error;
  EXPECT_FALSE(app::print_job(f.app(), "T", "X", error));
  EXPECT_EQ(error.rfind("LPT3: ", 0), 0u) << error;
  EXPECT_GT(error.size(), 6u);
}

// --- devices: a pipe for a parallel printer, a pseudo-terminal for a serial line

TEST_F(Ports, ParallelDeviceIsReadyWhenItOpensForWriting) {
  TempDir dir;
  std::string fifo = dir.file("lpt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  map(2, fifo);
  AppFixture f;
  select(f, 2);
  f.app().sys.set().printer_timeout = 0.3;
  // Nobody reading: the device does not open, and nothing waits.
  EXPECT_EQ(app::CHKPRN(f.app(), 2), false);
  std::string error;
  auto start = Clock::now();
  EXPECT_FALSE(app::print_job(f.app(), "T", "X", error));
  EXPECT_LT(seconds_since(start), 1.0);
  EXPECT_NE(error.find("LPT2: CANNOT OPEN"), std::string::npos) << error;

  // A reader: ready, and the job's bytes arrive as they are.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(app::port_status(f.app(), 2), 0x90);
  std::string text = "LINE 1\r\nLINE 2 \xB3\r\n\f";
  ASSERT_TRUE(app::print_job(f.app(), "T", text, error)) << error;
  char buf[256];
  ssize_t n = ::read(reader, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0))), text);

  // A reader that stops taking bytes: the write gives up after the
  // time-out instead of hanging.
  std::string big(1 << 20, 'X');
  start = Clock::now();
  EXPECT_FALSE(app::print_job(f.app(), "T", big, error));
  double took = seconds_since(start);
  EXPECT_GE(took, 0.25);
  EXPECT_LT(took, 3.0);
  EXPECT_NE(error.find("TOOK NOTHING"), std::string::npos) << error;
  ::close(reader);
}

TEST_F(Ports, APrinterThatGoesAwayMidJobFailsTheJobNotTheProgram) {
  TempDir dir;
  std::string fifo = dir.file("lpt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  map(1, fifo);
  AppFixture f;
  f.app().sys.set().printer_timeout = 5;
  select(f, 1);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The printer takes the first megabyte as fast as it comes, then is
  // gone while the job is still being written.
  ::fcntl(reader, F_SETFL, 0);
  std::thread away([reader] {
    char buf[65536];
    size_t got = 0;
    while (got < (1u << 20)) {
      ssize_t n = ::read(reader, buf, sizeof buf);
      if (n == 0 && got == 0) {  // the job's writer has not opened yet
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(reader);
  });
  std::string error;
  auto start = Clock::now();
  EXPECT_FALSE(app::print_job(f.app(), "T", std::string(64 << 20, 'Z'), error));
  away.join();
  EXPECT_LT(seconds_since(start), 3.0);  // at once, not after the time-out
  EXPECT_EQ(error.rfind("LPT1: THE PRINTER DEVICE", 0), 0u) << error;
}

class SerialLine : public Ports {
 protected:
  void SetUp() override {
    Ports::SetUp();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_path_ = ::ptsname(master_);
    // The line as something else left it: 1200 baud, 7 data bits, even
    // parity, 2 stop bits.  (Held open so its settings stay.)
    slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave_, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    ::cfsetospeed(&t, B1200);
    ::cfsetispeed(&t, B1200);
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CSTOPB;
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &t), 0);
  }
  void TearDown() override {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  void expect_9600_8n1() {
    termios t{};
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);  // bytes go out unchanged
  }
  std::string drain() {
    std::string got;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  int master_ = -1, slave_ = -1;
  std::string slave_path_;
};

TEST_F(SerialLine, InitPortSetsTheLineAndAJobGoesOutUnchanged) {
  map(4, slave_path_);
  AppFixture f;
  app::INIT_PORT(f.app(), 4);
  expect_9600_8n1();
  EXPECT_EQ(app::port_status(f.app(), 4), 0x60);
  select(f, 4);
  EXPECT_EQ(f.now(24, 26, 27), "SELECTED PRINTER PORT: COM1");
  EXPECT_TRUE(app::CHECK_PRN(f.app()));
  std::string text = "DEAR GUEST\r\n\x82\x0C";
  std::string error;
  ASSERT_TRUE(app::print_job(f.app(), "T", text, error)) << error;
  EXPECT_EQ(drain(), text);
}

TEST_F(SerialLine, ThePortLineOfASerialPortSetsItsLine) {
  map(5, slave_path_);
  AppFixture f;
  select(f, 5);  // CHECK_PSEL initialises the selected serial port
  expect_9600_8n1();
}

TEST_F(SerialLine, ChoosingTheSerialPortOnThePortScreenSetsItsLineAtOnce) {
  map(4, slave_path_);
  AppFixture f;
  f.be.keys("4");
  app::PRN_PORT(f.app());
  EXPECT_EQ(f.app().g.PRINTER_PO, 4);
  expect_9600_8n1();
}

TEST_F(SerialLine, ALineNobodyReadsTimesOutAndAMissingOneIsNotReady) {
  map(5, slave_path_);
  AppFixture f;
  f.app().sys.set().printer_timeout = 0.3;
  select(f, 5);
  std::string error;
  auto start = Clock::now();
  EXPECT_FALSE(app::print_job(f.app(), "T", std::string(1 << 20, 'Y'), error));
  EXPECT_LT(seconds_since(start), 3.0);
  EXPECT_EQ(error.rfind("COM2: ", 0), 0u) << error;

  map(5, "/dev/no-such-serial-line");
  EXPECT_EQ(app::port_status(f.app(), 5), 0x80);
  EXPECT_EQ(app::CHKPRN(f.app(), 5), false);
}

TEST_F(Ports, AnUnassignedPortRefusesTheJobWithItsVariable) {
  AppFixture f;
  select(f, 5);
  std::string error;
  EXPECT_FALSE(app::print_job(f.app(), "T", "X", error));
  EXPECT_EQ(error, "COM2: NO PRINTER IS ASSIGNED (SET WEDDING_COM2)");
}

// --- the screens ---------------------------------------------------------------

const char* const kNotReady[] = {
    "THE PRINTER IS NOT SELECTED, OR IS OUT OF PAPER! PLEASE VERIFY",
    "THAT THE PRINTER IS SELECTED, AND IS LOADED WITH PAPER. PRESS",
    "ANY KEY TO CONTINUE.",
};

void expect_not_ready_box(AppFixture& f) {
  EXPECT_EQ(f.row(10, 8, 1), "\xC9");
  EXPECT_EQ(f.row(14, 73, 1), "\xBC");
  for (int i = 0; i < 3; ++i) {
    std::string line = kNotReady[i];
    EXPECT_EQ(f.row(11 + i, 10, static_cast<int>(line.size())), line);
    EXPECT_EQ(f.shown().at(11 + i, 10).attr, 0x1E);  // STAND_OUT: yellow on blue
  }
  EXPECT_FALSE(f.shown().cursor_visible());
}

TEST_F(Ports, CheckPrnSaysNotReadyWaitsForAKeyAndLeavesTheBox) {
  AppFixture f;
  select(f, 1);
  f.app().scr().show_cursor(true);
  bool seen = false;
  f.be.then([&] {
    seen = true;
    expect_not_ready_box(f);
  });
  f.be.keys("x");
  EXPECT_FALSE(app::CHECK_PRN(f.app()));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.now(11, 10, 20), "THE PRINTER IS NOT S");  // left for the caller to clear
  EXPECT_EQ(f.app().scr().colors().text, f.app().g.COLOR_COMP);
}

TEST_F(Ports, CheckPrnOnAReadyPortAnswersAtOnceWithTheCursorShown) {
  map(1, "file:out.prn");
  AppFixture f;
  select(f, 1);
  f.app().scr().show_cursor(false);
  EXPECT_TRUE(app::CHECK_PRN(f.app()));  // no key scripted: it must not wait
  EXPECT_TRUE(f.app().scr().cursor_visible());
  EXPECT_EQ(f.app().scr().colors().text, f.app().g.COLOR_COMP);
}

// What the port selection screen shows, checked while its menu waits.
void expect_port_screen(AppFixture& f, int highlighted) {
  EXPECT_EQ(f.row(0, 0, 1), "\xC9");
  EXPECT_EQ(f.row(20, 79, 1), "\xBC");
  EXPECT_EQ(f.row(3, 27, 1), "\xC9");
  EXPECT_EQ(f.row(5, 53, 1), "\xBC");
  EXPECT_EQ(f.row(4, 29, 23), "PRINTER PORT SELECTIONS");
  EXPECT_EQ(f.shown().at(4, 29).attr, 0x1B);  // HELP_TEXT: bright cyan on blue
  EXPECT_EQ(f.row(17, 1, 1), "\xDA");
  EXPECT_EQ(f.row(19, 78, 1), "\xD9");
  EXPECT_EQ(f.row(18, 5, 70), "USE THE \x18\x19 KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION");
  EXPECT_EQ(f.shown().at(18, 5).attr, 0x1F);  // COLOR_COMP
  EXPECT_EQ(f.row(24, 26, 23), "SELECTED PRINTER PORT: ");
  const char* prompts[] = {"1.- LPT1 I/O PORT", "2.- LPT2 I/O PORT", "3.- LPT3 I/O PORT", "4.- COM1 I/O PORT",
                           "5.- COM2 I/O PORT"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.row(8 + i, 31, 17), prompts[i]);
    EXPECT_EQ(f.shown().at(8 + i, 31).attr, i + 1 == highlighted ? 0x70 : 0x1F) << i + 1;
  }
}

TEST_F(Ports, PortScreenChoosesCom2AndSavesPsetup) {
  AppFixture f;
  auto& set = f.app().sys.set();
  set.message_row = 22;  // as from the main menu
  set.message_center = true;
  // The pull-down's jumps end with its menu: the port screen has none.
  f.be.then([&] {
    expect_port_screen(f, 1);
    EXPECT_EQ(f.row(24, 49, 4), "LPT1");
    EXPECT_EQ(f.row(22, 19, 40), "SELECTS LPT1 PARRALLEL PORT FOR PRINTING");
    EXPECT_FALSE(f.app().con().is_bound(wp::key::Left));
    EXPECT_FALSE(f.app().con().is_bound(wp::key::Right));
  });
  f.be.key(wp::key::Down).key(wp::key::Down).key(wp::key::Down);
  f.be.then([&] {
    EXPECT_EQ(f.row(22, 19, 40), " SELECTS COM1 SERIAL PORT FOR PRINTING  ");
    EXPECT_EQ(f.shown().at(11, 31).attr, 0x70);
  });
  f.be.keys("5");
  app::PRN_PORT(f.app());
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.app().g.PRINTER_PO, 5);
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_PO")->num, 5);
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_TY")->num, 2);
  EXPECT_EQ(wp::mem::read(f.dir.file("PSETUP.MEM")).size(), 2u);
  // The port line follows on its next drawing, and with it the channel.
  app::CHECK_PSEL(f.app());
  EXPECT_EQ(f.now(24, 26, 27), "SELECTED PRINTER PORT: COM2");
  EXPECT_EQ(f.app().sys.set().printer_device, "COM2");
}

TEST_F(Ports, PortScreenEscKeepsThePortAndStillRewritesPsetup) {
  AppFixture f;
  f.app().g.PRINTER_PO = 3;
  f.app().g.PRINTER_TY = app::Globals::HPLASER;
  fs::remove(f.dir.file("PSETUP.MEM"));
  f.be.then([&] {
    expect_port_screen(f, 3);  // starts on the current port
    EXPECT_EQ(f.row(24, 49, 4), "LPT3");
  });
  f.be.key(wp::key::Down).key(wp::key::Esc);
  app::PRN_PORT(f.app());
  EXPECT_EQ(f.app().g.PRINTER_PO, 3);
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_PO")->num, 3);
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_TY")->num, 1);
}

// A port code that is no port: nothing is ready (even with a printer
// behind every port), the port line names none, and the port screen starts
// on its first prompt.  (Such a code in PSETUP.MEM is damage: the start-up
// alert names it, and Default takes the defaults.)
TEST_F(Ports, ABadPortCodeSelectsNoPort) {
  struct Case {
    const char* what;
    wp::Value code;
  };
  const Case cases[] = {
      {"too high", wp::Value::N(9)},
      {"zero", wp::Value::N(0)},
      {"not whole", wp::Value::N(2.5)},
      {"text", wp::Value::C("4")},
      {"logical", wp::Value::L(true)},
  };
  for (int port = 1; port <= 5; ++port) map(port, "file:port" + std::to_string(port) + ".prn");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppFixture f(false);
    wp::mem::write(f.dir.file("PSETUP.MEM"), {{"PRINTER_TY", wp::Value::N(2)}, {"PRINTER_PO", c.code}});
    f.be.then([&] {
      const std::string screen = f.be.dump();
      EXPECT_NE(screen.find("PSETUP.MEM"), std::string::npos) << screen;
      EXPECT_NE(screen.find("PRINTER_PO"), std::string::npos) << screen;
    });
    f.be.keys("D");
    app::prepare_run(f.app());
    EXPECT_EQ(f.app().g.PRINTER_PO, 1);
    f.app().g.assign("PRINTER_PO", c.code);
    EXPECT_EQ(app::port_code(f.app()), 0);
    app::CHECK_PSEL(f.app());
    EXPECT_EQ(f.now(24, 49, 4), "    ");
    f.be.keys(" ");
    EXPECT_FALSE(app::CHECK_PRN(f.app()));
    EXPECT_TRUE(f.be.script_empty());
    f.be.then([&] { expect_port_screen(f, 1); });
    f.be.key(wp::key::Enter);
    app::PRN_PORT(f.app());
    EXPECT_EQ(f.app().g.PRINTER_PO, 1);
    EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_PO")->num, 1);
  }
}

TEST_F(Ports, PrintOptionsScreenRunsThePortScreenAndLeavesOnlyByChoiceOne) {
  AppFixture f;
  auto& set = f.app().sys.set();
  set.message_row = 20;  // as from the report screens
  set.message_center = true;
  auto expect_options = [&] {
    EXPECT_EQ(f.row(0, 0, 1), "\xC9");
    EXPECT_EQ(f.row(3, 32, 1), "\xC9");
    EXPECT_EQ(f.row(5, 50, 1), "\xBC");
    EXPECT_EQ(f.row(4, 35, 13), "PRINT OPTIONS");
    EXPECT_EQ(f.shown().at(4, 35).attr, 0x1B);
    EXPECT_EQ(f.row(18, 5, 70), "USE THE \x18\x19 KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION");
    EXPECT_EQ(f.row(8, 29, 27), "1.- RETURN TO PREVIOUS MENU");
    EXPECT_EQ(f.row(10, 29, 27), "2.- SELECT PRINTER PORT    ");
    EXPECT_EQ(f.shown().at(8, 29).attr, 0x70);  // always starts on prompt 1
    EXPECT_EQ(f.row(20, 22, 35), "RETURN CONTROL TO THE PREVIOUS MENU");
    EXPECT_EQ(f.row(24, 26, 23), "SELECTED PRINTER PORT: ");
  };
  f.be.then(expect_options);
  f.be.keys("2");
  f.be.then([&] {
    expect_port_screen(f, 1);
    EXPECT_EQ(f.row(20, 19, 40), "SELECTS LPT1 PARRALLEL PORT FOR PRINTING");
  });
  f.be.keys("4");
  f.be.then([&] {
    expect_options();
    EXPECT_EQ(f.row(24, 49, 4), "COM1");
  });
  f.be.key(wp::key::Esc);  // Esc only shows the screen again
  f.be.then(expect_options);
  f.be.key(wp::key::Down);
  f.be.then([&] { EXPECT_EQ(f.row(20, 20, 39), "SELECT THE PRINTER PORT YOU WISH TO USE"); });
  f.be.keys("1");
  fs::remove(f.dir.file("PSETUP.MEM"));
  app::SET_PRINT(f.app());
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.now(8, 0, 80), std::string(80, ' '));  // cleared on leaving
  EXPECT_EQ(f.app().g.PRINTER_PO, 4);
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_PO")->num, 4);
}

TEST_F(Ports, PrinterSetupMenuEntryRunsThePortScreen) {
  AppFixture f;
  // PRINTER SETUP, "1.PRINTER PORT", COM2, back on the main screen.
  f.be.keys("P1");
  f.be.then([&] { EXPECT_EQ(f.row(4, 29, 23), "PRINTER PORT SELECTIONS"); });
  f.be.keys("5");
  f.be.then([&] { EXPECT_EQ(f.row(24, 26, 27), "SELECTED PRINTER PORT: COM2"); });
  f.be.key(wp::key::Esc);  // on the bar: quit
  app::PULLDOWN(f.app(), app::menu_tree(f.app()));
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(mem_value(f.dir.file("PSETUP.MEM"), "PRINTER_PO")->num, 5);
}

}  // namespace
