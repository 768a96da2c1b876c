#include "data/openers.h"

#include "guests/guests.h"
#include "platform/alert.h"
#include "shell/app.h"

namespace app {

int& first_open_counter(App& app, TableId id) {
  switch (id) {
    case GUESTS: return app.g.INDEX_GUES;
    case WPARTY: return app.g.INDEX_WPAR;
    case COSTS: return app.g.INDEX_COST;
    case DATES: break;
  }
  return app.g.INDEX_DATE;
}

std::string index_path(App& app, const std::string& base) {
  const std::string& dir = app.sys.dir();
  return dir.empty() || dir == "." ? base : dir + "/" + base;
}

void open_table(App& app, TableId id) {
  const TableDef& def = table_def(id);
  auto& scr = app.scr();
  scr.show_cursor(false);
  auto& db = app.db();
  db.select(def.area);
  wp::guarded(app.sys, [&] {
    db.use(def.file, def.alias, true);
    wp::db::Table& t = db.current();
    int& counter = first_open_counter(app, id);
    if (counter == 0) {
      for (const auto& ix : def.indexes) t.index_on(ix.key, index_path(app, ix.file));
      if (def.attached < def.indexes.size()) {
        std::vector<std::string> keep;
        for (size_t i = 0; i < def.attached; ++i) keep.push_back(index_path(app, def.indexes[i].file));
        t.close_indexes();
        t.set_index(keep);
      } else {
        t.set_order(1);
      }
      counter += 1;
    } else {
      std::vector<std::string> keep;
      for (size_t i = 0; i < def.attached; ++i) keep.push_back(index_path(app, def.indexes[i].file));
      t.set_index(keep);
    }
    t.go_top();
  });
  scr.show_cursor(true);
}

void GUESTS_CHE(App& app, const std::string& mode) {
  open_table(app, GUESTS);
  if (mode == "A") ADDGUEST(app);
  else if (mode == "E") ED_GUESTS(app);
  app.scr().show_cursor(true);
}

// The wedding-party, cost and date flows are reached through their
// openers once they exist; until then the openers only open.
void WPARTY_CHE(App& app, const std::string&) {
  open_table(app, WPARTY);
  app.scr().show_cursor(true);
}

void COSTS_CHEC(App& app, const std::string&) {
  open_table(app, COSTS);
  app.scr().show_cursor(true);
}

void DATES_CHEC(App& app, const std::string&) {
  open_table(app, DATES);
  app.scr().show_cursor(true);
}

}  // namespace app
