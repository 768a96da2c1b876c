// `wedding COMMAND ...`: the commands that work on the data folder of the
// current directory without opening the screen.  Each writes its errors on
// the error stream and returns the exit status: 0 done, 1 bad data, 2 wrong
// usage or refused (the folder is in use, or is not a data folder).
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "platform/folder_lock.h"

namespace cli {

enum Status { Done = 0, BadData = 1, Refused = 2 };

// Where a command runs: its data folder and its two streams.
struct Io {
  std::string dir;
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  const char* name;
  const char* synopsis;  // "export TABLE [-o FILE]"
  const char* summary;   // one line for `wedding --help`
  int (*run)(const std::vector<std::string>& args, Io& io);
};

// The commands, in the order `wedding --help` lists them.
const std::vector<Command>& commands();

// `wedding ARGS...` for a non-empty ARGS: a command, --help or --version.
// Output that cannot be written to io.out is an error: a message on
// io.err, and status BadData where the command had succeeded.
int dispatch(const std::vector<std::string>& args, Io& io);

// The program's version, as --version prints it.
const char* version();

// What a command takes on its command line: its options, and how many
// positional words (`what_words` says which, for the message when the
// count is wrong).
struct CommandLine {
  const char* name;   // "export"
  const char* usage;  // the whole usage text, ending in a newline
  std::vector<Option> options;
  size_t words = 0;
  const char* what_words = "";  // "name one table"
};
// The command's words read against `line`.  Nothing after -h/--help (the
// usage printed, *status Done) or a command line it cannot take (the reason
// and the usage on the error stream, *status Refused).
std::optional<Args> read_command_line(Io& io, const CommandLine& line,
                                      const std::vector<std::string>& words, int* status);

// The folder's absolute name, for messages.
std::string folder_name(const std::string& dir);

// What holds the data folder's lock, for messages: "wedding import guests
// list.csv (process 812) is working on /home/ann/wedding", "the wedding
// planner is running on /home/ann/wedding (process 640)", or another
// program by its name ("... (the folder's lock is held by python3,
// process 77)").
std::string folder_holder(const std::string& dir);

// The data folder's lock for a command, or nothing after a message saying
// the folder is in use (the caller then returns Refused).
std::optional<wp::fs::FolderLock> lock_folder(Io& io, const char* command,
                                              wp::fs::FolderLock::Mode mode);

}  // namespace cli
