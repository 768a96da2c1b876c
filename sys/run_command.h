// Running an external command and waiting for it, the way the DOS command
// processor ran a program: the command gets the terminal (the backend is
// suspended) and the program takes it back afterwards with a full redraw.
//
// The command is looked up, name matched ignoring case, in the data
// directory only (it must be an executable file there): a program of that
// name found elsewhere (on PATH) is never run, nor a name with a '/'.  It
// is started without a shell, with argv = { name }, and with the default
// signal dispositions.  When it cannot be run, "Bad command or file name"
// is written at column 0 of the cursor's row, the cursor goes to the start
// of the next row (the screen scrolls up from the last one), and the
// program goes on.
#pragma once
#include <string>

#include "term/backend.h"
#include "term/screen.h"

namespace wp {

class Sys;

// Returned by run_command when the command could not be started.
constexpr int kCommandNotRun = -1;

// Exit code of the command, 128 + signal number when a signal ended it, or
// kCommandNotRun.
int run_command(Backend& backend, Screen& screen, const std::string& name,
                const std::string& data_dir);
int run_command(Sys& sys, const std::string& name);  // from sys.dir()

// Path the command would be run from, empty when there is none.
std::string find_command(const std::string& name, const std::string& data_dir);

}  // namespace wp
