// Inside the table engine only (db/): the open table's state and the
// steps its parts share.  table.cpp (records, whole-table steps) and
// table_index.cpp (the attached indexes) are written on it.
#pragma once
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
#include "db/table.h"
#include "db/table_files.h"

namespace wp::db {
// The engine's own parts name the file steps unqualified.
using namespace table_files;
using fs::pread_all;
using fs::pwrite_all;

// Entries checked against the table when an index file is attached.
constexpr size_t kIndexSamples = 48;

struct Table::Impl {
  struct Index {
    Index(std::string p, std::string text, expr::Expr e) : path(std::move(p)), key_text(std::move(text)), ex(std::move(e)) {}
    std::string path;
    std::string key_text;
    expr::Expr ex;
    char type = 'C';
    // Sorted by (key, record number), each pair once; the entries hold
    // record numbers, their keys given by the table (Impl::hook).
    idx::EntrySet set;
    // The keys of an evaluated key (parts empty), by record number: what
    // it gave when the record was last indexed.  A key of fields is read
    // from the record itself, never stored.
    std::vector<std::string> stored;
    std::string stale_key;  // the current record's key while it is stale
    std::string buf;        // room for a key read from a record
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
      if (i < 0 && t_.pending_field(name)) return blank_of(*t_.pending_field(name));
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
  bool read_only = false;  // opened by open_to_read: every write refused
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
  // Records marked deleted, counted at the first question (an opening
  // reads no record), and kept counted through every change after.
  std::optional<uint32_t> deleted;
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
  std::unordered_map<std::string, expr::Expr> compiled;
  // A table saved by another program in another code page (or in UTF-8):
  // its records converted to code page 437 in memory, where `map` points,
  // until the first write stores them so (settle_code_page).
  std::unique_ptr<codepage::Converter> foreign;
  std::string converted;
  // Fields the table gets before its first write (Table::add_fields_at_first_write);
  // until then they read as blank.  The whole-table step that adds them.
  std::vector<FieldDef> pending;
  std::function<void()> add_pending;
  const FieldDef* pending_field(std::string_view name) const {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (const auto& f : pending)
      if (iequal_ascii(f.name, name)) return &f;
    return nullptr;
  }
  static Value blank_of(const FieldDef& f) {
    switch (f.type) {
      case 'N': return Value::N(0);
      case 'D': return Value::D(0);
      case 'L': return Value::L(false);
      default: return Value::C(std::string(static_cast<size_t>(f.width), ' '));
    }
  }
  // The files as this table last left them (after its own last write):
  // what a later opening in the run compares them with.
  struct Mark {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};
    bool operator==(const Mark& o) const {
      return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
             mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
  };
  static Mark mark_of(const struct stat& st) {
    return Mark{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  Mark left, memo_left;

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
    fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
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
      memo.open(memo_path, read_only);
    }
    map_file(file_len);
    read_foreign(static_cast<uint8_t>(head[dbf::kCodePageOffset]));
    deleted.reset();
    opened_count = h.count;
    note_written();
  }

  // After each write of the table's own (and at opening): the files' marks.
  void note_written() {
    struct stat st;
    left = ::fstat(fd, &st) == 0 ? mark_of(st) : Mark{};
    memo_left = !memo_path.empty() && ::stat(memo_path.c_str(), &st) == 0 ? mark_of(st) : Mark{};
  }
  // Are the files at the table's path still the ones it has open, as it
  // left them: the same file, length and times of last change (of the memo
  // file too), and the record count in the header the one it wrote?
  bool files_as_left() const {
    struct stat st;
    if (fd < 0 || foreign || ::fstat(fd, &st) != 0 || !(mark_of(st) == left)) return false;
    if (::stat(path.c_str(), &st) != 0 || st.st_dev != left.dev || st.st_ino != left.ino) return false;
    if (!memo_path.empty() && (::stat(memo_path.c_str(), &st) != 0 || !(mark_of(st) == memo_left))) return false;
    unsigned char count[4];
    if (::pread(fd, count, sizeof count, 4) != static_cast<ssize_t>(sizeof count)) return false;
    return dbf::get_le32(count) == h.count;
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

  // The table's files as they are now copied to its backup (.bkf, .bkt).
  void keep_backup() {
    auto [stem, ext] = split_ext(path);
    bool upper = ext == ".DBF";
    fs::copy_atomic(path, resolve_path(stem + (upper ? ".BKF" : ".bkf")));
    if (h.has_memo()) fs::copy_atomic(memo_path, resolve_path(stem + (upper ? ".BKT" : ".bkt")));
  }

  // A table read in another code page: its original files kept under a
  // name of their own that no backup takes (guests.orig.dbf, .orig.dbt;
  // guests.orig2.dbf when that name is taken by an earlier original).
  void keep_original() {
    auto [stem, ext] = split_ext(path);
    bool upper = ext == ".DBF";
    std::string orig = stem + (upper ? ".ORIG" : ".orig");
    for (int n = 2; fs::size_of(resolve_path(orig + ext)); ++n)
      orig = stem + (upper ? ".ORIG" : ".orig") + std::to_string(n);
    fs::copy_atomic(path, resolve_path(orig + ext));
    if (h.has_memo()) fs::copy_atomic(memo_path, resolve_path(orig + (upper ? ".DBT" : ".dbt")));
  }

  // Before the first write to a table read in another code page: the
  // original files kept (keep_original), then the table stored anew in
  // code page 437, its records where they were.  A table of an older
  // layout is stored anew with the fields it lacks
  // (Table::add_fields_at_first_write), in code page 437 as well.
  void settle_code_page() {
    refuse_if_read_only();
    if (!pending.empty() && add_pending) {
      if (foreign) keep_original();
      auto step = std::move(add_pending);
      add_pending = nullptr;
      step();
      return;
    }
    if (!foreign) return;
    keep_original();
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

  // One look at each record's flag, the first time it is asked for.
  uint32_t deleted_records() {
    if (!deleted) {
      uint32_t n = 0;
      for (uint32_t r = 1; r <= h.count; ++r)
        if (raw(r)[0] == dbf::kDeleted) ++n;
      deleted = n;
    }
    return *deleted;
  }
  // A record's flag set or taken away, or a deleted record cut off.
  void count_deleted(int change) {
    if (deleted) *deleted = static_cast<uint32_t>(static_cast<int64_t>(*deleted) + change);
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
    note_written();
  }
  void refuse_if_read_only() const {
    if (read_only) throw FileError("The table is open for reading only", path, dos::AccessDenied, false);
  }
  void touch() {
    refuse_if_read_only();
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
  // The keys of ix's entries for its set: the stale key of the current
  // record while it is stale (its entry is still there), the stored key of
  // an evaluated index, or the key read from the record.
  void hook(Index& ix) {
    Index* p = &ix;
    ix.set.set_key_of([this, p](uint32_t r) -> const std::string& {
      if (stale && !stale_new && r == recno) return p->stale_key;
      if (p->parts.empty()) return p->stored[r];
      direct_key_into(*p, raw(r), p->buf);
      return p->buf;
    });
  }
  void direct_key_into(const Index& ix, const char* record, std::string& k) const {
    k.resize(ix.key_len);
    char* out = k.data();
    for (const auto& [off, width] : ix.parts) {
      std::memcpy(out, record + off, width);
      out += width;
    }
    if (ix.upper) cp437::upper_in_place(k);
  }
  // Take over the sorted entries of a build or an index file.
  void take_entries(Index& ix, std::vector<idx::Entry>&& sorted) {
    std::vector<uint32_t> recnos;
    recnos.reserve(sorted.size());
    ix.stored.clear();
    if (ix.parts.empty()) ix.stored.resize(static_cast<size_t>(h.count) + 1);
    for (auto& e : sorted) {
      recnos.push_back(e.recno);
      if (ix.parts.empty() && e.recno < ix.stored.size()) ix.stored[e.recno] = std::move(e.key);
    }
    std::vector<idx::Entry>().swap(sorted);
    ix.set.assign(std::move(recnos));
  }
  std::string key_of(const Index& ix, const char* record, uint32_t r) const {
    if (!ix.parts.empty()) return direct_key(ix, record);
    Ctx ctx(*this, record, r);
    return idx::encode_key(ix.ex.eval(ctx));
  }
  static idx::EntrySet::iterator find_entry(idx::EntrySet& v, const idx::Entry& e) {
    auto i = v.lower_bound(e);
    return i != v.end() && v.holds(i, e) ? i : v.end();
  }
  static idx::EntrySet::iterator insert_entry(idx::EntrySet& v, idx::Entry&& e) { return v.insert(std::move(e)); }
  // Before the current record (not at end of file) changes: remember the
  // keys its entries are at, once until the next settle().
  void mark_stale() {
    if (stale || indexes.empty()) return;
    for (auto& ix : indexes) ix->stale_key = key_of(*ix, rec.data(), recno);
    stale_new = false;
    stale = true;
  }
  // Move the current record's entries to the keys of rec (insert them, for
  // an appended record).
  // The new keys are read from the record as the file holds it, where the
  // set reads every other record's key.
  void settle() {
    if (!stale) return;
    for (size_t i = 0; i < indexes.size(); ++i) {
      Index& ix = *indexes[i];
      std::string key = key_of(ix, raw(recno), recno);
      if (!stale_new && ix.stale_key == key) continue;
      if (!stale_new) {
        // Found at its stale key (the set still reads that one for it).
        auto old = find_entry(ix.set, idx::Entry{ix.stale_key, recno});
        if (old != ix.set.end()) ix.set.erase(old);
      }
      if (ix.parts.empty()) {
        if (ix.stored.size() <= recno) ix.stored.resize(static_cast<size_t>(recno) + 1);
        ix.stored[recno] = key;
      }
      idx::EntrySet::iterator at = insert_entry(ix.set, idx::Entry{std::move(key), recno});
      ix.dirty = true;
      if (static_cast<int>(i) + 1 == order) it = at;
    }
    stale = false;
    stale_new = false;
  }

  void build(Index& ix) {
    std::vector<idx::Entry> v;
    v.reserve(h.count);
    if (!ix.parts.empty()) {
      // The keys side by side in one block (no text of its own for each),
      // the record numbers sorted by them; only the numbers stay.
      ix.type = 'C';
      const size_t w = ix.key_len;
      std::string keys(static_cast<size_t>(h.count) * w, ' ');
      for (uint32_t r = 1; r <= h.count; ++r) {
        char* out = keys.data() + static_cast<size_t>(r - 1) * w;
        for (const auto& [off, width] : ix.parts) {
          std::memcpy(out, raw(r) + off, width);
          out += width;
        }
      }
      if (ix.upper) cp437::upper_in_place(keys);
      std::vector<uint32_t> order(h.count);
      for (uint32_t r = 1; r <= h.count; ++r) order[r - 1] = r;
      const char* k = keys.data();
      std::sort(order.begin(), order.end(), [k, w](uint32_t a, uint32_t b) {
        int c = std::memcmp(k + static_cast<size_t>(a - 1) * w, k + static_cast<size_t>(b - 1) * w, w);
        return c != 0 ? c < 0 : a < b;
      });
      std::string().swap(keys);
      ix.stored.clear();
      ix.set.assign(std::move(order));
      ix.dirty = true;
      return;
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
    take_entries(ix, std::move(v));
    ix.dirty = true;
  }

  void save(Index& ix) {
    settle();
    if (!ix.dirty) return;
    size_t longest = 0;
    if (!ix.parts.empty()) longest = ix.set.empty() ? 0 : ix.key_len;
    else
      for (const auto& e : ix.set) longest = std::max(longest, ix.stored[e.recno].size());
    // The bytes are made in pieces, never whole.  A rebuild of an
    // unchanged table gives the very file there already: it is kept.  An
    // index file only gets its name by a rename after its bytes were
    // synced, so the bytes found there are on the disk.
    auto bytes = [&](const std::function<void(std::string_view)>& out) {
      idx::encode_to(ix.key_text, ix.type, h.count, ix.set, longest, out);
    };
    if (!file_holds(ix.path, bytes)) {
      std::string tmp = ix.path + ".tmp";
      {
        NewFile out(tmp);
        bytes([&out](std::string_view piece) { out.append(piece); });
        fs::crash_point("write_atomic:written");
        out.finish();
      }
      fs::crash_point("write_atomic:synced");
      fs::rename_durable(tmp, ix.path);
      fs::crash_point("write_atomic:renamed");
    }
    ix.dirty = false;
  }
  // Is `path` a plain file holding exactly the bytes `bytes` hands on?
  static bool file_holds(const std::string& path,
                         const std::function<void(const std::function<void(std::string_view)>&)>& bytes) {
    int f = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (f < 0) return false;
    struct stat st;
    bool same = ::fstat(f, &st) == 0 && S_ISREG(st.st_mode);
    uint64_t off = 0;
    std::string got;
    bytes([&](std::string_view piece) {
      if (!same) return;
      got.resize(piece.size());
      if (off + piece.size() > static_cast<uint64_t>(st.st_size)) {
        same = false;
        return;
      }
      try {
        pread_all(f, got.data(), piece.size(), off, path);
      } catch (const FileError&) {
        same = false;
        return;
      }
      same = std::memcmp(got.data(), piece.data(), piece.size()) == 0;
      off += piece.size();
    });
    ::close(f);
    return same && off == static_cast<uint64_t>(st.st_size);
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
    note_written();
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
        ix->set.erase_if([count](const idx::Slot& e) { return e.recno > count; });
        if (ix->stored.size() > static_cast<size_t>(count) + 1) ix->stored.resize(static_cast<size_t>(count) + 1);
        ix->dirty = true;
      }
    }
    if (deleted)
      for (uint32_t r = count + 1; r <= h.count; ++r)
        if (raw(r)[0] == dbf::kDeleted) count_deleted(-1);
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
    note_written();
    bof = false;
    found = false;
    set_eof();
  }

  // --- whole-table copies --------------------------------------------------
  // Write the records `which` (in that order) into new files at new_dbf
  // (and its .dbt), with memo texts copied into a fresh memo file.
  // The records `which` written into a new table new_dbf (and its memo
  // file), with `extra` fields after the table's own, blank in every record.
  void write_copy(const std::vector<uint32_t>& which, const std::string& new_dbf, bool keep_flags = false,
                  const std::vector<FieldDef>& extra = {}) {
    std::string new_dbt = memo_path_for(new_dbf);
    bool has_memo = h.has_memo();
    std::vector<FieldDef> out_defs = defs;
    out_defs.insert(out_defs.end(), extra.begin(), extra.end());
    std::string extra_blank;
    for (const auto& f : extra) extra_blank.append(static_cast<size_t>(f.width), ' ');
    int y, m, d;
    today_ymd(y, m, d);
    NewFile out(new_dbf);
    std::unique_ptr<NewFile> mout;
    uint32_t next_block = 1;
    if (has_memo) {
      mout = std::make_unique<NewFile>(new_dbt);
      mout->append(dbt::encode_header(0));
    }
    out.append(dbf::encode_header(out_defs, static_cast<uint32_t>(which.size()), y, m, d));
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
      out.append(extra_blank);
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

}  // namespace wp::db
