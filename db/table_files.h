// Inside the table engine only (db/): the names of the files beside a
// table, a new file written front to back, and the swap of a table's new
// files for its old ones.  The table's own parts (table.cpp, the index part
// table_index.cpp) and the file steps (table_files.cpp) share these.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace wp::db::table_files {

constexpr const char* kIntentMagic = "WPREPLACE 1";
constexpr const char* kNewSuffix = ".new";
constexpr const char* kIntentExt = ".swp";

std::string dir_part(const std::string& path);
std::string name_part(const std::string& path);
std::string join(const std::string& dir, const std::string& name);
// Path without its extension, and the extension (with the dot).
std::pair<std::string, std::string> split_ext(const std::string& path);
// A path given by the program: bare names live beside `anchor`.
std::string beside(const std::string& anchor, const std::string& given);
std::string resolve_path(const std::string& path);

// Today as year, month and day (a table header's date of last change).
void today_ymd(int& y, int& m, int& d);

// A new file written front to back through a buffer, then synced.
class NewFile {
 public:
  explicit NewFile(std::string path);
  // A file that was not finished (its writing failed) is removed at once:
  // a partial copy must not keep the disk full.
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  void append(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kBuf) drain();
  }
  uint64_t size() const { return pos_ + buf_.size(); }
  void write_at(uint64_t off, std::string_view s);
  void finish();

 private:
  static constexpr size_t kBuf = 1 << 20;
  void drain();
  std::string path_;
  int fd_ = -1;
  uint64_t pos_ = 0;
  std::string buf_;
};

// The temporary names a table's files are rewritten under, and the
// replacement note's name.
struct TempNames {
  std::string dbf, dbt, intent;
};
TempNames temp_names(const std::string& dbf_path);

bool file_exists(const std::string& path);
bool ends_with_nocase(const std::string& s, const char* tail);

// Write new files with `write` and swap them in for dbf_path.  When a step
// fails before the replacement note exists, the new files are removed
// before the error goes on; after it, the next opening rolls forward.
void write_and_replace(const TempNames& tmp, const std::string& dbf_path, const std::function<void()>& write);

}  // namespace wp::db::table_files
