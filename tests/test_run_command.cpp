// Running external commands: lookup in the data directory only (never PATH),
// the terminal handed over and back, exit codes, and the shell-like report
// when a command cannot be run.  Also the shipped logo command.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sys/run_command.h"
#include "term/headless.h"

namespace {

namespace fsys = std::filesystem;

// Records the hand-over of the terminal.
class SpyBackend : public wp::HeadlessBackend {
 public:
  std::vector<std::string> log;
  void suspend() override { log.push_back("suspend"); }
  void resume(wp::Screen& s) override {
    log.push_back("resume");
    HeadlessBackend::resume(s);
  }
};

class RunCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fsys::temp_directory_path() / ("run_command_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fsys::remove_all(root_);
    data_ = root_ / "data";
    bin_ = root_ / "bin";
    fsys::create_directories(data_);
    fsys::create_directories(bin_);
    const char* p = std::getenv("PATH");
    old_path_ = p ? p : "";
    ::setenv("PATH", (bin_.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fsys::remove_all(root_);
  }
  void script(const fsys::path& path, const std::string& body, bool executable = true) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
  }
  int run(const std::string& name) { return wp::run_command(backend_, screen_, name, data_.string()); }
  std::string marker() {
    std::ifstream in(root_ / "marker");
    std::string s;
    std::getline(in, s);
    return s;
  }

  fsys::path root_, data_, bin_;
  std::string old_path_;
  SpyBackend backend_;
  wp::Screen screen_;
};

TEST_F(RunCommand, DataDirectoryFirstWithNameCaseIgnored) {
  script(data_ / "LOGO", "echo data > '" + (root_ / "marker").string() + "'");
  script(bin_ / "logo", "echo path > '" + (root_ / "marker").string() + "'");
  EXPECT_EQ(run("logo"), 0);
  EXPECT_EQ(marker(), "data");
  EXPECT_EQ(backend_.log, (std::vector<std::string>{"suspend", "resume"}));
}

// Only the data directory's own command runs: never one of that name on
// PATH, nor a path given as the name.
TEST_F(RunCommand, NeverRunsACommandFromOutsideTheDataDirectory) {
  script(bin_ / "logo", "echo path > '" + (root_ / "marker").string() + "'");
  for (bool data_copy : {false, true}) {
    if (data_copy) script(data_ / "logo", "echo data > '" + (root_ / "marker").string() + "'", false);
    screen_.set_cursor(2, 0);
    EXPECT_EQ(run("logo"), wp::kCommandNotRun) << (data_copy ? "data copy not executable" : "no data copy");
    EXPECT_EQ(marker(), "");
    EXPECT_EQ(screen_.text(2, 0, 24), "Bad command or file name");
  }
  EXPECT_EQ(run((bin_ / "logo").string()), wp::kCommandNotRun);
  EXPECT_EQ(marker(), "");
  EXPECT_TRUE(backend_.log.empty());
}

TEST_F(RunCommand, ExitCodesAndSignalsComeBack) {
  script(data_ / "seven", "exit 7");
  script(data_ / "killed", "kill -TERM $$");
  EXPECT_EQ(run("seven"), 7);
  EXPECT_EQ(run("killed"), 128 + SIGTERM);
  EXPECT_EQ(backend_.log.size(), 4u);
}

// The parent ignores Ctrl+C while the child runs; the child must not
// inherit that.
TEST_F(RunCommand, ChildGetsDefaultSignalHandling) {
  script(data_ / "interrupted", "kill -INT $$\nexit 0");
  struct sigaction ign{}, old{};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ign, &old);
  int rc = run("interrupted");
  sigaction(SIGINT, &old, nullptr);
  EXPECT_EQ(rc, 128 + SIGINT);
}

struct BadCase {
  const char* what;
  int cursor_row;
  int report_row;
  int cursor_after;
};

TEST_F(RunCommand, MissingCommandIsReportedOnTheCursorRow) {
  const BadCase cases[] = {
      {"top of a cleared screen", 0, 0, 1},
      {"middle", 7, 7, 8},
      {"last row scrolls the screen", 24, 23, 24},
  };
  for (const auto& c : cases) {
    screen_.clear();
    screen_.write(10, 0, "KEEP", 0x07);
    screen_.set_cursor(c.cursor_row, 12);
    backend_.log.clear();
    EXPECT_EQ(run("no-such-command"), wp::kCommandNotRun) << c.what;
    EXPECT_EQ(screen_.text(c.report_row, 0, 24), "Bad command or file name") << c.what;
    EXPECT_EQ(screen_.cursor_row(), c.cursor_after) << c.what;
    EXPECT_EQ(screen_.cursor_col(), 0) << c.what;
    EXPECT_TRUE(backend_.log.empty()) << c.what << ": terminal handed over for nothing";
  }
  EXPECT_EQ(screen_.text(9, 0, 4), "KEEP") << "the scroll moved the screen up";
}

// A file that is executable but cannot be executed: the terminal comes
// back and the report appears.
TEST_F(RunCommand, ExecFailureIsReportedAfterTheTerminalIsBack) {
  std::ofstream(data_ / "broken") << "\x7f" "ELF not really";
  ::chmod((data_ / "broken").c_str(), 0755);
  screen_.set_cursor(3, 0);
  EXPECT_EQ(run("broken"), wp::kCommandNotRun);
  EXPECT_EQ(backend_.log, (std::vector<std::string>{"suspend", "resume"}));
  EXPECT_EQ(screen_.text(3, 0, 24), "Bad command or file name");
}

// No shell in between: a name with shell syntax is just a missing file.
TEST_F(RunCommand, NoShellInterpretsTheName) {
  std::string evil = "x; touch '" + (root_ / "pwned").string() + "'";
  EXPECT_EQ(run(evil), wp::kCommandNotRun);
  EXPECT_FALSE(fsys::exists(root_ / "pwned"));
}

TEST_F(RunCommand, ShippedLogoIsExecutableInGit) {
  std::string cmd = std::string("git -C '") + WEDDING_SOURCE_DIR + "' ls-files -s share/wedding/logo";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, p);
  ::pclose(p);
  if (n == 0) GTEST_SKIP() << "not a git checkout";
  EXPECT_EQ(std::string(buf).substr(0, 6), "100755");
}

// The logo draws its card on its own screen and ends by itself, also
// without a terminal to read a key from.
TEST_F(RunCommand, ShippedLogoEndsByItself) {
  std::string logo = std::string(WEDDING_SOURCE_DIR) + "/share/wedding/logo";
  ASSERT_EQ(::access(logo.c_str(), X_OK), 0);
  fsys::path out = root_ / "logo.out";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal
    freopen("/dev/null", "r", stdin);
    freopen(out.c_str(), "w", stdout);
    ::execl(logo.c_str(), "logo", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(secs, 2.5);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("W E D D I N G"), std::string::npos);
  EXPECT_EQ(text.find("\x1b[?1049h"), 0u) << "card drawn on the alternate screen";
  EXPECT_NE(text.find("\x1b[?25h\x1b[?1049l"), std::string::npos) << "cursor and screen given back";
}

}  // namespace
