// The printer channel against a real print spooler: a private CUPS
// scheduler started by the test in its own temporary directory, listening
// on a unix-domain socket there, with queues whose backend captures every
// job into a file.  Every wait on it is bounded; it is stopped at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app_fixture.h"
#include "data/fields.h"
#include "env_guard.h"
#include "labels/envelopes.h"
#include "labels/labels.h"
#include "platform/files.h"
#include "platform/text.h"
#include "print/ports.h"
#include "print/printer.h"
#include "print/report_defs.h"
#include "print/reports.h"
#include "term/keys.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
using fixture::EnvGuard;
using fixture::TempDir;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put_file(const std::string& path, const std::string& text, fs::perms mode = fs::perms::owner_read |
                                                                              fs::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, mode);
}

// Wait until `done` holds or `seconds` pass; true when it held.
template <class F>
bool wait_until(F done, double seconds) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

bool socket_answers(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// The queues of the private spooler: name, state lines of printers.conf.
struct QueueDef {
  const char* name;
  const char* state;
};
const QueueDef kQueues[] = {
    {"ready", "State Idle\nAccepting Yes\n"},
    {"lab", "State Idle\nAccepting Yes\n"},
    {"stopped", "State Stopped\nAccepting Yes\n"},
    {"rejecting", "State Idle\nAccepting No\n"},
    {"nopaper", "State Idle\nAccepting Yes\nReason media-empty-error\n"},
    {"offline", "State Idle\nAccepting Yes\nReason offline-report\n"},
};

class PrivateSpooler {
 public:
  PrivateSpooler() { start(); }
  ~PrivateSpooler() { stop(); }

  bool running() const { return pid_ > 0; }
  const std::string& why_not() const { return why_not_; }
  std::string socket() const { return dir_.file("cups.sock"); }
  // What the queue's backend captured, and the job ids it was called for.
  std::string captured(const std::string& queue) const { return slurp(dir_.file(queue + ".out")); }
  std::vector<std::string> jobs(const std::string& queue) const {
    std::vector<std::string> out;
    std::istringstream in(slurp(dir_.file(queue + ".out.jobs")));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::string log() const { return slurp(dir_.file("log/error_log")); }
  // Each job's id, title and options, as the backend was called with them.
  struct JobMeta {
    std::string id, title, options;
  };
  std::vector<JobMeta> meta(const std::string& queue) const {
    std::vector<JobMeta> out;
    std::istringstream in(slurp(dir_.file(queue + ".out.meta")));
    for (std::string line; std::getline(in, line);) {
      JobMeta m;
      size_t a = line.find('\t'), b = line.find('\t', a + 1);
      m.id = line.substr(0, a);
      m.title = line.substr(a + 1, b - a - 1);
      m.options = line.substr(b + 1);
      out.push_back(m);
    }
    return out;
  }

 private:
  void start() {
    const char* cupsd = "/usr/sbin/cupsd";
    if (::access(cupsd, X_OK) != 0) {
      why_not_ = "the CUPS scheduler (cupsd, package cups-daemon) is not installed";
      return;
    }
    try {
      write_configuration();
    } catch (const std::exception& e) {
      why_not_ = std::string("cannot lay out the scheduler's files: ") + e.what();
      return;
    }
    launch(cupsd);
  }

  void write_configuration() {
    const std::string d = dir_.path();
    for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "log", "bin", "bin/backend"})
      fs::create_directories(d + "/" + sub);
    // The system's filters and helpers, with a backend folder of our own.
    for (const auto& e : fs::directory_iterator("/usr/lib/cups"))
      if (e.path().filename() != "backend") fs::create_directory_symlink(e.path(), d + "/bin/" + e.path().filename().string());
    // With no arguments a backend names its device class; with the job's
    // arguments it appends the job (its file, argument 6, or standard
    // input) to the path of its device URI, then notes the job's id, title
    // and options (arguments 1, 3 and 5), then the id alone.  Mode
    // 0700 makes the scheduler run it as the owner (root when the tests
    // run as root) rather than as the lp user, so it can write here.
    put_file(d + "/bin/backend/capture",
             "#!/bin/sh\n"
             "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Job capture\"'; exit 0; fi\n"
             "out=${DEVICE_URI#capture:}\n"
             "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\" || exit 1; else cat >> \"$out\" || exit 1; fi\n"
             "printf '%s\\t%s\\t%s\\n' \"$1\" \"$3\" \"$5\" >> \"$out.meta\"\n"
             "echo \"$1\" >> \"$out.jobs\"\n",
             fs::perms::owner_all);
    put_file(d + "/conf/cupsd.conf",
             "Listen " + d + "/cups.sock\n"
             "WebInterface No\nBrowsing No\nLogLevel info\n"
             "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
             "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n");
    put_file(d + "/conf/cups-files.conf",
             "ServerRoot " + d + "/conf\nRequestRoot " + d + "/spool\nCacheDir " + d + "/cache\nStateDir " + d +
                 "/state\nTempDir " + d + "/tmp\nServerBin " + d + "/bin\nErrorLog " + d +
                 "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d + "/log/page_log\n");
    std::string printers;
    for (const auto& q : kQueues) {
      bool first = &q == &kQueues[0];
      printers += std::string(first ? "<DefaultPrinter " : "<Printer ") + q.name + ">\n";
      printers += "DeviceURI capture:" + d + "/" + q.name + ".out\n";
      printers += q.state;
      printers += first ? "</DefaultPrinter>\n" : "</Printer>\n";
    }
    put_file(d + "/conf/printers.conf", printers);
  }

  void launch(const char* cupsd) {
    const std::string d = dir_.path();
    pid_t pid = ::fork();
    if (pid < 0) {
      why_not_ = "fork failed";
      return;
    }
    if (pid == 0) {
      // The scheduler ends with the test, however the test ends.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      std::string out = d + "/log/cupsd.out";
      FILE* f = std::freopen(out.c_str(), "w", stdout);
      if (f) ::dup2(::fileno(stdout), 2);
      std::string conf = d + "/conf/cupsd.conf", files = d + "/conf/cups-files.conf";
      ::execl(cupsd, cupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pid_ = pid;
    bool up = wait_until(
        [&] {
          int status = 0;
          if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
          }
          return socket_answers(socket());
        },
        20);
    if (pid_ < 0 || !up) {
      why_not_ = "cupsd did not start: " + slurp(d + "/log/cupsd.out") + log();
      stop();
    }
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool gone = wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 10);
    if (!gone) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

  TempDir dir_;
  pid_t pid_ = -1;
  std::string why_not_;
};

class Spooler : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { spooler_ = new PrivateSpooler; }
  static void TearDownTestSuite() {
    delete spooler_;
    spooler_ = nullptr;
  }
  void SetUp() override {
    if (!spooler_->running()) GTEST_SKIP() << spooler_->why_not();
    env_.set("CUPS_SERVER", spooler_->socket().c_str());
    // A default queue named in the environment would stand in for the
    // spooler's own.
    env_.set("LPDEST", nullptr);
    env_.set("PRINTER", nullptr);
    for (const auto& q : kQueues) start_[q.name] = {spooler_->jobs(q.name).size(), spooler_->captured(q.name).size()};
    for (int port = 1; port <= 5; ++port) env_.set(app::port_variable(port), nullptr);
  }
  void map(int port, const char* value) { env_.set(app::port_variable(port), value); }
  // Select a port as the setup screen would and draw the port line, which
  // directs the printer channel to it.
  void select(AppFixture& f, int port) {
    f.app().g.PRINTER_PO = port;
    app::CHECK_PSEL(f.app());
  }
  // The tests of one run share the scheduler: what a queue holds from
  // before this test is left out.
  size_t jobs_since_start(const std::string& queue) { return spooler_->jobs(queue).size() - start_[queue].first; }
  // The bytes a queue captured in this test, once `jobs` jobs have come.
  std::string wait_for_jobs(const std::string& queue, size_t jobs) {
    bool came = wait_until([&] { return jobs_since_start(queue) >= jobs; }, 30);
    EXPECT_TRUE(came) << "no job reached queue " << queue << "\n" << spooler_->log();
    return spooler_->captured(queue).substr(start_[queue].second);
  }

  static PrivateSpooler* spooler_;
  EnvGuard env_;
  std::map<std::string, std::pair<size_t, size_t>> start_;  // jobs, bytes
};
PrivateSpooler* Spooler::spooler_ = nullptr;

const char* const kNotReady[] = {
    "THE PRINTER IS NOT SELECTED, OR IS OUT OF PAPER! PLEASE VERIFY",
    "THAT THE PRINTER IS SELECTED, AND IS LOADED WITH PAPER. PRESS",
    "ANY KEY TO CONTINUE.",
};

TEST_F(Spooler, DefaultQueueIsReadyAndATextArrivesWholeAsOneJob) {
  AppFixture f;
  select(f, 1);  // LPT1, unset: the spooler's default queue
  EXPECT_TRUE(app::CHECK_PRN(f.app()));
  EXPECT_EQ(app::port_status(f.app(), 1), 0x90);

  // A report page: lines, a form feed, a name with a letter of code page
  // 437 above 127 (0x82, e acute), which plain text carries as UTF-8.
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "GUEST " + std::to_string(i) + " REN\x82" + " SMITH\r\n";
  text += "\f";
  std::string error;
  ASSERT_TRUE(app::print_job(f.app(), "AGUESTS", text, error)) << error;
  std::string expected;
  for (int i = 1; i <= 200; ++i) expected += "GUEST " + std::to_string(i) + " REN\xC3\xA9" + " SMITH\r\n";
  expected += "\f";
  EXPECT_EQ(wait_for_jobs("ready", 1), expected);
  EXPECT_EQ(jobs_since_start("ready"), 1u);
}

TEST_F(Spooler, NamedQueueWithTheLaserTypeTakesTheBytesRaw) {
  map(2, "lab");
  AppFixture f;
  f.app().g.PRINTER_TY = app::Globals::HPLASER;
  select(f, 2);
  EXPECT_TRUE(app::CHECK_PRN(f.app()));
  std::string text = "\x1B" "E\x1B&l1O\xC9\xCD\xBB LASER PAGE\r\n\f";
  std::string error;
  ASSERT_TRUE(app::print_job(f.app(), "WCOSTS", text, error)) << error;
  EXPECT_EQ(wait_for_jobs("lab", 1), text);
  // A second job is a second job, after the first.
  ASSERT_TRUE(app::print_job(f.app(), "WCOSTS", "TWO\r\n", error)) << error;
  EXPECT_EQ(wait_for_jobs("lab", 2), text + "TWO\r\n");
}

TEST_F(Spooler, LpdestNamesTheDefaultQueueAsForTheSpoolersOwnCommands) {
  env_.set("LPDEST", "stopped");
  AppFixture f;
  select(f, 1);
  EXPECT_EQ(app::port_status(f.app(), 1), 0x80);
  env_.set("LPDEST", "lab");
  EXPECT_EQ(app::port_status(f.app(), 1), 0x90);
  std::string error;
  ASSERT_TRUE(app::print_job(f.app(), "DATES", "TO LAB\r\n", error)) << error;
  EXPECT_EQ(wait_for_jobs("lab", 1), "TO LAB\r\n");
}

// The queue a job went to, as the closing line names it: the default
// queue by the spooler's name for it, a named queue as configured, and
// nothing for a port that is not a queue.
TEST_F(Spooler, ThePrinterQueueOfThePortByName) {
  AppFixture f;
  select(f, 1);
  EXPECT_EQ(app::printer_queue(f.app()), "ready");
  env_.set("LPDEST", "lab");
  EXPECT_EQ(app::printer_queue(f.app()), "lab");
  map(2, "queue:stopped");
  select(f, 2);
  EXPECT_EQ(app::printer_queue(f.app()), "stopped");
  map(3, ("file:" + f.dir.file("out.txt")).c_str());
  select(f, 3);
  EXPECT_EQ(app::printer_queue(f.app()), "");
}

struct NotReadyCase {
  const char* destination;  // nullptr: unassigned
  uint8_t parallel_status;
};

TEST_F(Spooler, QueuesThatCannotPrintGiveTheNotReadyMessage) {
  const NotReadyCase cases[] = {
      {"stopped", 0x80}, {"rejecting", 0x10}, {"nopaper", 0xB0}, {"offline", 0x80}, {"no-such-queue", 0x08}, {"none", 0x30},
  };
  for (const auto& c : cases) {
    for (int port : {app::Globals::PLPT2, app::Globals::PCOM1}) {
      SCOPED_TRACE(std::string(c.destination) + " on port " + std::to_string(port));
      map(port, c.destination);
      AppFixture f;
      select(f, port);
      if (port == app::Globals::PLPT2) {
        EXPECT_EQ(app::port_status(f.app(), port), c.parallel_status);
      }
      EXPECT_EQ(app::CHKPRN(f.app(), port), false);
      bool seen = false;
      f.be.then([&] {
        seen = true;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f.row(11 + i, 10, static_cast<int>(std::strlen(kNotReady[i]))), kNotReady[i]);
      });
      f.be.keys(" ");
      EXPECT_FALSE(app::CHECK_PRN(f.app()));
      EXPECT_TRUE(seen);
      EXPECT_TRUE(f.be.script_empty());
    }
  }
}

TEST_F(Spooler, ARejectingQueueRefusesTheJobAndSaysWhy) {
  map(3, "rejecting");
  AppFixture f;
  select(f, 3);
  std::string error;
  EXPECT_FALSE(app::print_job(f.app(), "DATES", "X\r\n", error));
  EXPECT_NE(error.find("LPT3: THE PRINT SPOOLER REFUSED THE JOB"), std::string::npos) << error;
  error.clear();
  map(3, "no-such-queue");
  EXPECT_FALSE(app::print_job(f.app(), "DATES", "X\r\n", error));
  EXPECT_EQ(error, "LPT3: NO PRINT QUEUE no-such-queue");  // the name as configured
}

// A spooler that takes the connection and never answers, and one that is
// not there at all: every question ends within the printer time-out.
TEST_F(Spooler, ASpoolerThatDoesNotAnswerNeverHangsTheProgram) {
  TempDir dir;
  std::string path = dir.file("mute.sock");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 8), 0);  // connections wait in the backlog, unanswered

  for (std::string server : {path, dir.file("nobody.sock")}) {
    SCOPED_TRACE(server);
    env_.set("CUPS_SERVER", server.c_str());
    AppFixture f;
    f.app().sys.set().printer_timeout = 0.5;
    select(f, 1);
    auto start = Clock::now();
    EXPECT_EQ(app::port_status(f.app(), 1), 0x09);  // time-out, I/O error
    std::string error;
    EXPECT_FALSE(app::print_job(f.app(), "GUESTS", "X\r\n", error));
    EXPECT_NE(error.find("THE PRINT SPOOLER DOES NOT ANSWER"), std::string::npos) << error;
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 8.0);
  }
  ::close(fd);
}


// The options a job reached the backend with, one word each.
std::vector<std::string> words(const std::string& options) {
  std::vector<std::string> out;
  std::istringstream in(options);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool has_word(const std::vector<std::string>& ws, const std::string& w) {
  return std::find(ws.begin(), ws.end(), w) != ws.end();
}

// The job number the closing line on the screen names after "AS JOB ", or
// "" when no such line shows.
std::string job_number_shown(AppFixture& f, const std::string& queue) {
  const std::string lead = "SENT TO THE PRINT QUEUE " + queue + " AS JOB ";
  for (int r = 0; r < wp::kRows; ++r) {
    std::string row = wp::trim_right(f.row(r));
    if (row.rfind(lead, 0) == 0) return row.substr(lead.size());
  }
  return "";
}

void ship_forms(AppFixture& f) {
  for (const auto& form : app::shipped_forms())
    wp::fs::copy_atomic(std::string(WEDDING_SOURCE_DIR) + "/share/wedding/" + form.name + ".frm",
                        f.dir.file(form.name + ".frm"));
  for (const auto& sheet : app::label_sheets())
    wp::fs::copy_atomic(std::string(WEDDING_SOURCE_DIR) + "/share/wedding/" + sheet.file, f.dir.file(sheet.file));
}

void address(AppFixture& f, const std::string& last, const std::string& formal, const std::string& street,
             const std::string& city) {
  f.add_guest(last, formal);
  auto& t = *f.app().db().table(1);
  t.put(fld::G_STREET, wp::Value::C(street));
  t.put(fld::G_CITY, wp::Value::C(city));
  t.put(fld::G_STATE, wp::Value::C("MA"));
  t.put(fld::G_ZIP, wp::Value::C("02101"));
  t.flush();
}

// A report to a queue that lays out text: the job is named as the report
// is, carries the port's page margins (the default, or what the port's
// margins variable says), and the screen names the queue and the number
// the spooler gave the job.
TEST_F(Spooler, AReportJobCarriesTheMarginsAndTitleAndTheScreenNamesItsNumber) {
  struct Case {
    const char* margins;  // WEDDING_LPT2_MARGINS (nullptr: unset)
    const char* left;
    const char* right;
    const char* top;
    const char* bottom;
  };
  const Case cases[] = {
      {nullptr, "18", "0", "18", "18"},
      {"10mm", "28", "28", "28", "28"},
      {"36, 18 0.5in 1in", "36", "18", "36", "72"},
      {"wide", "18", "0", "18", "18"},  // not a length: the default
  };
  size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.margins ? c.margins : "unset");
    map(2, "lab");
    env_.set("WEDDING_LPT2_MARGINS", c.margins);
    AppFixture f;
    ship_forms(f);
    f.add_guest("ROUX", "J\x82r\x93me Roux");
    select(f, 2);
    std::string shown;
    f.be.keys("11").pause(0.2).then([&] { shown = job_number_shown(f, "lab"); }).key(wp::key::Enter);
    app::REPORT(f.app(), app::ReportEntry::Guests);
    EXPECT_TRUE(f.be.script_empty());
    std::string text = wait_for_jobs("lab", seen + 1);
    ++seen;
    EXPECT_NE(text.find("J\xC3\xA9r\xC3\xB4me Roux"), std::string::npos);
    auto meta = spooler_->meta("lab");
    ASSERT_FALSE(meta.empty());
    const auto& job = meta.back();
    EXPECT_EQ(job.title, "List of all wedding guests");
    EXPECT_EQ(shown, job.id) << f.be.dump();
    auto ws = words(job.options);
    EXPECT_TRUE(has_word(ws, std::string("page-left=") + c.left)) << job.options;
    EXPECT_TRUE(has_word(ws, std::string("page-right=") + c.right)) << job.options;
    EXPECT_TRUE(has_word(ws, std::string("page-top=") + c.top)) << job.options;
    EXPECT_TRUE(has_word(ws, std::string("page-bottom=") + c.bottom)) << job.options;
  }
}

// A laser-type job is raw: the spooler lays nothing out, so it gets no
// margins.
TEST_F(Spooler, ALaserReportJobGoesWithoutMargins) {
  map(2, "lab");
  AppFixture f;
  ship_forms(f);
  f.app().g.PRINTER_TY = app::Globals::HPLASER;
  f.add_guest("A", "MR A");
  select(f, 2);
  f.be.keys("11").pause(0.2).key(wp::key::Enter);
  app::REPORT(f.app(), app::ReportEntry::Guests);
  wait_for_jobs("lab", 1);
  auto ws = words(spooler_->meta("lab").back().options);
  for (const auto& w : ws) EXPECT_NE(w.rfind("page-", 0), 0u) << w;
}

// A queue that does not take jobs: the job is refused and the screen says
// so with the spooler's reason; nothing reaches the queue.
TEST_F(Spooler, ARefusedJobIsSaid) {
  map(3, "rejecting");
  AppFixture f;
  ship_forms(f);
  f.add_guest("A", "MR A");
  select(f, 3);
  bool said = false;
  f.be.keys("11").pause(0.2).key('x');  // the not-ready warning: the report goes all the same
  f.be.pause(0.2).then([&] {
    said = f.row(11).find("THE PRINTER DID NOT TAKE THE REPORT.") != std::string::npos &&
           f.row(12).find("LPT3: THE PRINT SPOOLER REFUSED THE JOB") != std::string::npos;
  }).key('x');
  app::REPORT(f.app(), app::ReportEntry::Guests);
  EXPECT_TRUE(said) << f.be.dump();
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(jobs_since_start("rejecting"), 0u);
}

// Outside envelopes to a queue: one job on the envelope's media, long
// side across, the text on the envelope's own grid (no margins); a
// 40-character name stays on one line within the envelope's 65 columns,
// and the return address of RETURN.TXT sits at the top left.
TEST_F(Spooler, AnEnvelopeJobIsLandscapeOnItsMediaAndALongNameStaysOnOneLine) {
  map(2, "lab");
  AppFixture f;
  const std::string name = "Mr and Mrs Bartholomew Featherstonehaugh";
  ASSERT_EQ(name.size(), 40u);
  address(f, "Featherstonehaugh", name, "1 Long Road", "Framingham Center");
  f.app().db().close_all();
  wp::fs::write_atomic(f.dir.file("RETURN.TXT"), "Ann & Ren\xC3\xA9 Smith\n12 Oak St\nBoston, MA 02101\n\n");
  select(f, 2);
  std::string shown;
  f.be.keys("1").pause(0.2).then([&] { shown = job_number_shown(f, "lab"); }).key(wp::key::Enter);
  app::INVITES(f.app(), app::InviteEntry::FormalNames);
  EXPECT_TRUE(f.be.script_empty());
  std::string text = wait_for_jobs("lab", 1);
  const auto job = spooler_->meta("lab").back();
  EXPECT_EQ(job.title, "Formal name envelopes");
  EXPECT_EQ(shown, job.id);
  auto ws = words(job.options);
  for (const char* w : {"media=Custom.5x6.5in", "orientation-requested=4", "page-left=0", "page-right=0", "page-top=0",
                        "page-bottom=0"})
    EXPECT_TRUE(has_word(ws, w)) << w << " not in " << job.options;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  ASSERT_GE(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "   Ann & Ren\xC3\xA9 Smith");
  EXPECT_EQ(lines[2], "   12 Oak St");
  EXPECT_EQ(lines[3], "   Boston, MA 02101");
  auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(name) != std::string::npos; });
  ASSERT_NE(at, lines.end()) << text;
  EXPECT_EQ(wp::trim_left(*at), name);
  EXPECT_LE(at->size(), 62u);  // the name ends 3 columns before the edge of 65
  ++at;
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(wp::trim_left(*at), "1 Long Road");
  ++at;
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(wp::trim_left(*at), "Framingham Center, MA 02101");
  EXPECT_LE(at->size(), 62u);
}

// The label sheet's offset moves the whole sheet: on a queue that lays
// out text by the job's page margins (exact to the point, the text as
// it is), on a raw one by blanks and lines in the text.  The one-label
// test prints the first name alone.
// On US letter (the locale's paper) half an inch right fits the sheets.
TEST_F(Spooler, TheSheetOffsetMovesTheLabelsAndATestPrintsOneRow) {
  struct Case {
    const char* what;
    int type;
    const char* keys;  // sheet menu choice, then the printer
    const char* title;
  };
  const Case cases[] = {
      {"standard, all labels", app::Globals::STANDARD, "11", "Guest labels"},
      {"standard, test label", app::Globals::STANDARD, "31", "Guest labels, test row"},
      {"standard, test row three across", app::Globals::STANDARD, "41", "Guest labels, test row"},
      {"laser, all labels", app::Globals::HPLASER, "11", "Guest labels"},
  };
  EnvGuard paper;
  paper.set("LC_ALL", "en_US.UTF-8");
  size_t seen = 0, before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    map(2, "lab");
    AppFixture f;
    ship_forms(f);
    f.app().g.PRINTER_TY = c.type;
    address(f, "Adams", "Mr Adams", "1 Elm St", "Salem");
    address(f, "Brown", "Ms Brown", "2 Oak St", "Dover");
    f.app().db().close_all();
    app::save_sheet_offset(f.app(), {5, 3});
    select(f, 2);
    f.be.keys(c.keys).pause(0.2).key(wp::key::Enter);
    app::LABELS(f.app(), app::LabelEntry::AllGuests);
    EXPECT_TRUE(f.be.script_empty());
    std::string all = wait_for_jobs("lab", seen + 1);
    ++seen;
    std::string text = all.substr(before);  // this case's job
    before = all.size();
    const auto job = spooler_->meta("lab").back();
    EXPECT_EQ(job.title, c.title);
    auto ws = words(job.options);
    const bool test = std::string(c.keys) == "31";
    EXPECT_NE(text.find("Mr Adams"), std::string::npos);
    EXPECT_EQ(text.find("Ms Brown") == std::string::npos, test) << text;
    if (std::string(c.keys) == "41") {
      // The first row, side by side: the column pitch shows.
      EXPECT_EQ(text.rfind("Mr Adams                   Ms Brown\r\n", 0), 0u) << text;
    } else if (c.type == app::Globals::STANDARD) {
      // Half an inch right and three tenths down, in points; 10 to the
      // inch across, 6 down.
      for (const char* w : {"page-left=36", "page-top=22", "page-right=0", "page-bottom=0", "cpi=10", "lpi=6"})
        EXPECT_TRUE(has_word(ws, w)) << w << " not in " << job.options;
      EXPECT_EQ(text.rfind("Mr Adams\r\n1 Elm St\r\n", 0), 0u) << text;
    } else {
      for (const auto& w : ws) EXPECT_NE(w.rfind("page-", 0), 0u) << w;
      // Five blanks, and the two lines nearest three tenths of an inch.
      EXPECT_NE(text.find("\r\n\r\n     Mr Adams\r\n     1 Elm St\r\n"), std::string::npos) << text;
    }
  }
}

}  // namespace
