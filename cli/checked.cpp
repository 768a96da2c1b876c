/*
 * Keeps a check file beside a database table: the state of the table and its memo file, plus
 * hashes of the names with their record numbers, so records can be looked up by name without
 * scanning the table. A scan by of builds the list and save writes it; read takes it back while
 * the file marks and the record count still match. After an append, extend adds entries to a tail
 * instead of rewriting the sorted run. On disk come the header, the run, then the tail in order of
 * arrival. with_hash searches whichever of these parts the object holds.
 */
#include "cli/checked.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "data/fields.h"
#include "db/index.h"
#include "db/table.h"
#include "platform/files.h"
#include "platform/text.h"

namespace cli {
namespace fld = app::fld;

namespace {

constexpr char kMagic[8] = {'W', 'P', 'C', 'H', 'E', 'C', 'K', '1'};
constexpr uint32_t kVersion = 1;
// Magic, version, flags and count fill bytes 0 to 19, the two 56-byte marks start at 24 and 80,
// the run and tail lengths at 136 and 144, the checksum at 152.
constexpr size_t kHeaderSize = 160;
constexpr size_t kCrcAt = 152;
// Eight bytes of hash and four of record number, packed, so entries must go through put_entry and
// get_entry and not be copied as structs.
constexpr size_t kEntry = 12;
constexpr uint32_t kHasNames = 1;

// Lowest byte first whatever the machine: 0x0102 is stored as 02 01 and then six zeros.
void put64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint64_t get64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint32_t get32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// An empty path or a failed stat gives the default mark, so a table without a memo file keeps
// matching as long as it has none.
FileMark mark_of(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return FileMark{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
                  st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

void put_mark(unsigned char* p, const FileMark& m) {
  put64(p, m.dev);
  put64(p + 8, m.ino);
  put64(p + 16, m.size);
  put64(p + 24, static_cast<uint64_t>(m.mtime_s));
  put64(p + 32, static_cast<uint64_t>(m.mtime_ns));
  put64(p + 40, static_cast<uint64_t>(m.ctime_s));
  put64(p + 48, static_cast<uint64_t>(m.ctime_ns));
}
FileMark get_mark(const unsigned char* p) {
  return FileMark{get64(p),
                  get64(p + 8),
                  get64(p + 16),
                  static_cast<int64_t>(get64(p + 24)),
                  static_cast<int64_t>(get64(p + 32)),
                  static_cast<int64_t>(get64(p + 40)),
                  static_cast<int64_t>(get64(p + 48))};
}

void put_entry(unsigned char* p, const NameEntry& e) {
  put64(p, e.hash);
  put32(p + 8, e.recno);
}
NameEntry get_entry(const unsigned char* p) { return NameEntry{get64(p), get32(p + 8)}; }

// count is the table's record count, while run and tail count entries; they can add up to less,
// since of leaves deleted records out.
struct Header {
  uint32_t flags = 0, count = 0;
  TableMarks marks;
  uint64_t run = 0, tail = 0;
};

// Zeroes the checksum field too; the caller must fill it in afterwards, because it also depends on
// the tail.
void encode_header(unsigned char* p, const Header& h) {
  std::memset(p, 0, kHeaderSize);
  std::memcpy(p, kMagic, sizeof kMagic);
  put32(p + 8, kVersion);
  put32(p + 12, h.flags);
  put32(p + 16, h.count);
  put_mark(p + 24, h.marks.table);
  put_mark(p + 80, h.marks.memo);
  put64(p + 136, h.run);
  put64(p + 144, h.tail);
}

// Covers the header up to the checksum itself and then the tail, but not the run, so opening a big
// file does not mean reading all of it.
uint32_t header_crc(const unsigned char* header, std::string_view tail) {
  uint32_t crc = wp::db::idx::crc32(std::string_view(reinterpret_cast<const char*>(header), kCrcAt));
  return wp::db::idx::crc32(tail, crc);
}

// The header and the tail of the check file open at `fd`, when whole.
bool read_head(int fd, Header& h, std::string& tail, uint64_t& file_size) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) < kHeaderSize) return false;
  file_size = static_cast<uint64_t>(st.st_size);
  unsigned char p[kHeaderSize];
  if (::pread(fd, p, kHeaderSize, 0) != static_cast<ssize_t>(kHeaderSize)) return false;
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0 || get32(p + 8) != kVersion) return false;
  h.flags = get32(p + 12);
  h.count = get32(p + 16);
  h.marks.table = get_mark(p + 24);
  h.marks.memo = get_mark(p + 80);
  h.run = get64(p + 136);
  h.tail = get64(p + 144);
  // These limits come before the checksum is known to hold: they bound the tail's allocation, and
  // as count has 32 bits the offset sums below cannot overflow.
  if (h.run > h.count || h.tail > CheckedTable::tail_room(h.run)) return false;
  const uint64_t tail_at = kHeaderSize + kEntry * h.run;
  if (tail_at + kEntry * h.tail > file_size) return false;
  tail.assign(static_cast<size_t>(kEntry * h.tail), '\0');
  if (!tail.empty() && ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(tail_at)) !=
                           static_cast<ssize_t>(tail.size()))
    return false;
  return header_crc(p, tail) == get32(p + kCrcAt);
}

// Closes the descriptor on each early return; a mapping made from it outlives the close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

TableMarks marks_of(const std::string& path, const std::string& memo_path) {
  return TableMarks{mark_of(path), mark_of(memo_path)};
}

// The separator keeps "ab", "c" apart from "a", "bc". The hashes are stored in files, so a change
// here needs a new kVersion, and callers must trim trailing blanks as of does.
uint64_t name_hash(std::string_view last, std::string_view formal) {
  // FNV-1a, the two names apart by a unit separator.
  uint64_t h = 0xcbf29ce484222325ull;
  auto add = [&h](unsigned char c) {
    h ^= c;
    h *= 0x100000001b3ull;
  };
  for (unsigned char c : last) add(c);
  add(0x1f);
  for (unsigned char c : formal) add(c);
  return h;
}

// The most tail entries allowed: 4096 for a run of up to 32768, an eighth of the run beyond that,
// so 10000 for 80000.
uint64_t CheckedTable::tail_room(uint64_t run) { return std::max<uint64_t>(4096, run / 8); }

// The extension follows the case of the table's: GUESTS.DBF gives GUESTS.CHK, anything but an
// exact .DBF gives .chk.
std::string CheckedTable::path_for(const std::string& table_path) {
  std::filesystem::path p(table_path);
  const std::string ext = p.extension().string();
  const bool upper = ext == ".DBF";
  const std::string name = p.stem().string() + (upper ? ".CHK" : ".chk");
  const std::string dir = p.parent_path().string();
  return wp::fs::resolve(dir.empty() ? "." : dir, name);
}

CheckedTable::~CheckedTable() {
  if (map_) ::munmap(map_, map_len_);
}

// Returns null whenever the file cannot be used, be it absent, a symbolic link, damaged or out of
// date; the caller then has to build the list with of.
std::unique_ptr<CheckedTable> CheckedTable::read(const wp::db::Table& t) {
  Fd f;
  f.fd = ::open(path_for(t.path()).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (f.fd < 0) return nullptr;
  Header h;
  std::string tail;
  uint64_t size = 0;
  if (!read_head(f.fd, h, tail, size)) return nullptr;
  if (h.count != t.reccount() || !(h.marks == marks_of(t.path(), t.memo_path()))) return nullptr;
  std::unique_ptr<CheckedTable> c(new CheckedTable);
  c->names_ = (h.flags & kHasNames) != 0;
  c->from_file_ = true;
  c->seen_ = h.marks;
  c->count_ = h.count;
  c->run_count_ = h.run;
  if (h.run > 0) {
    c->map_len_ = static_cast<size_t>(kHeaderSize + kEntry * h.run);
    // Mapped from offset 0 because an offset must be a multiple of the page size; run_ then skips
    // the header.
    void* m = ::mmap(nullptr, c->map_len_, PROT_READ, MAP_SHARED, f.fd, 0);
    if (m == MAP_FAILED) return nullptr;
    c->map_ = m;
    c->run_ = static_cast<const unsigned char*>(m) + kHeaderSize;
  }
  for (size_t i = 0; i + kEntry <= tail.size(); i += kEntry)
    c->tail_.push_back(get_entry(reinterpret_cast<const unsigned char*>(tail.data()) + i));
  // extend appends in order of arrival, and with_hash needs the tail sorted for its binary search.
  std::sort(c->tail_.begin(), c->tail_.end());
  return c;
}

std::unique_ptr<CheckedTable> CheckedTable::of(wp::db::Table& t) {
  std::unique_ptr<CheckedTable> c(new CheckedTable);
  // Taken before the scan, so that a table changed while it is being read no longer matches the
  // saved marks.
  c->seen_ = marks_of(t.path(), t.memo_path());
  c->count_ = t.reccount();
  const int l = t.field_index(fld::G_LNAME), f = t.field_index(fld::G_FNAME);
  c->names_ = l >= 0 && f >= 0;
  if (!c->names_) return c;
  const bool hide = t.hide_deleted();
  // Deleted records are skipped whatever the caller's setting, which is put back after the loop;
  // the table's position is not.
  t.set_hide_deleted(true);
  c->sorted_.reserve(t.reccount());
  for (t.go_top(); !t.eof(); t.skip(1))
    c->sorted_.push_back({name_hash(wp::trim_right(t.get(l).str), wp::trim_right(t.get(f).str)), t.recno()});
  t.set_hide_deleted(hide);
  std::sort(c->sorted_.begin(), c->sorted_.end());
  return c;
}

// Gives candidates only: different names may share a hash, so the caller must compare the names
// themselves.
std::vector<uint32_t> CheckedTable::with_hash(uint64_t h) const {
  std::vector<uint32_t> out;
  auto keep = [&](uint32_t r) {
    // The run is outside the checksum, so a record number from it is checked against the table's
    // range before use.
    if (r >= 1 && r <= count_) out.push_back(r);
  };
  if (run_) {
    // Finds the first entry with a hash not below h; the loop after it walks the equal ones, as
    // several records can bear one name.
    uint64_t lo = 0, hi = run_count_;
    while (lo < hi) {
      uint64_t mid = lo + (hi - lo) / 2;
      if (get64(run_ + kEntry * mid) < h) lo = mid + 1;
      else hi = mid;
    }
    for (; lo < run_count_ && get64(run_ + kEntry * lo) == h; ++lo) keep(get32(run_ + kEntry * lo + 8));
  }
  for (auto it = std::lower_bound(sorted_.begin(), sorted_.end(), NameEntry{h, 0});
       it != sorted_.end() && it->hash == h; ++it)
    keep(it->recno);
  for (auto it = std::lower_bound(tail_.begin(), tail_.end(), NameEntry{h, 0}); it != tail_.end() && it->hash == h;
       ++it)
    keep(it->recno);
  return out;
}

void CheckedTable::save(const std::string& table_path) const {
  if (from_file_) return;  // the file holds it already
  try {
    const std::vector<NameEntry>& all = sorted_;
    Header h;
    h.flags = names_ ? kHasNames : 0;
    h.count = count_;
    h.marks = seen_;
    h.run = all.size();
    std::string bytes(kHeaderSize + kEntry * all.size(), '\0');
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    encode_header(p, h);
    // Must follow encode_header, which clears this field; a newly saved file has no tail, hence
    // the empty string.
    put32(p + kCrcAt, header_crc(p, ""));
    for (size_t i = 0; i < all.size(); ++i) put_entry(p + kHeaderSize + kEntry * i, all[i]);
    wp::fs::write_atomic(path_for(table_path), bytes);
  } catch (const std::exception&) {
    // Left as it was: void for the table as it is now.
  }
}

// Brings the file up to date after records first to count were appended; before holds the marks
// from ahead of the append. On any mismatch it returns with the old header in place, whose marks
// no longer fit the changed table, so read refuses it.
void CheckedTable::extend(const std::string& table_path, const std::string& memo_path, const TableMarks& before,
                          uint32_t first, uint32_t count, const std::vector<NameEntry>& added) {
  Fd f;
  f.fd = ::open(path_for(table_path).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (f.fd < 0) return;
  Header h;
  std::string tail;
  uint64_t size = 0;
  if (!read_head(f.fd, h, tail, size)) return;
  // The new records must follow directly on those covered: with 100 on file, first must be 101,
  // and a count of 103 then needs three entries in added.
  if (!(h.marks == before) || h.count + 1 != first || count < h.count) return;
  const bool names = (h.flags & kHasNames) != 0;
  if (names && added.size() != count - h.count) return;
  const std::vector<NameEntry> none;
  const std::vector<NameEntry>& entries = names ? added : none;
  if (h.tail + entries.size() > tail_room(h.run)) return;
  std::string more(kEntry * entries.size(), '\0');
  for (size_t i = 0; i < entries.size(); ++i)
    put_entry(reinterpret_cast<unsigned char*>(more.data()) + kEntry * i, entries[i]);
  // Written past the tail the old header describes, and before the new header, so if this write
  // fails the old header and its checksum still agree.
  const uint64_t at = kHeaderSize + kEntry * (h.run + h.tail);
  if (!more.empty() &&
      ::pwrite(f.fd, more.data(), more.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(more.size()))
    return;
  h.count = count;
  h.tail += entries.size();
  h.marks = marks_of(table_path, memo_path);
  unsigned char p[kHeaderSize];
  encode_header(p, h);
  put32(p + kCrcAt, header_crc(p, tail + more));
  (void)!::pwrite(f.fd, p, kHeaderSize, 0);
}

}  // namespace cli
