// The key help (F1): a window over the screen listing the keys in force
// and what they do, written from the console's bindings and the screen's
// key scopes, so that it says what the screen actually answers.
#pragma once

namespace wi {

class Ui;

// Show the key help and wait for Esc; the screen, the cursor and the
// typed-ahead keys after Esc are as they were.
void KEY_HELP(Ui& ui);

}  // namespace wi
