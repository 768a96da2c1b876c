// The wedding planner.  Started without arguments in the directory that
// holds its data files.
#include <cstdio>
#include <exception>

#include "core/app.h"
#include "platform/errors.h"
#include "shell/shell.h"
#include "term/term_backend.h"

int main() {
  int code = 0;
  try {
    wp::TermBackend backend;
    app::App program(backend, ".");
    try {
      app::WEDDING(program);
    } catch (const wp::QuitProgram& q) {
      code = q.code;
    }
    // Whatever ended the run, the tables are flushed and closed before the
    // terminal is given back.
    try {
      program.db().close_all();
    } catch (const std::exception&) {
    }
  } catch (const wp::QuitProgram& q) {
    code = q.code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wedding: %s\n", e.what());
    return 1;
  }
  return code;
}
