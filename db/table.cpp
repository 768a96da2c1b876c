// The table engine: one open .dbf (mapped read-only for reading, written
// with pwrite), its .dbt, and the attached indexes kept in memory.
//
// Write order, so that a death at any moment leaves whole files:
//  * a field change is written in place (one pwrite of the field bytes);
//    a memo text goes to new blocks first, then the memo header, then the
//    record's block number;
//  * an appended record and the 1Ah after it are written before the
//    header's record count (a longer file than the count says is read as
//    the count says);
//  * pack, copy_to and create_table write complete new files under
//    temporary names and swap them in with replace_table_files;
//  * index files are rewritten whole through write_atomic, when the table
//    is closed, its indexes are closed or built, or it is packed -- not on
//    every flush.  The indexes in memory are always current; what the
//    files on the disk lag behind is rebuilt from the table at the first
//    opening of the next run, so a death at any moment loses no record
//    from any order.
//
// The current record's index entries move once per record, not once per
// field: a change marks the record's entries stale (their keys as the
// indexes hold them are kept), and the entries are moved to the record's
// new keys before anything reads or moves in an index -- a movement, a
// seek, a change of order, a write of the index files.  An appended record
// gets its entries that way too, at its final keys.
#include "db/table.h"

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
#include "db/index_set.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace wp::db {
using fs::pread_all;
using fs::pwrite_all;

namespace {

constexpr const char* kIntentMagic = "WPREPLACE 1";
constexpr const char* kNewSuffix = ".new";
constexpr const char* kIntentExt = ".swp";
// Entries checked against the table when an index file is attached.
constexpr size_t kIndexSamples = 48;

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
// Path without its extension, and the extension (with the dot).
std::pair<std::string, std::string> split_ext(const std::string& path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return {path, ""};
  return {path.substr(0, dot), path.substr(dot)};
}
// A path given by the program: bare names live beside `anchor`.
std::string beside(const std::string& anchor, const std::string& given) {
  if (given.find('/') != std::string::npos) return given;
  return join(dir_part(anchor), given);
}
std::string resolve_path(const std::string& path) {
  return fs::resolve(dir_part(path), name_part(path));
}

void today_ymd(int& y, int& m, int& d) { date::to_ymd(SystemClock().today(), y, m, d); }


// A new file written front to back through a buffer, then synced.
class NewFile {
 public:
  explicit NewFile(std::string path) : path_(std::move(path)) {
    fd_ = fs::create_temporary(path_);
    buf_.reserve(kBuf);
  }
  // A file that was not finished (its writing failed) is removed at once:
  // a partial copy must not keep the disk full.
  ~NewFile() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(path_.c_str());
    }
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  void append(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kBuf) drain();
  }
  uint64_t size() const { return pos_ + buf_.size(); }
  void write_at(uint64_t off, std::string_view s) {
    drain();
    pwrite_all(fd_, s.data(), s.size(), off, path_);
  }
  void finish() {
    drain();
    if (::fsync(fd_) != 0) throw errno_error("Write error", path_, errno);
    ::close(fd_);
    fd_ = -1;
  }

 private:
  static constexpr size_t kBuf = 1 << 20;
  void drain() {
    if (buf_.empty()) return;
    pwrite_all(fd_, buf_.data(), buf_.size(), pos_, path_);
    pos_ += buf_.size();
    buf_.clear();
  }
  std::string path_;
  int fd_ = -1;
  uint64_t pos_ = 0;
  std::string buf_;
};

struct TempNames {
  std::string dbf, dbt, intent;
};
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

}  // namespace

// Write new files with `write` and swap them in for dbf_path.  When a step
// fails before the replacement note exists, the new files are removed
// before the error goes on; after it, the next opening rolls forward.
static void write_and_replace(const TempNames& tmp, const std::string& dbf_path, const std::function<void()>& write) {
  try {
    write();
    replace_table_files(tmp.dbf, dbf_path);
  } catch (...) {
    if (!file_exists(tmp.intent)) {
      fs::remove_file(tmp.dbf);
      fs::remove_file(tmp.dbt);
      fs::remove_file(tmp.intent + ".tmp");
    }
    throw;
  }
}

std::string memo_path_for(const std::string& dbf_path) {
  auto [stem, ext] = split_ext(dbf_path);
  bool upper = !ext.empty() && ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
  std::string want = stem + (upper ? ".DBT" : ".dbt");
  return resolve_path(want);
}

// ---------------------------------------------------------------------------

struct Table::Impl {
  struct Index {
    Index(std::string p, std::string text, expr::Expr e) : path(std::move(p)), key_text(std::move(text)), ex(std::move(e)) {}
    std::string path;
    std::string key_text;
    expr::Expr ex;
    char type = 'C';
    // Sorted by (key, record number), each pair once.
    idx::EntrySet set;
    bool dirty = false;
    // A key of text fields joined by + (inside UPPER or not) is copied
    // straight from the record: the fields' (offset, width), in order.
    // None: the key goes through the evaluator.
    std::vector<std::pair<size_t, size_t>> parts;
    size_t key_len = 0;  // the widths of parts added up
    bool upper = false;
  };

  // Reads the fields of one raw record for expressions.
  class Ctx : public expr::Context {
   public:
    Ctx(const Impl& t, const char* raw, uint32_t recno) : t_(t), raw_(raw), recno_(recno) {}
    std::optional<Value> field(std::string_view alias, std::string_view name) override {
      if (!alias.empty() && !iequal_ascii(alias, t_.alias)) return std::nullopt;
      int i = t_.find_field(name);
      if (i < 0) return std::nullopt;
      return t_.value_of(i, raw_);
    }
    uint32_t recno() override { return recno_; }
    bool deleted() override { return raw_[0] == dbf::kDeleted; }

   private:
    const Impl& t_;
    const char* raw_;
    uint32_t recno_;
  };

  std::string path, memo_path, alias;
  bool exclusive = true;
  int fd = -1;
  dbf::Header h;
  std::vector<FieldDef> defs;
  const char* map = nullptr;
  size_t map_len = 0;
  uint64_t file_len = 0;
  dbt::MemoFile memo;

  uint32_t recno = 1;
  bool bof = false;
  bool found = false;
  bool hide = false;
  bool stamped = false;  // header date written this session
  bool marked = false;   // the header carries the code page 437 mark
  uint32_t deleted = 0;  // records marked deleted
  uint32_t opened_count = 0;  // records when the files were opened
  std::string rec;       // the current record (blank at end of file)
  std::string blank;

  std::vector<std::unique_ptr<Index>> indexes;
  int order = 0;
  idx::EntrySet::iterator it;  // current entry of the controlling index
  // The current record's entries are not yet at the keys of `rec`: they
  // are at stale_keys (one per index), or, for a record appended since,
  // not in the indexes at all (stale_new).
  bool stale = false;
  bool stale_new = false;
  std::vector<std::string> stale_keys;
  std::unordered_map<std::string, expr::Expr> compiled;
  // A table saved by another program in another code page (or in UTF-8):
  // its records converted to code page 437 in memory, where `map` points,
  // until the first write stores them so (settle_code_page).
  std::unique_ptr<codepage::Converter> foreign;
  std::string converted;

  ~Impl() { release(); }

  // --- files ---------------------------------------------------------------
  void release() {
    if (map && !foreign) ::munmap(const_cast<char*>(map), map_len);
    map = nullptr;
    map_len = 0;
    foreign.reset();
    converted.clear();
    if (fd >= 0) ::close(fd);
    fd = -1;
    memo.close();
  }

  void open_files() {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw errno_error("Open error", path, errno);
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      int e = errno;
      release();
      if (e == EWOULDBLOCK) throw FileError("Sharing violation", path, dos::SharingViolation);
      throw errno_error("Lock error", path, e);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) throw errno_error("Open error", path, errno);
    if (!S_ISREG(st.st_mode)) throw FileError("Not a table file", path, dos::AccessDenied, false);
    file_len = static_cast<uint64_t>(st.st_size);
    std::string head(std::min<uint64_t>(file_len, dbf::kPrefixSize), '\0');
    pread_all(fd, head.data(), head.size(), 0, path);
    size_t need = dbf::needed_prefix(head);
    if (need > head.size() && need <= file_len) {
      head.resize(need);
      pread_all(fd, head.data(), need, 0, path);
    }
    h = dbf::parse_header(head, file_len, path);
    marked = static_cast<uint8_t>(head[dbf::kCodePageOffset]) == dbf::kCodePage437;
    defs.clear();
    for (const auto& f : h.fields) defs.push_back(f.def);
    blank = dbf::blank_record(h);
    memo_path.clear();
    if (h.has_memo()) {
      memo_path = memo_path_for(path);
      memo.open(memo_path);
    }
    map_file(file_len);
    read_foreign(static_cast<uint8_t>(head[dbf::kCodePageOffset]));
    count_deleted();
    opened_count = h.count;
  }

  // The character set of a table saved by another program: the one its
  // code page mark names, or UTF-8 when the mark is 0 and the character
  // fields hold valid UTF-8 multi-byte sequences and nothing else above
  // 127; its records are then read converted.
  void read_foreign(uint8_t mark) {
    std::optional<std::string> charset = codepage::charset_of(mark);
    if (!charset && mark == 0) {
      int kind = 0;
      for (uint32_t r = 1; r <= h.count && kind >= 0; ++r)
        for (const auto& f : h.fields) {
          if (f.def.type != 'C') continue;
          int k = codepage::utf8_kind(std::string_view(raw(r) + f.offset, static_cast<size_t>(f.def.width)));
          if (k != 0) kind = k;
          if (kind < 0) break;
        }
      if (kind == 1) charset = "UTF-8";
    }
    if (!charset) return;
    auto conv = codepage::Converter::make(*charset);
    if (!conv) return;
    std::string bytes(map, offset_of(h.count + 1));
    for (uint32_t r = 1; r <= h.count; ++r)
      for (const auto& f : h.fields) {
        if (f.def.type != 'C') continue;
        char* at = bytes.data() + offset_of(r) + f.offset;
        size_t w = static_cast<size_t>(f.def.width);
        std::string text = pad_right(conv->to_cp437(std::string_view(at, w)), w);
        std::memcpy(at, text.data(), w);
      }
    ::munmap(const_cast<char*>(map), map_len);
    converted = std::move(bytes);
    map = converted.data();
    map_len = converted.size();
    foreign = std::move(conv);
  }

  // Before the first write to a table read in another code page: the
  // original files kept as the table's backup (.bkf, .bkt), then the
  // table stored anew in code page 437, its records where they were.
  void settle_code_page() {
    if (!foreign) return;
    auto [stem, ext] = split_ext(path);
    bool upper = ext == ".DBF";
    fs::copy_atomic(path, resolve_path(stem + (upper ? ".BKF" : ".bkf")));
    if (h.has_memo()) fs::copy_atomic(memo_path, resolve_path(stem + (upper ? ".BKT" : ".bkt")));
    fs::crash_point("codepage:backup");
    std::vector<uint32_t> all;
    for (uint32_t r = 1; r <= h.count; ++r) all.push_back(r);
    TempNames tmp = temp_names(path);
    write_and_replace(tmp, path, [&] {
      write_copy(all, tmp.dbf, true);
      if (!h.has_memo()) fs::remove_file(tmp.dbt);
    });
    release();
    stamped = false;
    open_files();
  }

  void map_file(uint64_t need) {
    if (map && need <= map_len) return;
    if (map) ::munmap(const_cast<char*>(map), map_len);
    map = nullptr;
    // Room to grow: pages past the end of the file become readable as
    // appends reach them.
    uint64_t len = std::max<uint64_t>({need * 2, need + (8u << 20), 1u << 16});
    long page = ::sysconf(_SC_PAGESIZE);
    len = (len + static_cast<uint64_t>(page) - 1) / static_cast<uint64_t>(page) * static_cast<uint64_t>(page);
    void* p = ::mmap(nullptr, static_cast<size_t>(len), PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) throw errno_error("Read error", path, errno);
    map = static_cast<const char*>(p);
    map_len = static_cast<size_t>(len);
  }

  // One look at each record's flag.
  void count_deleted() {
    deleted = 0;
    for (uint32_t r = 1; r <= h.count; ++r)
      if (raw(r)[0] == dbf::kDeleted) ++deleted;
  }

  uint64_t offset_of(uint32_t r) const {
    return h.header_size + static_cast<uint64_t>(r - 1) * h.record_size;
  }
  const char* raw(uint32_t r) const { return map + offset_of(r); }
  bool hidden(uint32_t r) const { return hide && raw(r)[0] == dbf::kDeleted; }
  bool at_eof() const { return recno > h.count; }

  void write_header() {
    int y, m, d;
    today_ymd(y, m, d);
    unsigned char b[7];
    b[0] = static_cast<unsigned char>(std::clamp(y - 1900, 0, 255));
    b[1] = static_cast<unsigned char>(m);
    b[2] = static_cast<unsigned char>(d);
    dbf::put_le32(b + 3, h.count);
    pwrite_all(fd, b, sizeof b, 1, path);
    if (!marked) {
      // A table written by an older program or another tool: the texts the
      // program writes are code page 437, and the header says so.
      const char mark = static_cast<char>(dbf::kCodePage437);
      pwrite_all(fd, &mark, 1, dbf::kCodePageOffset, path);
      marked = true;
    }
    stamped = true;
  }
  void touch() {
    if (!stamped) write_header();
  }

  // --- fields --------------------------------------------------------------
  int find_field(std::string_view name) const {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (size_t i = 0; i < defs.size(); ++i)
      if (iequal_ascii(defs[i].name, name)) return static_cast<int>(i);
    return -1;
  }
  Value value_of(int i, const char* record) const {
    const auto& f = h.fields[static_cast<size_t>(i)];
    if (f.def.type != 'M') return dbf::decode_field(f.def, record + f.offset);
    return Value::C(memo_text(f, record));
  }
  std::string memo_text(const dbf::Field& f, const char* record) const {
    long long block = dbf::memo_block(record + f.offset);
    if (block < 0) throw FileError("Damaged memo field " + f.def.name, path, dos::InvalidData, false);
    if (block == 0) return "";
    if (block > 0xFFFFFFFFll) throw FileError("Memo block past the end", memo_path, dos::InvalidData, false);
    if (foreign) return foreign->to_cp437(memo.read(static_cast<uint32_t>(block)));
    return memo.read(static_cast<uint32_t>(block));
  }

  // --- keys ----------------------------------------------------------------
  // Make the key of `ix` a direct copy when it is text fields of this table
  // joined by + (the evaluator would give the same bytes, slower).
  void plan_key(Index& ix) const {
    ix.parts.clear();
    ix.key_len = 0;
    bool upper = false;
    auto names = ix.ex.joined_names(upper);
    if (!names || names->empty()) return;
    std::vector<std::pair<size_t, size_t>> parts;
    size_t total = 0;
    for (const auto& name : *names) {
      int i = find_field(name);
      if (i < 0) return;  // a memory variable, or an error the evaluator reports
      const auto& f = h.fields[static_cast<size_t>(i)];
      if (f.def.type != 'C') return;
      parts.emplace_back(f.offset, static_cast<size_t>(f.def.width));
      total += static_cast<size_t>(f.def.width);
    }
    if (total > 65535) return;  // the evaluator refuses such a text
    ix.parts = std::move(parts);
    ix.key_len = total;
    ix.upper = upper;
  }
  std::string direct_key(const Index& ix, const char* record) const {
    std::string k(ix.key_len, ' ');
    char* out = k.data();
    for (const auto& [off, width] : ix.parts) {
      std::memcpy(out, record + off, width);
      out += width;
    }
    if (ix.upper) cp437::upper_in_place(k);
    return k;
  }
  std::string key_of(const Index& ix, const char* record, uint32_t r) const {
    if (!ix.parts.empty()) return direct_key(ix, record);
    Ctx ctx(*this, record, r);
    return idx::encode_key(ix.ex.eval(ctx));
  }
  std::vector<std::string> keys_of(const char* record, uint32_t r) const {
    std::vector<std::string> out;
    out.reserve(indexes.size());
    for (const auto& ix : indexes) out.push_back(key_of(*ix, record, r));
    return out;
  }
  static idx::EntrySet::iterator find_entry(idx::EntrySet& v, const idx::Entry& e) {
    auto i = v.lower_bound(e);
    return i != v.end() && *i == e ? i : v.end();
  }
  static idx::EntrySet::iterator insert_entry(idx::EntrySet& v, idx::Entry&& e) { return v.insert(std::move(e)); }
  // Give the entry `from` the key of `to`.
  static idx::EntrySet::iterator move_entry(idx::EntrySet& v, const idx::Entry& from, idx::Entry&& to) {
    auto i = find_entry(v, from);
    if (i != v.end()) v.erase(i);
    return v.insert(std::move(to));
  }
  // Before the current record (not at end of file) changes: remember the
  // keys its entries are at, once until the next settle().
  void mark_stale() {
    if (stale || indexes.empty()) return;
    stale_keys = keys_of(rec.data(), recno);
    stale_new = false;
    stale = true;
  }
  // Move the current record's entries to the keys of rec (insert them, for
  // an appended record).
  void settle() {
    if (!stale) return;
    stale = false;
    for (size_t i = 0; i < indexes.size(); ++i) {
      Index& ix = *indexes[i];
      std::string key = key_of(ix, rec.data(), recno);
      idx::EntrySet::iterator at;
      if (stale_new) {
        at = insert_entry(ix.set, idx::Entry{std::move(key), recno});
      } else if (stale_keys[i] != key) {
        at = move_entry(ix.set, idx::Entry{stale_keys[i], recno}, idx::Entry{std::move(key), recno});
      } else {
        continue;
      }
      ix.dirty = true;
      if (static_cast<int>(i) + 1 == order) it = at;
    }
    stale_keys.clear();
    stale_new = false;
  }

  void build(Index& ix) {
    std::vector<idx::Entry> v;
    v.reserve(h.count);
    if (!ix.parts.empty()) {
      ix.type = 'C';
      for (uint32_t r = 1; r <= h.count; ++r) v.push_back(idx::Entry{direct_key(ix, raw(r)), r});
    } else {
      for (uint32_t r = 1; r <= h.count; ++r) {
        Ctx ctx(*this, raw(r), r);
        Value val = ix.ex.eval(ctx);
        if (r == 1) ix.type = idx::key_type(val);
        v.push_back(idx::Entry{idx::encode_key(std::move(val)), r});
      }
    }
    if (h.count == 0) {
      Ctx ctx(*this, blank.data(), 1);
      ix.type = idx::key_type(ix.ex.eval(ctx));
    }
    std::sort(v.begin(), v.end());
    ix.set.assign(std::move(v));
    ix.dirty = true;
  }

  void save(Index& ix) {
    settle();
    if (!ix.dirty) return;
    // A rebuild of an unchanged table gives the very file there already:
    // it is kept.  An index file only gets its name by a rename after its
    // bytes were synced, so the bytes found there are on the disk.
    std::string bytes = idx::encode(ix.key_text, ix.type, h.count, ix.set);
    if (!fs::holds_exactly(ix.path, bytes)) fs::write_atomic(ix.path, bytes);
    ix.dirty = false;
  }

  Index* controlling() const { return order > 0 ? indexes[static_cast<size_t>(order - 1)].get() : nullptr; }

  // --- movement ------------------------------------------------------------
  void set_eof() {
    recno = h.count + 1;
    rec = blank;
    if (auto* ix = controlling()) it = ix->set.end();
  }
  void load(uint32_t r) {
    recno = r;
    rec.assign(raw(r), h.record_size);
  }
  // Position the controlling index's iterator on record r (already loaded).
  void locate(uint32_t r) {
    Index* ix = controlling();
    if (!ix) return;
    it = find_entry(ix->set, idx::Entry{key_of(*ix, raw(r), r), r});
    if (it == ix->set.end()) {
      // The key depends on something outside the record (a date function):
      // fall back to a scan for the record number.
      for (it = ix->set.begin(); it != ix->set.end() && it->recno != r; ++it) {
      }
    }
  }
  bool first_visible() {
    if (Index* ix = controlling()) {
      for (auto i = ix->set.begin(); i != ix->set.end(); ++i)
        if (!hidden(i->recno)) {
          it = i;
          load(i->recno);
          return true;
        }
      return false;
    }
    for (uint32_t r = 1; r <= h.count; ++r)
      if (!hidden(r)) {
        load(r);
        return true;
      }
    return false;
  }
  bool last_visible() {
    if (Index* ix = controlling()) {
      for (auto i = ix->set.end(); i != ix->set.begin();) {
        --i;
        if (!hidden(i->recno)) {
          it = i;
          load(i->recno);
          return true;
        }
      }
      return false;
    }
    for (uint32_t r = h.count; r >= 1; --r)
      if (!hidden(r)) {
        load(r);
        return true;
      }
    return false;
  }
  // One visible record forward / back from the current one (not at eof).
  bool step(int dir) {
    if (Index* ix = controlling()) {
      auto i = it;
      if (i == ix->set.end()) return false;
      while (true) {
        if (dir > 0) {
          ++i;
          if (i == ix->set.end()) return false;
        } else {
          if (i == ix->set.begin()) return false;
          --i;
        }
        if (!hidden(i->recno)) {
          it = i;
          load(i->recno);
          return true;
        }
      }
    }
    uint32_t r = recno;
    while (true) {
      if (dir > 0) {
        if (r >= h.count) return false;
        ++r;
      } else {
        if (r <= 1) return false;
        --r;
      }
      if (!hidden(r)) {
        load(r);
        return true;
      }
    }
  }

  void go_top() {
    settle();
    bof = false;
    found = false;
    if (!first_visible()) {
      set_eof();
      bof = true;
    }
  }

  // --- writing records -----------------------------------------------------
  void write_field(const dbf::Field& f) {
    pwrite_all(fd, rec.data() + f.offset, static_cast<size_t>(f.def.width), offset_of(recno) + f.offset, path);
  }

  // Remove the records after `count` that an append of this session added
  // (after a failure part-way through it).  The header's count goes back
  // first, so a death at any moment leaves the old records only; shrinking
  // the file and rewriting bytes in place need no new room on the disk.
  // Errors are not raised: the caller is already reporting one.
  void take_back(uint32_t count) {
    if (stale && stale_new && recno == h.count && count + 1 == h.count) {
      // Only the appended record, whose entries never went in.
      stale = false;
      stale_new = false;
    } else {
      settle();
      for (auto& ix : indexes) {
        ix->set.erase_if([count](const idx::Entry& e) { return e.recno > count; });
        ix->dirty = true;
      }
    }
    for (uint32_t r = count + 1; r <= h.count; ++r)
      if (raw(r)[0] == dbf::kDeleted) --deleted;
    h.count = count;
    try {
      write_header();
      uint64_t end = offset_of(count + 1);
      if (::ftruncate(fd, static_cast<off_t>(end + 1)) == 0) {
        file_len = end + 1;
        const char eof = static_cast<char>(dbf::kFileEnd);
        pwrite_all(fd, &eof, 1, end, path);
      }
      ::fsync(fd);
    } catch (const FileError&) {
      // The record count in memory is what the program goes by; the next
      // flush writes it again.
    }
    bof = false;
    found = false;
    set_eof();
  }

  // --- whole-table copies --------------------------------------------------
  // Write the records `which` (in that order) into new files at new_dbf
  // (and its .dbt), with memo texts copied into a fresh memo file.
  void write_copy(const std::vector<uint32_t>& which, const std::string& new_dbf, bool keep_flags = false) {
    std::string new_dbt = memo_path_for(new_dbf);
    bool has_memo = h.has_memo();
    int y, m, d;
    today_ymd(y, m, d);
    NewFile out(new_dbf);
    std::unique_ptr<NewFile> mout;
    uint32_t next_block = 1;
    if (has_memo) {
      mout = std::make_unique<NewFile>(new_dbt);
      mout->append(dbt::encode_header(0));
    }
    out.append(dbf::encode_header(defs, static_cast<uint32_t>(which.size()), y, m, d));
    std::string r;
    for (uint32_t n : which) {
      r.assign(raw(n), h.record_size);
      if (!keep_flags) r[0] = dbf::kLive;
      if (has_memo) {
        for (const auto& f : h.fields) {
          if (f.def.type != 'M') continue;
          std::string text = memo_text(f, r.data());
          uint32_t block = 0;
          if (!text.empty()) {
            block = next_block;
            std::string blocks = dbt::encode_text(text);
            mout->append(blocks);
            next_block += static_cast<uint32_t>(blocks.size() / dbt::kBlockSize);
          }
          dbf::encode_field(f.def, Value::N(block), r.data() + f.offset, new_dbf);
        }
      }
      out.append(r);
    }
    out.append(std::string(1, static_cast<char>(dbf::kFileEnd)));
    if (mout) {
      mout->write_at(0, dbt::encode_header(next_block));
      mout->finish();
      fs::crash_point("copy:memo_written");
    }
    out.finish();
    fs::crash_point("copy:table_written");
  }

  std::vector<uint32_t> live_in_order() const {
    std::vector<uint32_t> v;
    v.reserve(h.count);
    if (Index* ix = controlling()) {
      for (const auto& e : ix->set)
        if (raw(e.recno)[0] != dbf::kDeleted) v.push_back(e.recno);
    } else {
      for (uint32_t r = 1; r <= h.count; ++r)
        if (raw(r)[0] != dbf::kDeleted) v.push_back(r);
    }
    return v;
  }
};

// ---------------------------------------------------------------------------

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Table::~Table() {
  try {
    close();
  } catch (...) {
    // Nothing to report to from a destructor; the files are whole anyway.
  }
}

std::unique_ptr<Table> Table::open(const std::string& dbf_path, bool exclusive) {
  std::string path = resolve_path(dbf_path);
  // Recovery touches the files only when nobody else has the table open.
  if (int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    bool busy = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (busy) throw FileError("Sharing violation", path, dos::SharingViolation);
  }
  recover_replace(path);
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->exclusive = exclusive;
  impl->alias = upper_ascii(split_ext(name_part(path)).first);
  impl->open_files();
  impl->go_top();
  return std::unique_ptr<Table>(new Table(std::move(impl)));
}

void Table::close() {
  Impl& t = *impl_;
  if (t.fd < 0) return;
  flush();
  for (auto& ix : t.indexes) t.save(*ix);
  t.indexes.clear();
  t.order = 0;
  t.release();
}

const std::string& Table::path() const { return impl_->path; }
const std::string& Table::memo_path() const { return impl_->memo_path; }
const std::vector<FieldDef>& Table::fields() const { return impl_->defs; }
const std::string& Table::alias() const { return impl_->alias; }
void Table::set_alias(std::string alias) { impl_->alias = upper_ascii(alias); }
int Table::field_index(std::string_view name) const { return impl_->find_field(name); }

uint32_t Table::reccount() const { return impl_->h.count; }
uint32_t Table::recno() const { return impl_->recno; }
bool Table::eof() const { return impl_->at_eof(); }
bool Table::bof() const { return impl_->bof; }
bool Table::deleted() const { return !impl_->at_eof() && impl_->rec[0] == dbf::kDeleted; }
bool Table::found() const { return impl_->found; }
bool Table::hide_deleted() const { return impl_->hide; }
void Table::set_hide_deleted(bool on) { impl_->hide = on; }

void Table::go_top() { impl_->go_top(); }

void Table::go_bottom() {
  Impl& t = *impl_;
  t.settle();
  t.bof = false;
  t.found = false;
  if (!t.last_visible()) {
    t.set_eof();
    t.bof = true;
  }
}

void Table::go_to(uint32_t r) {
  Impl& t = *impl_;
  t.settle();
  t.bof = false;
  t.found = false;
  if (r < 1 || r > t.h.count) {
    t.set_eof();
    return;
  }
  t.load(r);
  t.locate(r);
}

void Table::skip(long n) {
  Impl& t = *impl_;
  t.settle();
  t.found = false;
  if (n == 0) {
    if (!t.at_eof()) t.load(t.recno);
    return;
  }
  t.bof = false;
  if (n > 0) {
    for (long k = 0; k < n && !t.at_eof(); ++k)
      if (!t.step(+1)) t.set_eof();
    return;
  }
  for (long k = 0; k < -n; ++k) {
    if (t.at_eof()) {
      if (!t.last_visible()) {
        t.set_eof();
        t.bof = true;
        return;
      }
      continue;
    }
    if (!t.step(-1)) {
      t.go_top();
      t.bof = true;
      return;
    }
  }
}

Value Table::get(int field) const {
  const Impl& t = *impl_;
  if (field < 0 || static_cast<size_t>(field) >= t.defs.size())
    throw FileError("Field number out of range", t.path, dos::InvalidFunction, false);
  return t.value_of(field, t.rec.data());
}

Value Table::get(std::string_view name) const {
  int i = impl_->find_field(name);
  if (i < 0) throw FileError("Variable not found: " + std::string(name), impl_->path, dos::InvalidFunction, false);
  return get(i);
}

bool Table::value_damaged(int field) const {
  const Impl& t = *impl_;
  if (field < 0 || static_cast<size_t>(field) >= t.defs.size() || t.at_eof()) return false;
  const dbf::Field& f = t.h.fields[static_cast<size_t>(field)];
  std::string text;
  for (char c : std::string_view(t.rec.data() + f.offset, static_cast<size_t>(f.def.width)))
    if (c != ' ' && c != '\0') text.push_back(c);
  if (text.empty()) return false;
  if (f.def.type == 'D')
    return text != "00000000" && date::stod(std::string_view(t.rec.data() + f.offset, 8)) == 0;
  if (f.def.type == 'N') {
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    return end != text.c_str() + text.size() || !std::isfinite(d);
  }
  return false;
}

void Table::put(int field, const Value& v) {
  Impl& t = *impl_;
  if (field < 0 || static_cast<size_t>(field) >= t.defs.size())
    throw FileError("Field number out of range", t.path, dos::InvalidFunction, false);
  t.settle_code_page();
  if (t.at_eof()) throw FileError("No record to replace (end of file)", t.path, dos::InvalidFunction, false);
  const dbf::Field& f = t.h.fields[static_cast<size_t>(field)];
  std::string next = t.rec;
  if (f.def.type == 'M') {
    if (!v.is_char()) throw FileError("Data type mismatch in field " + f.def.name, t.path, dos::InvalidFunction, false);
    bool same = false;
    try {
      same = t.memo_text(f, t.rec.data()) == v.str;
    } catch (const FileError&) {
      // A damaged pointer is simply replaced by the new text.
    }
    if (same) return;
    uint32_t block = v.str.empty() ? 0 : t.memo.append(v.str);
    dbf::encode_field(f.def, Value::N(block), next.data() + f.offset, t.path);
  } else {
    dbf::encode_field(f.def, v, next.data() + f.offset, t.path);
  }
  if (next == t.rec) return;
  t.mark_stale();
  t.touch();
  t.rec.swap(next);
  t.write_field(f);
  fs::crash_point("record:field");
}

void Table::put(std::string_view name, const Value& v) {
  int i = impl_->find_field(name);
  if (i < 0) throw FileError("Variable not found: " + std::string(name), impl_->path, dos::InvalidFunction, false);
  put(i, v);
}

void Table::append_blank() { append_stored(impl_->blank); }

// A new record stored as `record` (flag and fields), made current: the
// record and the 1Ah after it are written in one write before the header
// counts it, so a death leaves the table without it or with all of it.
void Table::append_stored(const std::string& record) {
  Impl& t = *impl_;
  t.settle();
  if (t.h.count == 0xFFFFFFFFu) throw FileError("Table full", t.path, dos::DiskFull, false);
  t.settle_code_page();
  uint32_t r = t.h.count + 1;
  uint64_t off = t.offset_of(r);
  std::string bytes = record;
  bytes.push_back(static_cast<char>(dbf::kFileEnd));
  pwrite_all(t.fd, bytes.data(), bytes.size(), off, t.path);
  uint64_t end = off + bytes.size();
  if (t.file_len > end && ::ftruncate(t.fd, static_cast<off_t>(end)) != 0)
    throw errno_error("Write error", t.path, errno);
  t.file_len = end;
  fs::crash_point("append:record");
  t.h.count = r;
  t.write_header();
  fs::crash_point("append:header");
  t.map_file(t.file_len);
  t.bof = false;
  t.found = false;
  t.load(r);
  // Its entries go in at the keys it has when it is next moved from (or
  // the index is next read): once, not once for every field put.
  if (!t.indexes.empty()) {
    t.stale = true;
    t.stale_new = true;
    t.stale_keys.clear();
    if (Impl::Index* ix = t.controlling()) t.it = ix->set.end();
  }
}

void Table::append_record(const std::vector<std::pair<std::string, Value>>& values) {
  Impl& t = *impl_;
  uint32_t before = t.h.count;
  // The whole record is made first (memo texts go to the memo file before
  // it), then appended in one write.
  std::string record = t.blank;
  for (const auto& [name, v] : values) {
    int i = t.find_field(name);
    if (i < 0) throw FileError("Variable not found: " + name, t.path, dos::InvalidFunction, false);
    const dbf::Field& f = t.h.fields[static_cast<size_t>(i)];
    if (f.def.type == 'M') {
      if (!v.is_char()) throw FileError("Data type mismatch in field " + f.def.name, t.path, dos::InvalidFunction, false);
      uint32_t block = v.str.empty() ? 0 : t.memo.append(v.str);
      dbf::encode_field(f.def, Value::N(block), record.data() + f.offset, t.path);
    } else {
      dbf::encode_field(f.def, v, record.data() + f.offset, t.path);
    }
  }
  try {
    append_stored(record);
    flush();
  } catch (...) {
    if (t.h.count > before) t.take_back(before);
    throw;
  }
}

bool Table::take_back_last() {
  Impl& t = *impl_;
  if (t.at_eof() || t.recno != t.h.count || t.recno <= t.opened_count) return false;
  t.take_back(t.h.count - 1);
  return true;
}

bool Table::remove_last() {
  Impl& t = *impl_;
  if (t.h.count == 0) return false;
  t.take_back(t.h.count - 1);
  return true;
}

std::string Table::record_bytes() const {
  const Impl& t = *impl_;
  return t.at_eof() ? std::string() : t.rec;
}

static void set_flag(Table::Impl& t, char flag) {
  if (t.at_eof() || t.rec[0] == flag) return;
  t.settle_code_page();
  std::string next = t.rec;
  next[0] = flag;
  t.mark_stale();
  t.touch();
  t.rec.swap(next);
  pwrite_all(t.fd, t.rec.data(), 1, t.offset_of(t.recno), t.path);
  if (flag == dbf::kDeleted) ++t.deleted;
  else --t.deleted;
  fs::crash_point("record:flag");
}

void Table::mark_deleted() { set_flag(*impl_, dbf::kDeleted); }
uint32_t Table::deleted_count() const { return impl_->deleted; }
void Table::recall() { set_flag(*impl_, dbf::kLive); }

void Table::flush() {
  Impl& t = *impl_;
  if (t.fd < 0) return;
  if (t.stamped) t.write_header();
  if (::fsync(t.fd) != 0) throw errno_error("Write error", t.path, errno);
  t.memo.sync();
}

// --- indexes -----------------------------------------------------------------

static std::string index_path(const Table::Impl& t, const std::string& base_path) {
  return resolve_path(beside(t.path, base_path) + idx::kExtension);
}

void Table::index_on(const std::string& key_text, const std::string& base_path) {
  Impl& t = *impl_;
  t.settle();
  std::string p = index_path(t, base_path);
  auto ix = std::make_unique<Impl::Index>(p, key_text, expr::Expr::compile(key_text));
  t.plan_key(*ix);
  t.build(*ix);
  t.save(*ix);
  size_t pos = t.indexes.size();
  for (size_t i = 0; i < t.indexes.size(); ++i)
    if (t.indexes[i]->path == p) pos = i;
  if (pos == t.indexes.size()) t.indexes.push_back(std::move(ix));
  else t.indexes[pos] = std::move(ix);
  t.order = static_cast<int>(pos) + 1;
  t.go_top();
}

void Table::set_index(const std::vector<std::string>& base_paths) {
  Impl& t = *impl_;
  close_indexes();
  std::vector<std::unique_ptr<Impl::Index>> attached;
  for (const auto& base : base_paths) {
    std::string p = index_path(t, base);
    fs::remove_file(p + ".tmp");
    idx::Contents c = idx::decode(fs::read_all(p), p);
    auto foreign = [&](const std::string& why) {
      return FileError("Index file does not belong to this table (" + why + ")", p, dos::InvalidData, false);
    };
    if (c.table_count != t.h.count) throw foreign("record count");
    std::unique_ptr<Impl::Index> ix;
    try {
      ix = std::make_unique<Impl::Index>(p, c.key_text, expr::Expr::compile(c.key_text));
      ix->type = c.key_type;
      if (ix->type == 'C') t.plan_key(*ix);
      // Spot checks: a spread of entries must carry the keys this table's
      // records give.
      size_t n = c.entries.size();
      size_t samples = std::min(n, kIndexSamples);
      for (size_t s = 0; s < samples; ++s) {
        const idx::Entry& e = c.entries[samples == 1 ? 0 : s * (n - 1) / (samples - 1)];
        if (t.key_of(*ix, t.raw(e.recno), e.recno) != e.key) throw foreign("keys");
      }
    } catch (const expr::ExprError& err) {
      throw foreign(err.what());
    }
    ix->set.assign(std::move(c.entries));
    attached.push_back(std::move(ix));
  }
  t.indexes = std::move(attached);
  t.order = t.indexes.empty() ? 0 : 1;
  t.go_top();
}

void Table::close_indexes() {
  Impl& t = *impl_;
  t.settle();
  for (auto& ix : t.indexes) t.save(*ix);
  t.indexes.clear();
  t.order = 0;
}

size_t Table::index_count() const { return impl_->indexes.size(); }

void Table::set_order(int n) {
  Impl& t = *impl_;
  if (n < 0 || static_cast<size_t>(n) > t.indexes.size())
    throw FileError("Index number out of range", t.path, dos::InvalidFunction, false);
  t.settle();
  t.order = n;
  if (t.at_eof()) t.set_eof();
  else t.locate(t.recno);
}

int Table::order() const { return impl_->order; }

std::string Table::index_key(int n) const {
  const Impl& t = *impl_;
  if (n < 1 || static_cast<size_t>(n) > t.indexes.size()) return "";
  return t.indexes[static_cast<size_t>(n - 1)]->key_text;
}

void Table::reindex() {
  Impl& t = *impl_;
  t.settle();
  for (auto& ix : t.indexes) {
    t.build(*ix);
    t.save(*ix);
  }
  if (t.at_eof()) t.set_eof();
  else t.locate(t.recno);
}

bool Table::seek(std::string_view prefix) {
  Impl& t = *impl_;
  Impl::Index* ix = t.controlling();
  if (!ix) throw FileError("No index in control for SEEK", t.path, dos::InvalidFunction, false);
  t.settle();
  t.bof = false;
  std::string key = idx::seek_key(ix->type, prefix);
  for (auto i = ix->set.lower_bound(idx::Entry{key, 0}); i != ix->set.end(); ++i) {
    if (i->key.compare(0, key.size(), key) != 0) break;
    if (t.hidden(i->recno)) continue;
    t.it = i;
    t.load(i->recno);
    t.found = true;
    return true;
  }
  t.set_eof();
  t.found = false;
  return false;
}

// --- whole table ---------------------------------------------------------------

void Table::pack() {
  Impl& t = *impl_;
  t.settle();
  t.settle_code_page();
  flush();
  std::vector<uint32_t> keep;
  keep.reserve(t.h.count);
  for (uint32_t r = 1; r <= t.h.count; ++r)
    if (t.raw(r)[0] != dbf::kDeleted) keep.push_back(r);
  TempNames tmp = temp_names(t.path);
  write_and_replace(tmp, t.path, [&] {
    t.write_copy(keep, tmp.dbf);
    fs::crash_point("pack:written");
  });
  // The old files are gone; take up the new ones.
  t.release();
  t.stamped = false;
  t.open_files();
  for (auto& ix : t.indexes) {
    t.build(*ix);
    t.save(*ix);
  }
  fs::crash_point("pack:indexed");
  t.go_top();
}

void Table::copy_to(const std::string& dbf_path) {
  Impl& t = *impl_;
  std::string target = beside(t.path, dbf_path);
  if (split_ext(target).second.empty()) target += ".dbf";
  target = resolve_path(target);
  struct stat a, b;
  if (::stat(target.c_str(), &b) == 0 && ::fstat(t.fd, &a) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    throw FileError("Cannot copy a table onto itself", target, dos::AccessDenied, false);
  // A table open elsewhere must not be replaced under its user.
  if (int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    if (locked) throw FileError("Sharing violation", target, dos::SharingViolation);
  }
  recover_replace(target);
  t.settle();
  flush();
  TempNames tmp = temp_names(target);
  write_and_replace(tmp, target, [&] {
    t.write_copy(t.live_in_order(), tmp.dbf);
    if (!t.h.has_memo()) fs::remove_file(tmp.dbt);
  });
}

Value Table::eval(std::string_view expr_text) {
  Impl& t = *impl_;
  std::string key(expr_text);
  auto found = t.compiled.find(key);
  if (found == t.compiled.end()) {
    if (t.compiled.size() > 64) t.compiled.clear();
    found = t.compiled.emplace(key, expr::Expr::compile(expr_text)).first;
  }
  Impl::Ctx ctx(t, t.rec.data(), t.recno);
  return found->second.eval(ctx);
}

std::optional<Value> Table::lookup(std::string_view alias, std::string_view name) const {
  const Impl& t = *impl_;
  if (!alias.empty() && !iequal_ascii(alias, t.alias)) return std::nullopt;
  int i = t.find_field(name);
  if (i < 0) return std::nullopt;
  return t.value_of(i, t.rec.data());
}

// --- creating and replacing files ------------------------------------------

void create_table(const std::string& dbf_path, const std::vector<FieldDef>& fields) {
  std::string path = resolve_path(dbf_path);
  std::vector<FieldDef> defs = dbf::normalize_fields(fields, path);
  bool memo = std::any_of(defs.begin(), defs.end(), [](const FieldDef& f) { return f.type == 'M'; });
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
  bool memo = file_exists(new_dbt);
  if (dir_part(new_dbf_path) != dir)
    throw FileError("Replacement table in another directory", new_dbf_path, dos::InvalidFunction, false);
  std::string intent = std::string(kIntentMagic) + "\n" + (memo ? name_part(new_dbt) : "-") + "\n" +
                       (memo ? name_part(dbt) : "-") + "\n" + name_part(new_dbf_path) + "\n" +
                       name_part(dbf_path) + "\n";
  fs::crash_point("replace:start");
  fs::write_atomic(names.intent, intent);
  fs::crash_point("replace:intent");
  if (memo) {
    fs::rename_durable(new_dbt, dbt);
    fs::crash_point("replace:memo");
  }
  fs::rename_durable(new_dbf_path, dbf_path);
  fs::crash_point("replace:table");
  fs::remove_file(names.intent);
  fs::fsync_dir_of(names.intent);
  fs::crash_point("replace:done");
}

void recover_replace(const std::string& dbf_path) {
  std::string dir = dir_part(dbf_path);
  TempNames names = temp_names(dbf_path);
  if (!file_exists(names.intent)) {
    fs::remove_file(names.dbf);
    fs::remove_file(names.dbt);
    fs::remove_file(names.intent + ".tmp");
    return;
  }
  std::string text = fs::read_all(names.intent);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  bool ok = lines.size() == 5 && lines[0] == kIntentMagic;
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
    bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (busy) return true;
  }
  return false;
}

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
  int cleaned = 0;
  for (const auto& path : stale)
    if (!file_exists(path)) ++cleaned;
  if (cleaned) fs::fsync_dir_of(join(d, "x"));
  return cleaned;
}

}  // namespace wp::db
