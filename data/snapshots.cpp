/*
 * Copies a folder's data files into dated folders under its backups folder, tells whether the
 * newest copy still matches, and thins out old copies. keep_snapshot compares first and goes on to
 * take_snapshot only when something differs; take_snapshot fills a hidden folder, renames it to
 * its final name, then calls prune_snapshots. No list of snapshots is held between calls: each
 * call reads the folder again, day_of decides which names count, and name order is taken as age
 * order.
 */
#include "data/snapshots.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "data/tables.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace app {
namespace {

constexpr size_t kKeepLast = 10;
constexpr int kKeepDays = 30;

std::string in_dir(const std::string& dir, const std::string& name) {
  return (dir.empty() ? std::string(".") : dir) + "/" + name;
}

std::string backups_of(const std::string& dir) { return in_dir(dir, kBackupsFolder); }

bool ends_with_ignoring_case(std::string_view name, std::string_view tail) {
  // The name must be longer than the tail, so a bare ".MEM" does not match; this also keeps the
  // subtraction from wrapping below zero.
  return name.size() > tail.size() && wp::iequal_ascii(name.substr(name.size() - tail.size()), tail);
}

// The names in a folder (none when it cannot be read).
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") out.push_back(std::move(n));
  }
  ::closedir(d);
  // readdir promises no order. snapshots() needs the newest name last, and
  // differs_from_newest_snapshot compares two of these lists element by element.
  std::sort(out.begin(), out.end());
  return out;
}

bool is_regular(const std::string& path) {
  struct stat st;
  // lstat looks at the entry itself, so a link to a file is not taken for a file.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string name_of(Moment at) {
  int y, m, d;
  wp::date::to_ymd(at.day, y, m, d);
  // Seconds 50709 give 14, 845 % 60 = 5 and 9, hence "140509". The zero padding makes names sort
  // by time and fit the fixed positions day_of checks.
  return std::to_string(y) + "-" + two(m) + "-" + two(d) + "_" + two(at.seconds / 3600) + two(at.seconds / 60 % 60) +
         two(at.seconds % 60);
}

// The day of a snapshot's name (0 when the name is no snapshot's):
// YYYY-MM-DD_HHMMSS, perhaps followed by -N when two fell in one second.
int32_t day_of(const std::string& name) {
  if (name.size() < 17 || name[4] != '-' || name[7] != '-' || name[10] != '_') return 0;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16})
    if (name[i] < '0' || name[i] > '9') return 0;
  if (name.size() > 17) {
    // The shortest valid suffix is a dash and one digit, so 18 characters, a dash with nothing
    // after it, are refused.
    if (name[17] != '-' || name.size() == 18) return 0;
    for (size_t i = 18; i < name.size(); ++i)
      if (name[i] < '0' || name[i] > '9') return 0;
  }
  return wp::date::from_ymd(std::stoi(name.substr(0, 4)), std::stoi(name.substr(5, 2)), std::stoi(name.substr(8, 2)));
}

// A folder removed so that no half of it is ever left under its own name:
// renamed to a temporary name first.
void remove_folder(const std::string& backups, const std::string& name) {
  std::string doomed = in_dir(backups, name);
  // A name with a leading dot is already hidden from snapshots(), so it is deleted where it
  // stands, without a rename.
  if (name[0] != '.') {
    std::string hidden = in_dir(backups, "." + name + ".old");
    std::error_code ec;
    // A folder left here by an earlier removal cut short would stand in the way of the rename.
    std::filesystem::remove_all(hidden, ec);
    wp::fs::rename_durable(doomed, hidden);
    doomed = hidden;
  }
  std::error_code ec;
  std::filesystem::remove_all(doomed, ec);
  if (ec) throw wp::FileError("Cannot remove a folder", doomed, wp::dos::AccessDenied, true, true);
}

}  // namespace

const std::vector<std::string>& text_files() {
  static const std::vector<std::string> names = {"RETURN.TXT", "MEALS.TXT"};
  return names;
}

DataKind data_kind(std::string_view name) {
  // A table without a memo file has an empty memo name, which must not be compared as if it were a
  // file name.
  for (const TableDef& t : all_tables())
    if (wp::iequal_ascii(name, t.file) || (!t.memo.empty() && wp::iequal_ascii(name, t.memo))) return DataKind::Table;
  for (const auto& t : text_files())
    if (wp::iequal_ascii(name, t)) return DataKind::Setting;
  for (const char* ext : {".MEM", ".FRM", ".LBL"})
    if (ends_with_ignoring_case(name, ext)) return DataKind::Setting;
  return DataKind::None;
}

std::vector<std::string> data_files(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& n : entries(dir.empty() ? "." : dir))
    if (data_kind(n) != DataKind::None && is_regular(in_dir(dir, n))) out.push_back(n);
  return out;
}

Moment now_moment() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0. 14:05:09 becomes 50400 + 300 + 9 = 50709 seconds.
  return {wp::date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

std::vector<std::string> snapshots(const std::string& dir) {
  std::vector<std::string> out;
  const std::string backups = backups_of(dir);
  // A folder still being filled starts with a dot, so day_of gives 0 and it is not listed.
  for (const auto& n : entries(backups))
    if (day_of(n) != 0 && is_folder(in_dir(backups, n))) out.push_back(n);
  return out;
}

std::string snapshot_path(const std::string& dir, const std::string& name) { return in_dir(backups_of(dir), name); }

std::string snapshot_time(const std::string& name) {
  if (day_of(name) == 0) return name;
  // Any -N suffix is dropped: "2027-06-12_140509-2" reads "2027-06-12 14:05:09".
  return name.substr(0, 10) + " " + name.substr(11, 2) + ":" + name.substr(13, 2) + ":" + name.substr(15, 2);
}

// A file that cannot be opened or read counts as different, so doubt leads to a new snapshot
// rather than a skipped one.
bool same_bytes(const std::string& a, const std::string& b) {
  int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  if (fa < 0) return false;
  int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  if (fb < 0) {
    ::close(fa);
    return false;
  }
  struct stat sa, sb;
  bool same = ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
  char ba[1 << 15], bb[1 << 15];
  while (same) {
    ssize_t ra = ::read(fa, ba, sizeof ba);
    if (ra < 0 && errno == EINTR) continue;
    if (ra <= 0) {
      same = ra == 0;
      break;
    }
    size_t got = 0;
    // read may return fewer bytes than asked, so b is read until it matches the chunk from a; if b
    // ends early, got stays short and the files differ.
    while (got < static_cast<size_t>(ra)) {
      ssize_t rb = ::read(fb, bb + got, static_cast<size_t>(ra) - got);
      if (rb < 0 && errno == EINTR) continue;
      if (rb <= 0) break;
      got += static_cast<size_t>(rb);
    }
    same = got == static_cast<size_t>(ra) && std::memcmp(ba, bb, got) == 0;
  }
  ::close(fa);
  ::close(fb);
  return same;
}

bool differs_from_newest_snapshot(const std::string& dir) {
  auto all = snapshots(dir);
  if (all.empty()) return true;
  const std::string newest = snapshot_path(dir, all.back());
  const auto now = data_files(dir);
  // Comparing the name lists first catches files added or removed since, and lets the loop below
  // walk one list for both folders.
  if (now != data_files(newest)) return true;
  for (const auto& n : now)
    if (!same_bytes(in_dir(dir, n), in_dir(newest, n))) return true;
  return false;
}

std::string take_snapshot(const std::string& dir, Moment at) {
  const std::string backups = backups_of(dir);
  if (!is_folder(backups)) {
    if (::mkdir(backups.c_str(), 0755) != 0 && errno != EEXIST) throw wp::errno_error("Create error", backups, errno);
    wp::fs::fsync_dir_of(backups);
  }
  std::string name = name_of(at);
  // Within one second the first snapshot has the plain name, the next "-2", then "-3".
  for (int n = 2; std::filesystem::exists(in_dir(backups, name)); ++n) name = name_of(at) + "-" + std::to_string(n);
  const std::string temp = in_dir(backups, "." + name + ".new");
  std::error_code ec;
  // A leftover under the same temporary name would make the mkdir below fail.
  std::filesystem::remove_all(temp, ec);
  if (::mkdir(temp.c_str(), 0755) != 0) throw wp::errno_error("Create error", temp, errno);
  try {
    for (const auto& f : data_files(dir)) {
      wp::fs::copy_atomic(in_dir(dir, f), in_dir(temp, f));
      wp::fs::crash_point("snapshot:copied");
    }
  } catch (...) {
    // The error code form does not throw on a failed removal, so the copy's own error is the one
    // passed on.
    std::filesystem::remove_all(temp, ec);
    throw;
  }
  // The copies' names must reach the disk before the rename, or a crash could leave a
  // finished-looking snapshot with files missing.
  wp::fs::fsync_dir_of(in_dir(temp, "x"));
  wp::fs::rename_durable(temp, in_dir(backups, name));
  wp::fs::crash_point("snapshot:renamed");
  prune_snapshots(dir, at);
  return name;
}

std::string keep_snapshot(const std::string& dir) {
  if (data_files(dir).empty()) return "";
  // back() needs a non-empty list, which holds here: with no snapshots the comparison returns
  // true.
  if (!differs_from_newest_snapshot(dir)) return snapshots(dir).back();
  return take_snapshot(dir, now_moment());
}

void prune_snapshots(const std::string& dir, Moment at) {
  const std::string backups = backups_of(dir);
  auto all = snapshots(dir);
  std::set<std::string> keep;
  // With 14 snapshots this starts at index 4 and keeps 4 to 13; with 10 or fewer it keeps them
  // all.
  for (size_t i = all.size() > kKeepLast ? all.size() - kKeepLast : 0; i < all.size(); ++i) keep.insert(all[i]);
  // The newest of each recent day (the list is oldest first).
  std::set<int32_t> days_seen;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const int32_t day = day_of(*it);
    // For day 1000 the range is 971 to 1000. Walking newest first, insert succeeds only for the
    // first name of a day, its newest. Names dated after `at` are kept only by the rule of the
    // last ten.
    if (day > at.day - kKeepDays && day <= at.day && days_seen.insert(day).second) keep.insert(*it);
  }
  for (const auto& n : all) {
    if (keep.count(n)) continue;
    remove_folder(backups, n);
    wp::fs::crash_point("snapshot:pruned");
  }
  // What an interrupted snapshot or removal left.
  for (const auto& n : entries(backups))
    if (n.size() > 1 && n[0] == '.' && (ends_with_ignoring_case(n, ".new") || ends_with_ignoring_case(n, ".old")) &&
        is_folder(in_dir(backups, n)))
      remove_folder(backups, n);
  wp::fs::fsync_dir_of(in_dir(backups, "x"));
}

}  // namespace app
