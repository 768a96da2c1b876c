// The data folder's own files, and the snapshots of them kept in its
// folder backups/.
//
// Which files are the couple's data is said here once: the tables of
// all_tables() with their memo files, and the settings, that is every
// .MEM file, the text files the program reads (text_files()) and the
// report and label forms (.frm, .lbl).  Index files are not data (the
// program rebuilds them), nor are the .bkf / .bkt backups, which keep
// their own rule.  Snapshots, `wedding backup`, `wedding restore` and
// `export all` / `import all` all take this list, so a new table or
// setting joins them all.
//
// A snapshot is a folder backups/YYYY-MM-DD_HHMMSS holding a copy of every
// data file; it is written under a temporary name (starting with a dot)
// and renamed when whole, so a folder with a snapshot's name is always a
// whole one.  The last 10 are kept, and for each of the last 30 days the
// newest of that day; older ones go.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

constexpr const char* kBackupsFolder = "backups";

enum class DataKind { None, Table, Setting };

// The text files of the folder that the program reads (the return address,
// the meals).
const std::vector<std::string>& text_files();
// What a bare file name is among the data files (ignoring case).
DataKind data_kind(std::string_view name);
// The data files of a folder: its regular files (not links) whose names
// are data names, as spelled on the disk, sorted.
std::vector<std::string> data_files(const std::string& dir);

// A moment of local time: a julian day and the seconds since midnight.
struct Moment {
  int32_t day = 0;
  int seconds = 0;
};
Moment now_moment();

// The snapshots of a folder, oldest first (their folder names).
std::vector<std::string> snapshots(const std::string& dir);
// The path of a snapshot of the folder.
std::string snapshot_path(const std::string& dir, const std::string& name);
// When a snapshot was taken ("2027-06-12 14:05:09"), from its name.
std::string snapshot_time(const std::string& name);
// Does the folder's data differ from its newest snapshot (or has it none)?
bool differs_from_newest_snapshot(const std::string& dir);
// A snapshot of the folder's data, taken now; then the old ones pruned.
// Returns its name.  Throws FileError (what was begun is removed at the
// next snapshot).
std::string take_snapshot(const std::string& dir, Moment at);
// A snapshot that holds the folder's data as it is now: the newest one when
// it does, else a new one taken now.  "" when the folder holds no data.
std::string keep_snapshot(const std::string& dir);
// The snapshots to keep: the last 10 and the newest of each of the last 30
// days before `at` (that day included).  The others go, and so do the
// leftovers of a snapshot a death interrupted.
void prune_snapshots(const std::string& dir, Moment at);

// Do two files hold the same bytes?  Compared through a small buffer.
bool same_bytes(const std::string& a, const std::string& b);

}  // namespace app
