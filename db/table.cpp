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

#include "db/table_impl.h"

namespace wp::db {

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

std::unique_ptr<Table> Table::open_to_read(const std::string& dbf_path) {
  std::string path = resolve_path(dbf_path);
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->exclusive = false;
  impl->read_only = true;
  impl->alias = upper_ascii(split_ext(name_part(path)).first);
  impl->open_files();
  impl->go_top();
  return std::unique_ptr<Table>(new Table(std::move(impl)));
}

void Table::close() {
  Impl& t = *impl_;
  if (t.fd < 0) return;
  if (t.read_only) {
    t.indexes.clear();
    t.order = 0;
    t.release();
    return;
  }
  flush();
  for (auto& ix : t.indexes) t.save(*ix);
  t.indexes.clear();
  t.order = 0;
  t.release();
}

bool Table::files_as_left() const { return impl_->files_as_left(); }

bool Table::take_up_again() {
  Impl& t = *impl_;
  if (!t.files_as_left()) return false;
  t.settle();
  t.opened_count = t.h.count;
  t.order = t.indexes.empty() ? 0 : 1;
  t.go_top();
  return true;
}

void Table::let_go() {
  Impl& t = *impl_;
  t.stale = false;
  t.stale_new = false;
  t.indexes.clear();
  t.order = 0;
  t.release();
}

bool Table::exclusive() const { return impl_->exclusive; }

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
  if (i < 0 && impl_->pending_field(name)) return Impl::blank_of(*impl_->pending_field(name));
  if (i < 0) throw FileError("Variable not found: " + std::string(name), impl_->path, dos::InvalidFunction, false);
  return get(i);
}

bool Table::value_damaged(int field) const {
  const Impl& t = *impl_;
  if (field < 0 || static_cast<size_t>(field) >= t.defs.size() || t.at_eof()) return false;
  const dbf::Field& f = t.h.fields[static_cast<size_t>(field)];
  return dbf::damaged_value(f.def, t.rec.data() + f.offset);
}

std::string Table::stored_text(int field) const {
  const Impl& t = *impl_;
  if (field < 0 || static_cast<size_t>(field) >= t.defs.size() || t.at_eof()) return "";
  const dbf::Field& f = t.h.fields[static_cast<size_t>(field)];
  return std::string(t.rec.data() + f.offset, static_cast<size_t>(f.def.width));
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
  if (i < 0 && impl_->pending_field(name)) {
    impl_->settle_code_page();
    i = impl_->find_field(name);
  }
  if (i < 0) throw FileError("Variable not found: " + std::string(name), impl_->path, dos::InvalidFunction, false);
  put(i, v);
}

void Table::append_blank() {
  impl_->settle_code_page();
  append_stored(impl_->blank);
}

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
    if (Impl::Index* ix = t.controlling()) t.it = ix->set.end();
  }
}

// A record made from `values` as it will be stored: memo texts go to the
// memo file first.
static std::string make_record(Table::Impl& t, const std::vector<std::pair<std::string, Value>>& values) {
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
  return record;
}

void Table::append_record(const std::vector<std::pair<std::string, Value>>& values) {
  Impl& t = *impl_;
  t.settle_code_page();
  uint32_t before = t.h.count;
  // The whole record is made first (memo texts go to the memo file before
  // it), then appended in one write.
  std::string record = make_record(t, values);
  try {
    append_stored(record);
    flush();
  } catch (...) {
    if (t.h.count > before) t.take_back(before);
    throw;
  }
}

void Table::append_records(const std::vector<std::vector<std::pair<std::string, Value>>>& records) {
  Impl& t = *impl_;
  if (records.empty()) return;
  t.settle();
  t.settle_code_page();
  if (!t.indexes.empty()) {
    // Each record's index entries go in as append_stored puts them.
    const uint32_t before = t.h.count;
    try {
      for (const auto& values : records) append_stored(make_record(t, values));
    } catch (...) {
      if (t.h.count > before) t.take_back(before);
      throw;
    }
    return;
  }
  std::string bytes;
  bytes.reserve(records.size() * t.h.record_size + 1);
  for (const auto& values : records) bytes += make_record(t, values);
  append_made(std::move(bytes), {});
}

std::string Table::blank_record() const { return impl_->blank; }

void Table::encode(std::string& record, int field, const Value& v) const {
  const Impl& t = *impl_;
  if (field < 0 || static_cast<size_t>(field) >= t.defs.size() || record.size() != t.h.record_size)
    throw FileError("Field number out of range", t.path, dos::InvalidFunction, false);
  const dbf::Field& f = t.h.fields[static_cast<size_t>(field)];
  if (f.def.type == 'M') throw FileError("A memo text is appended with its record", t.path, dos::InvalidFunction, false);
  dbf::encode_field(f.def, v, record.data() + f.offset, t.path);
}

void Table::append_made(std::string bytes, const std::vector<MemoText>& memos) {
  Impl& t = *impl_;
  if (bytes.empty()) return;
  t.settle();
  t.settle_code_page();
  const size_t n = bytes.size() / t.h.record_size;
  if (bytes.size() % t.h.record_size != 0)
    throw FileError("Records of another size", t.path, dos::InvalidFunction, false);
  const uint32_t before = t.h.count;
  if (static_cast<uint64_t>(before) + n > 0xFFFFFFFFull) throw FileError("Table full", t.path, dos::DiskFull, false);
  if (!t.indexes.empty()) {
    try {
      for (size_t i = 0; i < n; ++i) {
        std::string record = bytes.substr(i * t.h.record_size, t.h.record_size);
        for (const auto& m : memos) {
          if (m.record != i) continue;
          const dbf::Field& f = t.h.fields[static_cast<size_t>(m.field)];
          uint32_t block = m.text.empty() ? 0 : t.memo.append(m.text);
          dbf::encode_field(f.def, Value::N(block), record.data() + f.offset, t.path);
        }
        append_stored(record);
      }
    } catch (...) {
      if (t.h.count > before) t.take_back(before);
      throw;
    }
    return;
  }
  try {
    for (const auto& m : memos) {
      if (m.record >= n || m.field < 0 || static_cast<size_t>(m.field) >= t.defs.size() ||
          t.h.fields[static_cast<size_t>(m.field)].def.type != 'M')
        throw FileError("Field number out of range", t.path, dos::InvalidFunction, false);
      const dbf::Field& f = t.h.fields[static_cast<size_t>(m.field)];
      uint32_t block = m.text.empty() ? 0 : t.memo.append(m.text);
      dbf::encode_field(f.def, Value::N(block), bytes.data() + m.record * t.h.record_size + f.offset, t.path);
    }
    bytes.push_back(static_cast<char>(dbf::kFileEnd));
    const uint64_t off = t.offset_of(before + 1);
    pwrite_all(t.fd, bytes.data(), bytes.size(), off, t.path);
    const uint64_t end = off + bytes.size();
    if (t.file_len > end && ::ftruncate(t.fd, static_cast<off_t>(end)) != 0)
      throw errno_error("Write error", t.path, errno);
    t.file_len = end;
    fs::crash_point("append:record");
    t.h.count = before + static_cast<uint32_t>(n);
    t.write_header();
    fs::crash_point("append:header");
    t.map_file(t.file_len);
    t.bof = false;
    t.found = false;
    t.load(t.h.count);
  } catch (...) {
    if (t.h.count > before) t.take_back(before);
    throw;
  }
}

Table::Extent Table::extent() const {
  const Impl& t = *impl_;
  return {t.h.count, t.memo.is_open() ? t.memo.size() : 0};
}

void Table::take_back_to(const Extent& e) {
  Impl& t = *impl_;
  t.settle();
  t.settle_code_page();
  if (t.h.count > e.count) {
    for (auto& ix : t.indexes) {
      ix->set.erase_if([&e](const idx::Slot& x) { return x.recno > e.count; });
      if (ix->stored.size() > static_cast<size_t>(e.count) + 1) ix->stored.resize(static_cast<size_t>(e.count) + 1);
      ix->dirty = true;
    }
    if (t.deleted)
      for (uint32_t r = e.count + 1; r <= t.h.count; ++r)
        if (t.raw(r)[0] == dbf::kDeleted) t.count_deleted(-1);
    t.h.count = e.count;
    t.write_header();
    fs::crash_point("takeback:header");
  }
  // Bytes past the records the header counts (appended, or written before
  // the header counted them) go, and the end mark follows the last record.
  const uint64_t end = t.offset_of(std::min(e.count, t.h.count) + 1);
  char mark = 0;
  if (t.file_len > end) pread_all(t.fd, &mark, 1, end, t.path);
  if (t.file_len != end + 1 || mark != static_cast<char>(dbf::kFileEnd)) {
    if (::ftruncate(t.fd, static_cast<off_t>(end)) != 0) throw errno_error("Write error", t.path, errno);
    const char eof = static_cast<char>(dbf::kFileEnd);
    pwrite_all(t.fd, &eof, 1, end, t.path);
    t.file_len = end + 1;
    fs::crash_point("takeback:cut");
  }
  if (::fsync(t.fd) != 0) throw errno_error("Write error", t.path, errno);
  if (t.memo.is_open()) {
    t.memo.cut_back(e.memo_size);
    t.memo.sync();
  }
  // The files as this table left them, so that a later opening of the run
  // takes it up without reading it again.
  t.note_written();
  t.bof = false;
  t.found = false;
  t.set_eof();
}

bool Table::read_converted() const { return impl_->foreign != nullptr; }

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
  t.note_written();
  t.count_deleted(flag == dbf::kDeleted ? 1 : -1);
  fs::crash_point("record:flag");
}

void Table::mark_deleted() { set_flag(*impl_, dbf::kDeleted); }
uint32_t Table::deleted_count() const { return impl_->deleted_records(); }
void Table::recall() { set_flag(*impl_, dbf::kLive); }

void Table::flush() {
  Impl& t = *impl_;
  if (t.fd < 0 || t.read_only) return;
  if (t.stamped) t.write_header();
  if (::fsync(t.fd) != 0) throw errno_error("Write error", t.path, errno);
  t.memo.sync();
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

void Table::add_fields_at_first_write(const std::vector<FieldDef>& extra) {
  Impl& t = *impl_;
  if (extra.empty()) return;
  t.pending = extra;
  t.add_pending = [this] {
    std::vector<FieldDef> extra = std::move(impl_->pending);
    impl_->pending.clear();
    const uint32_t at = impl_->recno;
    add_fields(extra);
    go_to(at);
  };
}

const std::vector<FieldDef>& Table::fields_at_first_write() const { return impl_->pending; }

void Table::add_fields(const std::vector<FieldDef>& extra) {
  Impl& t = *impl_;
  if (extra.empty()) return;
  for (const auto& f : extra)
    if (t.find_field(f.name) >= 0) throw FileError("Field " + f.name + " is there already", t.path, dos::InvalidData, false);
  std::vector<FieldDef> all = t.defs;
  all.insert(all.end(), extra.begin(), extra.end());
  std::vector<FieldDef> checked = dbf::normalize_fields(all, t.path);
  std::vector<FieldDef> added(checked.begin() + static_cast<long>(t.defs.size()), checked.end());
  t.settle();
  flush();
  t.keep_backup();
  fs::crash_point("addfields:backup");
  std::vector<uint32_t> all_records;
  all_records.reserve(t.h.count);
  for (uint32_t r = 1; r <= t.h.count; ++r) all_records.push_back(r);
  TempNames tmp = temp_names(t.path);
  write_and_replace(tmp, t.path, [&] {
    t.write_copy(all_records, tmp.dbf, true, added);
    if (!t.h.has_memo()) fs::remove_file(tmp.dbt);
    fs::crash_point("addfields:written");
  });
  t.release();
  t.stamped = false;
  t.open_files();
  for (auto& ix : t.indexes) {
    t.plan_key(*ix);
    t.build(*ix);
    t.save(*ix);
  }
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

}  // namespace wp::db
