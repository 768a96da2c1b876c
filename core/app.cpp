/*
 * Builds the platform first, then the input layer over it.
 */
#include "core/app.h"

namespace app {

App::App(wp::Backend& backend, std::string data_dir) : sys(backend, std::move(data_dir)), ui(sys) {}

}  // namespace app
