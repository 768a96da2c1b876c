// The command line around the full-screen program: option parsing, the
// dispatcher's --help / --version / unknown words, and the data folder's
// lock that the program and the commands share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "app_fixture.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "platform/errors.h"
#include "platform/folder_lock.h"

namespace {

using wp::fs::FolderLock;

// Both locks are asked for by this one process, so the three refusals hold only if acquire treats
// each FolderLock as a holder of its own. A lock counted per process would grant the second
// request every time.
TEST(FolderLock, ExclusiveKeepsEveryoneOutSharedKeepsWritersOut) {
  fixture::TempDir dir;
  struct Case {
    FolderLock::Mode held, wanted;
    bool granted;
  } cases[] = {
      {FolderLock::Mode::Exclusive, FolderLock::Mode::Exclusive, false},
      {FolderLock::Mode::Exclusive, FolderLock::Mode::Shared, false},
      {FolderLock::Mode::Shared, FolderLock::Mode::Exclusive, false},
      {FolderLock::Mode::Shared, FolderLock::Mode::Shared, true},
  };
  for (const auto& c : cases) {
    // This lock has to outlive the second request below. It is destroyed at the end of each pass,
    // which is what lets the next case start on a free folder.
    auto first = FolderLock::acquire(dir.path(), c.held);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(FolderLock::acquire(dir.path(), c.wanted).has_value(), c.granted);
  }
  // Each lock above went with its object: the folder is free again, and
  // taking the lock made no file.
  EXPECT_TRUE(FolderLock::acquire(dir.path(), FolderLock::Mode::Exclusive).has_value());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FolderLock, MovedLockStaysHeldAndAMissingFolderIsAnError) {
  fixture::TempDir dir;
  auto a = FolderLock::acquire(dir.path(), FolderLock::Mode::Exclusive);
  ASSERT_TRUE(a);
  // The move leaves the optional engaged with an emptied lock inside. Resetting it then destroys
  // that shell, and the refusal that follows shows that its destructor did not release what now
  // belongs to the new object.
  FolderLock moved = std::move(*a);
  a.reset();
  EXPECT_FALSE(FolderLock::acquire(dir.path(), FolderLock::Mode::Shared));
  // A folder in use gives an empty result, but a folder that does not exist throws, so callers can
  // tell the two apart.
  EXPECT_THROW(FolderLock::acquire(dir.file("no-such-folder"), FolderLock::Mode::Shared),
               wp::FileError);
}

TEST(ParseArgs, OptionsFlagsAndPositionals) {
  const std::vector<cli::Option> known = {{"--output", "-o", true}, {"--bom", "", false}};
  auto a = cli::parse_args({"guests", "-o", "g.csv", "--bom"}, known);
  EXPECT_EQ(a.positional, std::vector<std::string>{"guests"});
  EXPECT_EQ(a.get("--output"), "g.csv");
  EXPECT_TRUE(a.has("--bom"));
  EXPECT_FALSE(a.help);

  // The double dash ends the options, so the word after it is kept as a positional although it
  // starts with a dash. The value may also be joined to its option with an equals sign.
  auto b = cli::parse_args({"--output=x.csv", "--", "-odd-name"}, known);
  EXPECT_EQ(b.get("--output"), "x.csv");
  EXPECT_EQ(b.positional, std::vector<std::string>{"-odd-name"});
  EXPECT_TRUE(cli::parse_args({"-h"}, known).help);
  // A lone "-" is a word (standard input or output by convention).
  EXPECT_EQ(cli::parse_args({"-"}, known).positional, std::vector<std::string>{"-"});

  // In order: an unknown long option, an option whose value is missing, a value given to a flag
  // that takes none, and an unknown short option ahead of a valid word.
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--colour"}, {"-o"}, {"--bom=yes"}, {"-x", "guests"}}) {
    EXPECT_THROW(cli::parse_args(bad, known), cli::UsageError) << bad.front();
  }
}

TEST(Dispatch, HelpVersionAndUnknownWords) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out_has;
    const char* err_has;
  } cases[] = {
      {{"--help"}, cli::Done, "usage: wedding", ""},
      {{"-h"}, cli::Done, "usage: wedding", ""},
      {{"--version"}, cli::Done, "wedding ", ""},
      {{"--frobnicate"}, cli::Refused, "", "unknown option --frobnicate"},
      {{"frobnicate"}, cli::Refused, "", "unknown command frobnicate"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    cli::Io io{".", out, err};
    EXPECT_EQ(cli::dispatch(c.args, io), c.status) << c.args.front();
    EXPECT_NE(out.str().find(c.out_has), std::string::npos) << c.args.front();
    EXPECT_NE(err.str().find(c.err_has), std::string::npos) << c.args.front();
    // A refusal must also print the usage on the error stream, next to the message that names the
    // bad word.
    if (c.status != cli::Done) {
      EXPECT_NE(err.str().find("usage:"), std::string::npos);
    }
  }
}

TEST(Dispatch, LockForACommandSaysTheFolderIsInUse) {
  fixture::TempDir dir;
  // This lock plays the part of the running program. A command that merely reads asks for the
  // shared mode and is still turned away.
  auto program = FolderLock::acquire(dir.path(), FolderLock::Mode::Exclusive);
  std::ostringstream out, err;
  cli::Io io{dir.path(), out, err};
  EXPECT_FALSE(cli::lock_folder(io, "export", FolderLock::Mode::Shared));
  // The message says what holds it: here this very test program.
  EXPECT_NE(err.str().find("wedding export: the wedding planner is running on " + cli::folder_name(dir.path()) +
                           " (the folder's lock is held by test_cli, process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << err.str();
  // Once the holder is gone the same call succeeds, so the refusal came from the lock and left
  // nothing behind that blocks a retry.
  program.reset();
  EXPECT_TRUE(cli::lock_folder(io, "export", FolderLock::Mode::Shared));
}

}  // namespace
