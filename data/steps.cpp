#include "data/steps.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/app.h"
#include "data/fields.h"
#include "data/openers.h"
#include "db/table.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sys/alert.h"

namespace app {
namespace {

constexpr const char* kMagic = "WPSTEPS 1";

std::string hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 2 + 1);
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out.empty() ? "-" : out;
}

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unhex(const std::string& s, std::string& out) {
  out.clear();
  if (s == "-") return true;
  if (s.size() % 2 != 0) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

using Notes = std::map<std::string, std::vector<std::string>>;

std::string journal(App& app) { return app.path(kStepsFile); }

// The lines of a note after its first line, which must be `magic`; every
// line ends in a newline.  Nothing when the text is no such note (cut
// short, empty, or another first line).
std::optional<std::vector<std::string>> note_lines(const std::string& text, const char* magic) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  if (lines.empty() || lines.front() != magic) return std::nullopt;
  lines.erase(lines.begin());
  return lines;
}

// The notes of the file; a damaged file throws FileError naming it.
Notes read_notes(App& app) {
  Notes notes;
  const std::string path = journal(app);
  if (!wp::fs::size_of(path)) return notes;
  const std::string text = wp::fs::read_regular(path);
  auto damaged = [&] { return wp::FileError("Damaged step journal", path, wp::dos::InvalidData, true, true); };
  if (text.empty()) return notes;
  auto lines = note_lines(text, kMagic);
  if (!lines) throw damaged();
  for (const std::string& line : *lines) {
    std::vector<std::string> words;
    for (size_t a = 0; a <= line.size();) {
      size_t b = line.find(' ', a);
      if (b == std::string::npos) b = line.size();
      words.push_back(line.substr(a, b - a));
      a = b + 1;
    }
    if (words.size() < 2) throw damaged();
    std::string slot;
    if (!unhex(words[0], slot)) throw damaged();
    std::vector<std::string> fields;
    for (size_t i = 1; i < words.size(); ++i) {
      std::string f;
      if (!unhex(words[i], f)) throw damaged();
      fields.push_back(std::move(f));
    }
    notes[slot] = std::move(fields);
  }
  return notes;
}

void write_notes(App& app, const Notes& notes) {
  const std::string path = journal(app);
  if (notes.empty()) {
    wp::fs::remove_file(path);
    wp::fs::fsync_dir_of(path);
    return;
  }
  std::string text = std::string(kMagic) + "\n";
  for (const auto& [slot, fields] : notes) {
    text += hex(slot);
    for (const auto& f : fields) text += " " + hex(f);
    text += "\n";
  }
  wp::fs::write_atomic(path, text);
}

// A damaged journal cannot be trusted for anything: the alert names it and
// Default sets it aside (nothing is recovered from it).
Notes notes_or_none(App& app) {
  Notes notes;
  if (!wp::guarded(app.sys, [&] { notes = read_notes(app); })) {
    notes.clear();
    wp::fs::remove_file(journal(app));
  }
  return notes;
}

}  // namespace

std::string fields_of(const std::string& record_bytes) {
  return record_bytes.empty() ? record_bytes : record_bytes.substr(1);
}

std::string table_file(App& app, TableId id) {
  return wp::fs::resolve(app.sys.dir(), table_def(id).file);
}

std::vector<std::string> settle_uncounted_records(const std::string& dir) {
  std::vector<std::string> said;
  // An import's append that a death cut short is taken back to its note
  // first: the records past a header's count are then the import's, not
  // another program's.  While the note cannot be read nothing is cut or
  // kept aside; settle_import names the note.
  try {
    take_back_append(dir);
  } catch (const wp::FileError&) {
    return said;
  }
  for (const TableDef& def : all_tables()) {
    if (!wp::fs::exists(dir, def.file)) continue;
    auto r = wp::db::settle_uncounted(wp::fs::resolve(dir, def.file));
    if (r.kept == 0) continue;
    said.push_back(std::to_string(r.kept) + (r.kept == 1 ? " record of " : " records of ") + def.file +
                   " past the count of its header " + (r.kept == 1 ? "is" : "are") + " kept in " +
                   std::filesystem::path(r.kept_as).filename().string());
  }
  return said;
}

std::string form_slot(TableId id) { return "FORM " + table_def(id).alias; }

std::vector<std::string> step_note(App& app, const std::string& slot) {
  Notes notes = notes_or_none(app);
  auto it = notes.find(slot);
  return it == notes.end() ? std::vector<std::string>{} : it->second;
}

uint32_t note_number(const std::string& field) {
  return static_cast<uint32_t>(std::strtoul(field.c_str(), nullptr, 10));
}

void note_step(App& app, const std::string& slot, const std::vector<std::string>& fields) {
  wp::guarded(app.sys, [&] {
    Notes notes = notes_or_none(app);
    notes[slot] = fields;
    write_notes(app, notes);
  });
}

void end_step(App& app, const std::string& slot) {
  wp::guarded(app.sys, [&] {
    Notes notes = notes_or_none(app);
    if (notes.erase(slot) == 0) return;
    write_notes(app, notes);
  });
}

void note_add(App& app, TableId id, uint32_t recno, const std::optional<std::string>& bytes) {
  std::vector<std::string> fields = {"ADD", std::to_string(recno)};
  if (bytes) fields.push_back(*bytes);
  note_step(app, form_slot(id), fields);
}

bool form_keeps(TableId id, wp::db::Table& t) {
  switch (id) {
    case GUESTS:
    case WPARTY:
    case CUSTOM: return names_complete(t);
    case COSTS: return !wp::text_empty(t.get(fld::C_ITEM).str);
    case DATES: return t.get(fld::D_DATE).date != 0;
    case RTABLES: return is_seated(t.get(fld::T_ID).str);
    case PERSONS: return !wp::text_empty(t.get(fld::P_LNAME).str) && !wp::text_empty(t.get(fld::P_FNAME).str);
  }
  return true;
}

AddOutcome settle_added(wp::db::Table& t, uint32_t recno, const std::optional<std::string>& bytes) {
  t.set_hide_deleted(false);
  if (recno == 0 || recno > t.reccount()) return AddOutcome::Gone;
  t.go_to(recno);
  if (t.deleted()) return AddOutcome::Gone;  // dropped by its form; the next pack removes it
  // Something was typed: kept when it is what the form keeps.  A record
  // missing what the form requires (a last name typed, the formal name
  // not) goes, as the form would have dropped it.
  const std::string name = std::filesystem::path(t.path()).filename().string();
  std::optional<TableId> id;
  for (const TableDef& def : all_tables())
    if (wp::iequal_ascii(name, def.file)) id = static_cast<TableId>(&def - all_tables().data());
  if (bytes && fields_of(t.record_bytes()) != fields_of(*bytes) && (!id || form_keeps(*id, t))) return AddOutcome::Kept;
  if (recno == t.reccount()) {
    t.remove_last();
  } else {
    t.mark_deleted();
    t.pack();
  }
  t.flush();
  return AddOutcome::Removed;
}

namespace {

constexpr const char* kImportMagic = "WPIMPORT 1";

std::string in_dir(const std::string& dir, const std::string& name) {
  return (dir.empty() ? std::string(".") : dir) + "/" + name;
}

bool bare_name(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find_first_of("/\t\n") == std::string::npos;
}

}  // namespace

void commit_import(const std::string& dir, const std::vector<ImportMove>& moves) {
  std::string text = std::string(kImportMagic) + "\n";
  for (const auto& m : moves) {
    if ((!m.staged.empty() && !bare_name(m.staged)) || !bare_name(m.target))
      throw wp::FileError("Bad file name for an import", m.target, wp::dos::InvalidFunction, false);
    text += m.staged + "\t" + m.target + "\n";
  }
  const std::string stage = in_dir(dir, kImportStaging);
  // The staged files' names on the disk before the note that names them.
  wp::fs::fsync_dir_of(in_dir(stage, kImportMoves));
  wp::fs::crash_point("import:staged");
  wp::fs::write_atomic(in_dir(stage, kImportMoves), text);
  wp::fs::crash_point("import:noted");
  settle_import(dir);
}

namespace {
constexpr const char* kAppendMagic = "WPAPPEND 1";
}  // namespace

void note_append(const std::string& dir, const std::vector<AppendMark>& marks) {
  std::string text = std::string(kAppendMagic) + "\n";
  for (const auto& m : marks) {
    if (!bare_name(m.file))
      throw wp::FileError("Bad file name for an import", m.file, wp::dos::InvalidFunction, false);
    text += m.file + "\t" + std::to_string(m.count) + "\t" + std::to_string(m.memo_size) + "\n";
  }
  wp::fs::write_atomic(in_dir(dir, kImportAppend), text);
  wp::fs::crash_point("import:append-noted");
}

void end_append(const std::string& dir) {
  const std::string note = in_dir(dir, kImportAppend);
  wp::fs::remove_file(note);
  wp::fs::fsync_dir_of(note);
  wp::fs::crash_point("import:append-ended");
}

bool take_back_append(const std::string& dir) {
  const std::string note = in_dir(dir, kImportAppend);
  struct stat st;
  if (::lstat(note.c_str(), &st) != 0) return false;
  auto damaged = [&] { return wp::FileError("Damaged import note", note, wp::dos::InvalidData, true, true); };
  if (!S_ISREG(st.st_mode)) throw damaged();
  auto lines = note_lines(wp::fs::read_all(note), kAppendMagic);
  if (!lines) throw damaged();
  auto number = [&](const std::string& s) {
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) throw damaged();
    return std::strtoull(s.c_str(), nullptr, 10);
  };
  std::vector<AppendMark> marks;
  for (const std::string& line : *lines) {
    size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) throw damaged();
    AppendMark m{line.substr(0, a), 0, 0};
    const unsigned long long count = number(line.substr(a + 1, b - a - 1));
    m.memo_size = number(line.substr(b + 1));
    if (!bare_name(m.file) || count > 0xFFFFFFFFull) throw damaged();
    m.count = static_cast<uint32_t>(count);
    marks.push_back(std::move(m));
  }
  for (const auto& m : marks) {
    auto t = wp::db::Table::open(in_dir(dir, m.file));
    t->take_back_to({m.count, m.memo_size});
    t->close();
  }
  wp::fs::remove_file(note);
  wp::fs::fsync_dir_of(note);
  return true;
}

bool import_cut_short(const std::string& dir) {
  struct stat st;
  if (::lstat(in_dir(dir, kImportAppend).c_str(), &st) == 0) return true;
  const std::string stage = in_dir(dir, kImportStaging);
  return ::lstat(stage.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::lstat(in_dir(stage, kImportMoves).c_str(), &st) == 0;
}

bool settle_import(const std::string& dir) {
  const bool appended = take_back_append(dir);
  const std::string stage = in_dir(dir, kImportStaging);
  struct stat st;
  if (::lstat(stage.c_str(), &st) != 0) return appended;
  if (!S_ISDIR(st.st_mode)) {
    // Not a folder the import made: the entry itself goes, what a link
    // names stays.
    wp::fs::remove_file(stage);
    wp::fs::fsync_dir_of(stage);
    return true;
  }
  const std::string note = in_dir(stage, kImportMoves);
  if (::lstat(note.c_str(), &st) == 0) {
    auto damaged = [&] { return wp::FileError("Damaged import note", note, wp::dos::InvalidData, true, true); };
    if (!S_ISREG(st.st_mode)) throw damaged();
    auto lines = note_lines(wp::fs::read_regular(note), kImportMagic);
    if (!lines) throw damaged();
    std::vector<ImportMove> moves;
    for (const std::string& line : *lines) {
      size_t tab = line.find('\t');
      if (tab == std::string::npos) throw damaged();
      ImportMove m{line.substr(0, tab), line.substr(tab + 1)};
      if ((!m.staged.empty() && !bare_name(m.staged)) || !bare_name(m.target) || m.staged == kImportMoves)
        throw damaged();
      moves.push_back(std::move(m));
    }
    // Every staged file still there is a plain file of the import's own
    // (checked before the first move, so that a damaged folder moves
    // nothing); it takes its place, a link standing there replaced, not
    // followed.  One already moved is gone from the folder.
    for (const auto& m : moves) {
      const std::string from = in_dir(stage, m.staged);
      if (!m.staged.empty() && ::lstat(from.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw damaged();
    }
    for (const auto& m : moves) {
      if (m.staged.empty()) {
        // A file the new state lacks: gone (again, when a death came
        // after it went).
        const std::string target = in_dir(dir, m.target);
        if (::lstat(target.c_str(), &st) != 0) continue;
        wp::fs::remove_file(target);
        wp::fs::fsync_dir_of(target);
        wp::fs::crash_point("import:moved");
        continue;
      }
      const std::string from = in_dir(stage, m.staged);
      if (::lstat(from.c_str(), &st) != 0) continue;
      wp::fs::rename_durable(from, in_dir(dir, m.target));
      wp::fs::crash_point("import:moved");
    }
    wp::fs::remove_file(note);
    wp::fs::fsync_dir_of(note);
  }
  // What is left is the copies of a step that never got its note (or the
  // work files of one that did): thrown away.  remove_all takes links as
  // they stand and never follows them.
  std::error_code ec;
  std::filesystem::remove_all(stage, ec);
  if (ec) throw wp::FileError("Cannot remove a folder", stage, wp::dos::AccessDenied, true, true);
  wp::fs::fsync_dir_of(stage);
  return true;
}

void recover_add_forms(App& app) {
  // An import that a death interrupted is settled first (a leftover
  // staging folder removed): nothing else can have been under way with it.
  wp::guarded(app.sys, [&] { settle_import(app.sys.dir()); });
  for (const TableDef& def : all_tables()) {
    const auto id = static_cast<TableId>(&def - all_tables().data());
    const std::string slot = form_slot(id);
    std::vector<std::string> note = step_note(app, slot);
    if (note.empty()) continue;
    if (note.size() >= 2 && note[0] == "ADD") {
      const uint32_t recno = note_number(note[1]);
      std::optional<std::string> bytes;
      if (note.size() >= 3) bytes = note[2];
      wp::guarded(app.sys, [&] {
        auto t = wp::db::Table::open(table_file(app, id));
        settle_added(*t, recno, bytes);
        t->close();
      });
    }
    end_step(app, slot);
  }
}

}  // namespace app
