/*
 * Saves the selected area, index order and record number, and restores them last in, first out.
 */
#include "data/dbfstack.h"

#include "core/app.h"

namespace app {

DbfState DBFARRAY(App& app) {
  DbfState s;
  auto& db = app.db();
  wp::db::Table* t = db.table(db.selected());
  if (!t) return s;
  s.area = db.selected();
  s.order = t->order();
  s.recno = t->recno();
  return s;
}

void PUSHDBF(App& app, const std::string& alias) {
  // The alias is selected before saving, so a later pop returns to that area.
  if (!alias.empty()) app.db().select(alias);
  app.g.DBFSTACK_.push_back(DBFARRAY(app));
}

void POPDBF(App& app, int count) {
  auto& stack = app.g.DBFSTACK_;
  for (int i = 0; i < count && !stack.empty(); ++i) {
    DbfState s = stack.back();
    stack.pop_back();
    // Area 0 means no table was open at the push; the entry still counts.
    if (s.area == 0) continue;
    auto& db = app.db();
    db.select(s.area);
    wp::db::Table* t = db.table(s.area);
    if (!t) continue;
    t->set_order(s.order);
    t->go_to(s.recno);
    // The program sets no record filters, so there is none to restore.
  }
}

}  // namespace app
