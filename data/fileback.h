#pragma once

namespace app {
class App;

// Back up the table and memo files at shutdown: a backup is written when
// none exists or when its data file has grown larger than it.
void FILE_BACK(App& app);

}  // namespace app
