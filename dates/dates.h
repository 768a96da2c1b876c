// Important dates: the near-dates list reached with F9 from the main screen.
#pragma once

namespace app {
class App;

// The list of the important dates due within the next 7 days.
void LIST_DATES(App& app);

}  // namespace app
