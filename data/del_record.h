#pragma once
#include <string>

namespace app {
class App;

// The delete confirmation: asks, waits for one key and returns it as a
// one-character text (also in PERMISSION).  Deletes nothing; the box stays
// for the caller to clear.
std::string DEL_RECORD(App& app);

// True for the answers that confirm ("Y" or "y").
inline bool confirmed(const std::string& answer) { return answer == "Y" || answer == "y"; }

}  // namespace app
