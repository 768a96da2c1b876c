#pragma once
#include <string>
#include <utility>
#include <vector>

namespace app {
class App;

// Each table file and memo file of the data folder with the name of its
// backup ("guests.dbf" and "guests.bkf", "wparty.dbt" and "wparty.bkt").
std::vector<std::pair<std::string, std::string>> backup_pairs();

// The backups themselves: a backup is written when none exists or when
// its data file has grown larger than it (so a table whose records changed
// but did not grow keeps its older backup).
void back_up_tables(App& app);

// Back up the table and memo files at shutdown, in the box that says so.
void FILE_BACK(App& app);

}  // namespace app
