#include "data/recflow.h"

#include <memory>

#include "core/app.h"
#include "data/dbfstack.h"
#include "data/del_record.h"
#include "data/openers.h"
#include "input/form.h"
#include "input/picklist.h"
#include "term/keys.h"

namespace app {
namespace {

void set_draw_color(App& app, Draw::Color c) {
  switch (c) {
    case Draw::Current: break;
    case Draw::Comp: app.color(app.g.COLOR_COMP); break;
    case Draw::Help: app.color(app.g.HELP_TEXT); break;
    case Draw::Stand: app.color(app.g.STAND_OUT); break;
  }
}

// An entry field bound to a field of the current record of a table.
wi::Field bind_field(App& app, TableId id, const FormField& f) {
  const TableDef& def = table_def(id);
  wi::Field out;
  out.row = f.row;
  out.col = f.col;
  out.picture = f.picture;
  out.name = f.field;
  for (const auto& fd : def.fields)
    if (fd.name == f.field) {
      out.type = fd.type;
      out.width = fd.width;
      out.decimals = fd.decimals;
    }
  std::string alias = def.alias;
  std::string name = f.field;
  App* a = &app;
  out.get = [a, alias, name] { return a->db().by_alias(alias).get(name); };
  out.set = [a, alias, name](const wp::Value& v) { a->db().by_alias(alias).put(name, v); };
  return out;
}

// A flow starts by taking the menu's column jumps and the reminder key away.
void release_menu_keys(App& app) {
  auto& con = app.con();
  con.unbind(wp::key::Left);
  con.unbind(wp::key::Right);
  con.unbind(wp::key::F9);
}

// The hot keys of a flow: the deletion list and the listing (and, in the
// edit flow, the selection list).
void enter_flow_keys(App& app, const RecordFlow& flow, char mode, const std::shared_ptr<FlowLists>& lists) {
  auto& con = app.con();
  App* a = &app;
  const RecordFlow* fl = &flow;
  con.bind(flow.key_delete, [a, fl, mode, lists](const wp::HotKeyCall&) { deletion_list(*a, *fl, mode, *lists); });
  con.bind(flow.key_list, [a, fl](const wp::HotKeyCall&) { paged_listing(*a, *fl); });
  if (mode == 'E')
    con.bind(flow.key_select,
             [a, fl, lists](const wp::HotKeyCall&) { selection_list(*a, *fl, true, 'E', *lists); });
}

void leave_flow_keys(App& app, const RecordFlow& flow, bool with_select) {
  app.con().unbind(flow.key_delete);
  app.con().unbind(flow.key_list);
  if (with_select) app.con().unbind(flow.key_select);
  app.con().unbind(wp::key::F9);
}

}  // namespace

void draw(App& app, const Frame& frame) {
  auto& scr = app.scr();
  for (const Draw& d : frame) {
    set_draw_color(app, d.color);
    switch (d.kind) {
      case Draw::Text: scr.say(d.row, d.col, d.text); break;
      case Draw::SingleBox: scr.single_box(d.row, d.col, d.bottom, d.right); break;
      case Draw::DoubleBox: scr.double_box(d.row, d.col, d.bottom, d.right); break;
    }
    if (d.color != Draw::Current) app.color(app.g.COLOR_COMP);
  }
}

void tell(App& app, const Frame& message) {
  app.scr().show_cursor(false);
  draw(app, message);
  app.con().wait_key();
}

void draw_list_boxes(App& app, const ListGeometry& geo, const std::vector<std::string>& headings,
                     const std::string& count_text) {
  auto& scr = app.scr();
  scr.double_box(geo.heading_top, geo.box_left, geo.heading_bottom, geo.box_right);
  scr.double_box(geo.outer_top, geo.box_left, geo.outer_bottom, geo.box_right);
  for (size_t i = 0; i < headings.size() && i < geo.heading_at.size(); ++i)
    scr.say(geo.heading_at[i].first, geo.heading_at[i].second, headings[i]);
  if (!count_text.empty()) scr.say(geo.count_row, geo.count_col, count_text);
}

void define_form(App& app, const RecordFlow& flow, const FormDesc& form) {
  auto& scr = app.scr();
  draw(app, form.before);
  app.color(app.g.COLOR_COMP);
  for (const FormField& f : form.fields) {
    if (!f.label.empty()) scr.say(f.label_row, f.label_col, f.label);
    wi::GET(app.ui, bind_field(app, flow.table, f));
    if (!f.after.empty()) scr.say(f.after_row, f.after_col, f.after);
  }
  draw(app, form.after);
}

long live_count(App& app, TableId id) {
  auto& t = table_of(app, id);
  uint32_t keep = t.recno();
  long n = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) ++n;
  t.go_to(keep);
  return n;
}

void add_flow(App& app, const RecordFlow& flow) {
  auto& con = app.con();
  auto lists = std::make_shared<FlowLists>();
  bool done = false;
  release_menu_keys(app);
  enter_flow_keys(app, flow, 'A', lists);
  app.cls();
  auto& t = table_of(app, flow.table);
  while (!done) {
    app.g.INT_KEY = false;
    app.cls();
    t.append_record(flow.new_values);
    define_form(app, flow, flow.add_form);
    wi::FORM_READ(app.ui);
    wi::CLEAR_GETS(app.ui);
    app.cls();
    if (flow.complete(app)) continue;
    if (con.last_key() == wp::key::Esc) {
      if (!app.g.INT_KEY) done = true;
    } else {
      tell(app, flow.incomplete_message);
      app.scr().show_cursor(true);
    }
    // The blank record just added goes at once; any other is marked.
    if (!t.take_back_last()) t.mark_deleted();
  }
  leave_flow_keys(app, flow, false);
  // The table is rewritten only when there is something to remove.
  if (t.deleted_count() > 0) t.pack();
}

void edit_flow(App& app, const RecordFlow& flow) {
  auto& con = app.con();
  auto lists = std::make_shared<FlowLists>();
  bool done = false;
  release_menu_keys(app);
  auto& t = table_of(app, flow.table);
  if (t.reccount() == 0) return;
  enter_flow_keys(app, flow, 'E', lists);
  app.g.SAVED_REC = t.recno();
  if (!selection_list(app, flow, false, 'E', *lists)) {
    leave_flow_keys(app, flow, true);
    return;
  }
  while (!done) {
    app.g.INT_KEY = false;
    define_form(app, flow, flow.edit_form);
    wi::FORM_READ(app.ui);
    wi::CLEAR_GETS(app.ui);
    if (app.g.INT_KEY) {
      if (live_count(app, flow.table) == 0) done = true;
      continue;
    }
    switch (con.last_key()) {
      case wp::key::PgUp:
        t.skip(-1);
        if (t.bof()) t.go_top();
        break;
      case wp::key::PgDn:
        t.skip(1);
        if (t.eof()) t.go_bottom();
        break;
      case wp::key::Esc:
        done = true;
        break;
      default:
        break;
    }
  }
  app.cls();
  leave_flow_keys(app, flow, true);
  if (t.deleted_count() > 0) t.pack();
}

bool selection_list(App& app, const RecordFlow& flow, bool popup, char mode, FlowLists& lists) {
  auto& t = table_of(app, flow.table);
  auto& scr = app.scr();
  auto& g = app.g;
  if (t.reccount() == 0) return false;
  wp::Region saved;
  if (popup) {
    saved = scr.save_all();
    g.SAVED_REC = t.recno();
  }
  app.cls();
  t.go_top();
  g.DECISION = 0;
  g.INT_KEY = true;
  lists.lines.clear();
  lists.recnos.clear();
  int open_on = 0;
  while (!t.eof()) {
    if (!flow.complete(app)) {
      if (mode == 'E') t.mark_deleted();
    } else if (!t.deleted()) {
      lists.lines.push_back(flow.selection_line(app));
      lists.recnos.push_back(t.recno());
      if (t.recno() == g.SAVED_REC) open_on = static_cast<int>(lists.lines.size());
    }
    t.skip(1);
  }
  const int n = static_cast<int>(lists.lines.size());
  app.color(g.COLOR_COMP);
  draw(app, flow.selection.prompt);
  scr.double_box(0, 0, 24, 79);
  int chosen = 0;
  if (n >= 2) {
    ListGeometry geo = flow.selection.geometry(n, mode);
    draw_list_boxes(app, geo, flow.selection.headings,
                    flow.selection.count_before + std::to_string(n) + flow.selection.count_after);
    int initial = mode == 'E' && open_on > 0 ? open_on : 1;
    chosen = wi::PICK_LIST(app.ui, geo.list_top, geo.list_left, geo.list_bottom, geo.list_right, lists.lines,
                           initial, geo.scrollbar);
  } else if (n == 1) {
    chosen = 1;
  }
  app.cls();
  if (chosen > 0) {
    g.DECISION = chosen;
    t.go_to(lists.recnos[static_cast<size_t>(chosen - 1)]);
    if (popup) scr.restore(saved);
    wi::FORM_KILL(app.ui);
    return true;
  }
  if (popup) {
    scr.restore(saved);
    wi::FORM_KILL(app.ui);
    t.go_to(g.SAVED_REC);
  }
  return false;
}

void deletion_list(App& app, const RecordFlow& flow, char mode, FlowLists& lists) {
  auto& g = app.g;
  auto& scr = app.scr();
  auto& con = app.con();
  g.INT_KEY = true;
  g.SAVED_REC = table_of(app, flow.table).recno();
  wp::Region saved = scr.save_all();
  while (con.last_key() != wp::key::Esc) {
    auto& t = table_of(app, flow.table);
    if (t.reccount() == 0) {
      scr.restore(saved);
      return;
    }
    if (!selection_list(app, flow, false, mode, lists)) {
      scr.restore(saved);
      t.go_to(g.SAVED_REC);
      wi::FORM_KILL(app.ui);
      return;
    }
    app.color(g.HELP_TEXT);
    scr.say(5, 1, flow.selection.chosen_for_deletion + t.get(flow.selection.chosen_field).str);
    g.PERMISSION = " ";
    DEL_RECORD(app);
    if (confirmed(g.PERMISSION)) {
      t.mark_deleted();
      const size_t d = static_cast<size_t>(g.DECISION);
      const size_t n = lists.recnos.size();
      if (d >= 1 && d <= n) {
        if (lists.recnos[d - 1] == g.SAVED_REC) {
          if (d == n && d > 1) g.SAVED_REC = lists.recnos[d - 2];
          else if (d < n) g.SAVED_REC = lists.recnos[d];
        }
        lists.lines.erase(lists.lines.begin() + static_cast<long>(d - 1));
        lists.recnos.erase(lists.recnos.begin() + static_cast<long>(d - 1));
      }
    }
    t.go_to(g.SAVED_REC);
    app.color(g.COLOR_COMP);
  }
  scr.restore(saved);
  wi::FORM_KILL(app.ui);
}

void paged_listing(App& app, const RecordFlow& flow) {
  auto& scr = app.scr();
  auto& con = app.con();
  wp::Region saved = scr.save_all();
  PUSHDBF(app);
  app.cls();
  auto& t = table_of(app, flow.table);
  t.go_top();
  while (!t.eof()) {
    draw(app, flow.listing.headings);
    app.color(app.g.COLOR_COMP);
    int written = 0;
    while (!t.eof() && written < flow.listing.lines_per_page) {
      if (flow.complete(app) && !t.deleted()) {
        scr.say(flow.listing.first_row + written, 0, flow.listing_line(app));
        ++written;
      }
      t.skip(1);
    }
    scr.say(flow.listing.first_row + written, 0,
            t.eof() ? "Press Enter to continue" : "Press Enter to continue or Press Esc to cancel");
    int k = con.wait_key();
    app.cls();
    if (k == wp::key::Esc) {
      scr.restore(saved);
      POPDBF(app);
      return;
    }
  }
  t.go_top();
  scr.restore(saved);
  POPDBF(app);
}

}  // namespace app
