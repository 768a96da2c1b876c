// Important dates: the opener, and the near-dates list reached with F9
// from the main screen.
#pragma once
#include <string>

namespace app {
class App;

// Open the date table (work area 4, index dates); mode "A" runs the add
// flow, "E" the edit flow, anything else only opens.
void DATES_CHEC(App& app, const std::string& mode);

// The list of the important dates due within the next 7 days.
void LIST_DATES(App& app);

}  // namespace app
