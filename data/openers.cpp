#include "data/openers.h"

#include "core/app.h"
#include "data/fields.h"
#include "platform/files.h"
#include "platform/text.h"
#include "sys/alert.h"

namespace app {

wp::db::Table& table_of(App& app, TableId id) { return app.db().by_alias(table_def(id).alias); }

int& first_open_counter(App& app, TableId id) {
  switch (id) {
    case GUESTS: return app.g.INDEX_GUES;
    case WPARTY: return app.g.INDEX_WPAR;
    case COSTS: return app.g.INDEX_COST;
    case CUSTOM: return app.g.INDEX_CUST;
    case PERSONS: return app.g.INDEX_PERS;
    case RTABLES: return app.g.INDEX_RTAB;
    case DATES: break;
  }
  return app.g.INDEX_DATE;
}

std::string index_path(App& app, const std::string& base) {
  const std::string& dir = app.sys.dir();
  return dir.empty() || dir == "." ? base : dir + "/" + base;
}

namespace {

std::vector<std::string> attached_paths(App& app, const TableDef& def) {
  std::vector<std::string> keep;
  for (size_t i = 0; i < def.attached; ++i) keep.push_back(index_path(app, def.indexes[i].file));
  return keep;
}

// Build every index file of the table anew, in order, and leave the ones
// that stay attached in place with the first in control.
void build_indexes(App& app, wp::db::Table& t, const TableDef& def) {
  for (const auto& ix : def.indexes) t.index_on(ix.key, index_path(app, ix.file));
  if (def.attached < def.indexes.size()) {
    t.close_indexes();
    t.set_index(attached_paths(app, def));
  } else {
    t.set_order(1);
  }
}

// Attach the existing index files.  One that is missing, damaged or made
// for another table is never trusted: the alert offers Default, which
// builds the indexes anew from the table.
void attach_indexes(App& app, wp::db::Table& t, const TableDef& def) {
  for (;;) {
    try {
      t.set_index(attached_paths(app, def));
      return;
    } catch (const wp::FileError& e) {
      wp::FileError offer(e.description(), e.file(), e.dos_code(), true, true);
      if (wp::error_alert(app.sys, offer) == wp::AlertChoice::Default) {
        build_indexes(app, t, def);
        return;
      }
    }
  }
}

// The first opening of a run looks at every live record: a stored date or
// number that is no value (damage that reads as empty or 0) is named in the
// error alert, once, and the records are kept as they are; Default goes on.
void report_damaged_values(App& app, wp::db::Table& t) {
  std::string first = damaged_values_text(t);
  t.go_top();
  if (first.empty()) return;
  wp::error_alert(app.sys, wp::FileError(first, t.path(), wp::dos::InvalidData, false, true));
}

// A later opening of the run finds the table where an earlier one left it,
// open with its indexes current in memory: it is taken up as it is when
// its files are the ones it left and the indexes attached are the
// table's own.  A table whose files changed under it is let go; `changed`
// then says so (its indexes are built anew from the table).
bool take_up_open_table(App& app, TableId id, bool& changed) {
  const TableDef& def = table_def(id);
  if (first_open_counter(app, id) == 0) return false;
  auto& db = app.db();
  const bool ours = db.table(def.area) && wp::iequal_ascii(db.alias(def.area), def.alias);
  if (db.use_again(def.file, def.alias, true, attached_paths(app, def))) return true;
  if (ours && !db.table(def.area)) changed = true;
  return false;
}

}  // namespace

bool upgrade_fields(const TableDef& def, wp::db::Table& t) {
  std::vector<wp::db::FieldDef> missing = missing_appended(def, t.fields());
  if (missing.empty() || !field_mismatch(def, t.fields(), Appended::MayLack).empty()) return false;
  t.add_fields_at_first_write(missing);
  return true;
}

void open_table(App& app, TableId id) {
  const TableDef& def = table_def(id);
  auto& scr = app.scr();
  scr.show_cursor(false);
  auto& db = app.db();
  db.select(def.area);
  bool changed = false;  // kept over a Retry
  wp::guarded(app.sys, [&] {
    if (take_up_open_table(app, id, changed)) return;
    db.use(def.file, def.alias, true);
    wp::db::Table& t = db.current();
    upgrade_fields(def, t);
    // A table of another layout (an older or foreign file) is closed again
    // before any screen reads a field it lacks; Retry opens it anew.
    const Appended appended = t.fields_at_first_write().empty() ? Appended::Required : Appended::MayLack;
    if (std::string wrong = field_mismatch(def, t.fields(), appended); !wrong.empty()) {
      std::string path = t.path();
      db.close();
      throw wp::FileError(wrong, path, wp::dos::InvalidData, true, false);
    }
    int& counter = first_open_counter(app, id);
    if (counter == 0) {
      build_indexes(app, t, def);
      counter += 1;
      report_damaged_values(app, t);
    } else if (changed) {
      // The files changed under the table left open: its index files may
      // be as old as that table's opening.
      build_indexes(app, t, def);
    } else {
      attach_indexes(app, t, def);
    }
    t.go_top();
  });
  scr.show_cursor(true);
}

std::vector<std::string> create_missing_tables(const std::string& dir) {
  std::vector<std::string> made;
  for (const TableDef& def : all_tables()) {
    if (!def.made_when_missing || wp::fs::exists(dir, def.file)) continue;
    wp::db::create_table(wp::fs::resolve(dir, def.file), def.fields);
    made.push_back(def.file);
  }
  return made;
}

std::string damaged_values_text(wp::db::Table& t) {
  std::string first;
  long more = 0;
  for (t.go_top(); !t.eof(); t.skip(1))
    for (size_t i = 0; i < t.fields().size(); ++i) {
      if (!t.value_damaged(static_cast<int>(i))) continue;
      if (first.empty()) {
        const auto& f = t.fields()[i];
        first = std::string(f.type == 'D' ? "Not a date" : "Not a number") + " in " + f.name + " of record " +
                std::to_string(t.recno());
      } else {
        ++more;
      }
    }
  if (!first.empty() && more > 0) first += " (and " + std::to_string(more) + " more)";
  return first;
}

bool names_complete(wp::db::Table& t) {
  return !wp::text_empty(t.get(fld::G_LNAME).str) && !wp::text_empty(t.get(fld::G_FNAME).str);
}

}  // namespace app
