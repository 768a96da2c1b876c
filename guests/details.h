// The guest forms' details window ("GUEST DETAILS", F5) and the meals it
// offers.
#pragma once
#include <string>
#include <vector>

namespace app {
class App;

// The meal choices of a MEALS.TXT file: one a line, blanks around them
// and empty lines dropped, upper case, cut to the meal field's width (a
// file in UTF-8 or code page 437); none when there is no file.
std::vector<std::string> read_meals(const std::string& path);

// The window over the guest form's record: reply, e-mail, thank-you
// dates, and the household's persons; Ctrl W saves it all as one step
// (save_details), Esc leaves it unchanged.
void GUEST_DETAILS(App& app);

}  // namespace app
