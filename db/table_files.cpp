// The table engine's file steps: names beside a table, new files written
// through a buffer, creating a table, swapping new files in for old ones
// (with a replacement note a death in the middle is rolled forward by),
// and the sweep of what a failed or interrupted write left in the folder.
#include "db/table_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "db/codepage.h"
#include "db/dbf.h"
#include "db/dbt.h"
#include "db/expr.h"
#include "db/index.h"
#include "db/table.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace wp::db {
namespace table_files {

// A bare name gives "." and a file in the root gives "/", so the result can be handed to join() to
// rebuild the same path.
std::string dir_part(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string name_part(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string join(const std::string& dir, const std::string& name) {
  return dir == "." ? name : (dir == "/" ? "/" + name : dir + "/" + name);
}
// The dot must lie in the last path component and not begin it: "a.b/CUST" and "a/.cust" both have
// no extension. For a bare name npos + 1 wraps to 0, so the same test covers ".cust".
std::pair<std::string, std::string> split_ext(const std::string& path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return {path, ""};
  return {path.substr(0, dot), path.substr(dot)};
}
std::string beside(const std::string& anchor, const std::string& given) {
  if (given.find('/') != std::string::npos) return given;
  return join(dir_part(anchor), given);
}
std::string resolve_path(const std::string& path) {
  return fs::resolve(dir_part(path), name_part(path));
}

void today_ymd(int& y, int& m, int& d) { date::to_ymd(SystemClock().today(), y, m, d); }

NewFile::NewFile(std::string path) : path_(std::move(path)) {
  fd_ = fs::create_temporary(path_);
  buf_.reserve(kBuf);
}

// An fd_ still open means finish() did not complete. After finish() sets it to -1 the file stays
// on disk and belongs to the caller.
NewFile::~NewFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
}

// Patches bytes at a fixed offset. Draining first puts the appended bytes on disk before the
// patch, so a later drain can't overwrite it. pos_ does not move, so appending goes on at the end
// as before.
void NewFile::write_at(uint64_t off, std::string_view s) {
  drain();
  fs::pwrite_all(fd_, s.data(), s.size(), off, path_);
}

void NewFile::finish() {
  drain();
  if (::fsync(fd_) != 0) throw errno_error("Write error", path_, errno);
  ::close(fd_);
  // Reached only once the sync succeeded. If drain() or fsync throws, fd_ is still set and the
  // destructor removes the file.
  fd_ = -1;
}

void NewFile::drain() {
  if (buf_.empty()) return;
  // pos_ is the count of bytes already written and so the offset of the buffer's first byte. It
  // advances only after the write has succeeded.
  fs::pwrite_all(fd_, buf_.data(), buf_.size(), pos_, path_);
  pos_ += buf_.size();
  buf_.clear();
}

// For "d/CUST.DBF" the table is rewritten as "d/CUST.new.DBF", its memo name is derived from that
// by memo_path_for(), and the note is "d/CUST.swp". The names depend on the table's path alone,
// which is how recover_replace() finds them after a restart.
TempNames temp_names(const std::string& dbf_path) {
  auto [stem, ext] = split_ext(dbf_path);
  TempNames t;
  t.dbf = stem + kNewSuffix + (ext.empty() ? ".dbf" : ext);
  t.dbt = memo_path_for(t.dbf);
  t.intent = stem + kIntentExt;
  return t;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool ends_with_nocase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && ::strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Write new files with `write` and swap them in for dbf_path.  When a step
// fails before the replacement note exists, the new files are removed
// before the error goes on; after it, the next opening rolls forward.
void write_and_replace(const TempNames& tmp, const std::string& dbf_path, const std::function<void()>& write) {
  try {
    write();
    replace_table_files(tmp.dbf, dbf_path);
  } catch (...) {
    // Once the note exists the old memo may already have been replaced, so the new table file is
    // needed to match it and must not be deleted here.
    if (!file_exists(tmp.intent)) {
      fs::remove_file(tmp.dbf);
      fs::remove_file(tmp.dbt);
      fs::remove_file(tmp.intent + ".tmp");
    }
    throw;
  }
}

}  // namespace table_files

using namespace table_files;

std::string memo_path_for(const std::string& dbf_path) {
  auto [stem, ext] = split_ext(dbf_path);
  // The first letter of the table's extension decides the case: "CUST.DBF" asks for "CUST.DBT",
  // while "cust.dbf" or a name without extension asks for ".dbt".
  bool upper = !ext.empty() && ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
  std::string want = stem + (upper ? ".DBT" : ".dbt");
  return resolve_path(want);
}

// --- creating and replacing files ------------------------------------------

void create_table(const std::string& dbf_path, const std::vector<FieldDef>& fields) {
  std::string path = resolve_path(dbf_path);
  std::vector<FieldDef> defs = dbf::normalize_fields(fields, path);
  bool memo = std::any_of(defs.begin(), defs.end(), [](const FieldDef& f) { return f.type == 'M'; });
  // Must come before anything is written. It settles an earlier interrupted swap and clears old
  // temporaries; a stale new memo left here would be taken by replace_table_files() as part of
  // this table.
  recover_replace(path);
  TempNames tmp = temp_names(path);
  int y, m, d;
  today_ymd(y, m, d);
  if (memo) {
    NewFile out(tmp.dbt);
    out.append(dbt::encode_header(1));
    out.finish();
  }
  {
    NewFile out(tmp.dbf);
    out.append(dbf::encode_header(defs, 0, y, m, d));
    out.append(std::string(1, static_cast<char>(dbf::kFileEnd)));
    out.finish();
  }
  fs::crash_point("create:written");
  replace_table_files(tmp.dbf, path);
}

// Intent file: "WPREPLACE 1", then one line each: new memo name, memo name,
// new table name, table name (bare names in the table's directory; "-" for
// both memo lines when the new table has no memo file).
void replace_table_files(const std::string& new_dbf_path, const std::string& dbf_path) {
  std::string dir = dir_part(dbf_path);
  TempNames names = temp_names(dbf_path);
  std::string new_dbt = memo_path_for(new_dbf_path);
  std::string dbt = memo_path_for(dbf_path);
  // The new memo file's mere presence decides whether a memo is swapped, so it has to be complete
  // before this call.
  bool memo = file_exists(new_dbt);
  // The note holds bare names that recovery joins to the table's own directory, so a file
  // elsewhere could not be found again.
  if (dir_part(new_dbf_path) != dir)
    throw FileError("Replacement table in another directory", new_dbf_path, dos::InvalidFunction, false);
  std::string intent = std::string(kIntentMagic) + "\n" + (memo ? name_part(new_dbt) : "-") + "\n" +
                       (memo ? name_part(dbt) : "-") + "\n" + name_part(new_dbf_path) + "\n" +
                       name_part(dbf_path) + "\n";
  fs::crash_point("replace:start");
  // This is the point of no return. Both new files must be finished by now: a death before the
  // note leaves the old table in force, a death after it makes recovery complete the renames.
  fs::write_atomic(names.intent, intent);
  fs::crash_point("replace:intent");
  if (memo) {
    fs::rename_durable(new_dbt, dbt);
    fs::crash_point("replace:memo");
  }
  fs::rename_durable(new_dbf_path, dbf_path);
  fs::crash_point("replace:table");
  // The note goes last, after both renames. Removed earlier, a death in between could leave a new
  // memo beside an old table with nothing to say so.
  fs::remove_file(names.intent);
  fs::fsync_dir_of(names.intent);
  fs::crash_point("replace:done");
}

// Run before a table's files are used or rewritten. Without a note the new files were not
// committed and are deleted; with one the remaining renames are done. It can be interrupted and
// run again, because the note is removed only after the renames.
void recover_replace(const std::string& dbf_path) {
  std::string dir = dir_part(dbf_path);
  TempNames names = temp_names(dbf_path);
  if (!file_exists(names.intent)) {
    fs::remove_file(names.dbf);
    fs::remove_file(names.dbt);
    fs::remove_file(names.intent + ".tmp");
    return;
  }
  std::string text = fs::read_regular(names.intent);
  std::vector<std::string> lines;
  size_t start = 0;
  // Only text closed by a newline counts as a line, so a note cut short in its last name yields
  // four lines and is refused.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  bool ok = lines.size() == 5 && lines[0] == kIntentMagic;
  // Names must be bare, which keeps the renames below inside the table's directory.
  for (size_t i = 1; ok && i < lines.size(); ++i)
    ok = !lines[i].empty() && lines[i].find('/') == std::string::npos && lines[i] != "." && lines[i] != "..";
  if (!ok) throw FileError("Damaged replacement note", names.intent, dos::InvalidData, false);
  // Roll forward: whatever new file is still there has not been moved yet.
  for (size_t pair = 1; pair <= 3; pair += 2) {
    if (lines[pair] == "-") continue;
    std::string from = join(dir, lines[pair]);
    std::string to = join(dir, lines[pair + 1]);
    if (file_exists(from)) fs::rename_durable(from, to);
  }
  fs::remove_file(names.intent);
  fs::fsync_dir_of(names.intent);
}

}  // namespace wp::db

namespace wp::db {

namespace {
bool leftover_name(const std::string& n, const std::vector<std::string>& leftovers) {
  for (const auto& l : leftovers) {
    if (!l.empty() && l[0] == '*') {
      // "*.bak" matches "a.bak" but not a file named just ".bak", since the star must stand for at
      // least one character. A star anywhere but in front is compared literally.
      if (n.size() > l.size() - 1 && ends_with_nocase(n, l.c_str() + 1)) return true;
    } else if (::strcasecmp(n.c_str(), l.c_str()) == 0) {
      return true;
    }
  }
  return false;
}
}  // namespace

bool directory_in_use(const std::string& dir) {
  std::string d = dir.empty() ? "." : dir;
  std::vector<std::string> names;
  if (DIR* dp = ::opendir(d.c_str())) {
    while (dirent* e = ::readdir(dp)) names.emplace_back(e->d_name);
    ::closedir(dp);
  }
  for (const auto& n : names) {
    if (!ends_with_nocase(n, ".dbf")) continue;
    int fd = ::open(join(d, n).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // The lock is only a probe and is dropped by the close. EWOULDBLOCK means another open handle
    // holds one; flock counts handles, not processes, so a table this program has open and locked
    // makes the folder busy too.
    bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (busy) return true;
  }
  return false;
}

// Works in two passes: temporaries and interrupted swaps first, then the caller's leftover names
// on a fresh listing. Returns how many of the files found are gone afterwards, or 0 at once when a
// table in the folder is locked.
int clean_stale_files(const std::string& dir, const std::vector<std::string>& leftovers) {
  std::string d = dir.empty() ? "." : dir;
  std::vector<std::string> names;
  if (DIR* dp = ::opendir(d.c_str())) {
    while (dirent* e = ::readdir(dp)) names.emplace_back(e->d_name);
    ::closedir(dp);
  }
  // Another copy of the program at work: its temporaries are not stale.
  if (directory_in_use(d)) return 0;
  std::vector<std::string> stale;
  for (const auto& n : names) {
    std::string path = join(d, n);
    if (ends_with_nocase(n, ".tmp")) {
      struct stat st;
      // lstat looks at a link itself, so a link to a directory is removed as a link, while real
      // directories are left alone.
      if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        stale.push_back(path);
        fs::remove_file(path);
      }
      continue;
    }
    // A partial new table (stem.new.dbf / .dbt) or a replacement note
    // (stem.swp): the table's own recovery knows what to do with them.
    std::string stem;
    if (ends_with_nocase(n, ".new.dbf") || ends_with_nocase(n, ".new.dbt")) stem = n.substr(0, n.size() - 8);
    else if (ends_with_nocase(n, kIntentExt)) stem = n.substr(0, n.size() - std::strlen(kIntentExt));
    else continue;
    if (stem.empty()) continue;
    stale.push_back(path);
    bool upper = n.back() >= 'A' && n.back() <= 'Z';
    try {
      // One table may come up several times, for its note and for each new file. The later calls
      // find the work done and change nothing.
      recover_replace(resolve_path(join(d, stem + (upper ? ".DBF" : ".dbf"))));
    } catch (const FileError&) {
      // A damaged note: the table's opening reports it.
    }
  }
  // Listed again: a replacement settled above may have put one in place.
  names.clear();
  if (DIR* dp = ::opendir(d.c_str())) {
    while (dirent* e = ::readdir(dp)) names.emplace_back(e->d_name);
    ::closedir(dp);
  }
  for (const auto& n : names) {
    if (!leftover_name(n, leftovers)) continue;
    std::string path = join(d, n);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      stale.push_back(path);
      fs::remove_file(path);
    }
  }
  // Counting what is really gone leaves out files whose removal failed and those held back by a
  // damaged note.
  int cleaned = 0;
  for (const auto& path : stale)
    if (!file_exists(path)) ++cleaned;
  // "x" need not exist; it only gives fsync_dir_of() a path inside the folder.
  if (cleaned) fs::fsync_dir_of(join(d, "x"));
  return cleaned;
}

// Deals with bytes after the last record the header counts. More than one record's worth is first
// saved as a separate table; then the file is cut back to its counted records and an end mark. An
// empty result means nothing was saved, including when the file can't be opened or parsed.
UncountedRecords settle_uncounted(const std::string& dbf_path) {
  const std::string path = resolve_path(dbf_path);
  // O_NONBLOCK keeps the open from hanging on a pipe; the fstat below then turns away whatever is
  // not a regular file.
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const uint64_t len = static_cast<uint64_t>(st.st_size);
  dbf::Header h;
  std::string head;
  try {
    // Read in two steps, since the first bytes are needed to learn how long the whole header is.
    // Both lengths are capped at the file's size.
    head.resize(std::min<uint64_t>(len, dbf::kPrefixSize));
    fs::pread_all(fd, head.data(), head.size(), 0, path);
    head.resize(std::min<uint64_t>(len, dbf::needed_prefix(head)));
    fs::pread_all(fd, head.data(), head.size(), 0, path);
    h = dbf::parse_header(head, len, path);
  } catch (const FileError&) {
    return {};
  }
  // Guards the division by record_size below.
  if (h.record_size == 0) return {};
  head.resize(h.header_size);
  // With a 97-byte header and 10 records of 20 bytes, counted is 297. A 298-byte file ending in
  // the mark needs nothing. At 318 bytes extra is 21, one record and a mark, which is cut off
  // without a copy. At 338 bytes extra is 41, so two records are kept.
  const uint64_t counted = static_cast<uint64_t>(h.header_size) + static_cast<uint64_t>(h.count) * h.record_size;
  const uint64_t extra = len - counted;
  if (extra == 0) return {};
  char last = 0;
  if (extra == 1) fs::pread_all(fd, &last, 1, counted, path);
  if (extra == 1 && static_cast<uint8_t>(last) == dbf::kFileEnd) return {};
  UncountedRecords out;
  const uint64_t whole = extra / h.record_size;
  if (extra > h.record_size + 1 && whole > 0) {
    // Records of another program's: kept whole in a table of their own.
    out.kept = static_cast<uint32_t>(std::min<uint64_t>(whole, 0xFFFFFFFFu));
    auto [stem, ext] = split_ext(path);
    const bool upper = ext == ".DBF";
    std::string base = stem + (upper ? ".EXTRA" : ".extra");
    // Takes the first free name: "cust.extra.dbf", then "cust.extra2.dbf", "cust.extra3.dbf" and
    // so on, so an earlier rescue is not overwritten.
    for (int n = 2; file_exists(resolve_path(base + ext)); ++n) base = stem + (upper ? ".EXTRA" : ".extra") + std::to_string(n);
    out.kept_as = base + ext;
    if (h.has_memo()) {
      const std::string memo = memo_path_for(path);
      // The memo is copied whole, so memo references inside the kept records still point at the
      // same places in the copy.
      if (file_exists(memo)) fs::copy_atomic(memo, base + (upper ? ".DBT" : ".dbt"));
    }
    std::string copy_head = head;
    // The copy reuses the original header, fields and all; only the count at offset 4 changes.
    dbf::put_le32(reinterpret_cast<unsigned char*>(copy_head.data()) + 4, out.kept);
    const std::string tmp = out.kept_as + ".tmp";
    int to = fs::create_temporary(tmp, out.kept_as);
    try {
      fs::pwrite_all(to, copy_head.data(), copy_head.size(), 0, out.kept_as);
      std::string buf;
      const uint64_t bytes = static_cast<uint64_t>(out.kept) * h.record_size;
      for (uint64_t done = 0; done < bytes;) {
        // Copied in pieces of at most 64 KiB, so a long tail does not have to fit in memory.
        buf.resize(std::min<uint64_t>(bytes - done, 1 << 16));
        fs::pread_all(fd, buf.data(), buf.size(), counted + done, path);
        fs::pwrite_all(to, buf.data(), buf.size(), copy_head.size() + done, out.kept_as);
        done += buf.size();
      }
      const char end = static_cast<char>(dbf::kFileEnd);
      fs::pwrite_all(to, &end, 1, copy_head.size() + bytes, out.kept_as);
      if (::fsync(to) != 0) throw errno_error("Write error", out.kept_as, errno);
    } catch (...) {
      ::close(to);
      fs::remove_file(tmp);
      throw;
    }
    ::close(to);
    // The copy must be synced and under its final name before the original is touched, because the
    // next write destroys the first byte of the first extra record.
    fs::rename_durable(tmp, out.kept_as);
    fs::crash_point("uncounted:kept");
  }
  // The end mark where the counted records end, then the rest cut off.
  const char end = static_cast<char>(dbf::kFileEnd);
  fs::pwrite_all(fd, &end, 1, counted, path);
  if (::fsync(fd) != 0) throw errno_error("Write error", path, errno);
  fs::crash_point("uncounted:marked");
  // The mark was synced before this cut, so a shortened file already ends in it. The extra 1 keeps
  // that byte.
  if (::ftruncate(fd, static_cast<off_t>(counted + 1)) != 0 || ::fsync(fd) != 0)
    throw errno_error("Write error", path, errno);
  return out;
}

}  // namespace wp::db
