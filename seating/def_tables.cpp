#include "seating/seating.h"

#include "shell/app.h"

namespace app {

void DEF_TABLES(App&, int) {}

}  // namespace app
