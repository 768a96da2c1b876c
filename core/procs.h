// Small procedures that every screen may use: the run-wide F10, discarding
// the type-ahead, the report abort monitor, the settings files.
#pragma once
#include <functional>
#include <string>

namespace app {
class App;

// F10 for the whole run: ends the form being read, keeping its entries.
void PASS_READ(App& app);
// Discard the type-ahead.
void EMPTY_KB(App& app);
// Report abort monitor: false when the user pressed Esc and confirmed.
// `before_question`, when given, runs after the Esc and before the question
// is drawn (a report shows what it has written so far).
bool ABRTMON(App& app, const std::function<void()>& before_question = {});

// Settings files: save the public variables whose names match a pattern;
// restore a file's variables.  A damaged file shows the error alert, whose
// Default returns false (nothing applied).
void save_vars(App& app, const std::string& file, const std::string& pattern);
bool restore_vars(App& app, const std::string& file);

// The count-down line of the main screen (row 14), when a wedding date has
// been saved; the date screens draw it above their forms too.
void CHECK_WDAT(App& app);
// The count-down line for a wedding date seen from `today` (empty date: the
// line that says so).
std::string countdown_line(int wedding_date, int today);

}  // namespace app
