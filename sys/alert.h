// The error alert for failures of the file and table layers that the
// program does not foresee: a box with the description, the file name and
// the DOS error code, and the choices Quit, Retry and Default where the
// failed operation allows them.  Quit throws QuitProgram{1}.
#pragma once
#include <functional>

#include "platform/errors.h"
#include "sys/sys.h"

namespace wp {

enum class AlertChoice { Quit, Retry, Default };

// Show the alert and wait for a choice (Q, R, D or the highlighted choice
// with Enter; Esc is Quit).  The screen under the box is restored.
// Quit does not return: it throws QuitProgram{1}.
AlertChoice error_alert(Sys& sys, const FileError& err);

// Run op; on a FileError show the alert: Retry runs op again, Default
// returns false (the caller goes on with its default), Quit throws
// QuitProgram.  Returns true when op succeeded.
bool guarded(Sys& sys, const std::function<void()>& op);

}  // namespace wp
