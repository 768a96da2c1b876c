#include "data/recflow.h"

#include <memory>
#include <utility>

#include "core/app.h"
#include "data/dbfstack.h"
#include "data/del_record.h"
#include "data/openers.h"
#include "data/steps.h"
#include "input/form.h"
#include "input/memo_editor.h"
#include "input/picklist.h"
#include "term/keys.h"

namespace app {
namespace {

void set_draw_color(App& app, Draw::Color c) {
  switch (c) {
    // The element takes whatever colour is in force, which is how a frame can start in a colour
    // chosen by its caller.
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
  // A name the table definition does not have leaves type, width and decimals at the defaults of
  // wi::Field.
  for (const auto& fd : def.fields)
    if (fd.name == f.field) {
      out.type = fd.type;
      out.width = fd.width;
      out.decimals = fd.decimals;
    }
  std::string alias = def.alias;
  std::string name = f.field;
  App* a = &app;
  // Both closures find the table by alias at the moment they run, so they still work after a hot
  // key has closed and reopened it. They act on whatever record is current then.
  out.get = [a, alias, name] { return a->db().by_alias(alias).get(name); };
  out.set = [a, alias, name](const wp::Value& v) { a->db().by_alias(alias).put(name, v); };
  return out;
}

// A flow's loop answers none of the menu's keys: the pull-down's column
// jumps and the main screen's reminder list.
void block_menu_keys(wp::KeyScope& keys) {
  keys.block(wp::key::Left);
  keys.block(wp::key::Right);
  keys.block(wp::key::F9);
}

// A pop-up run from a hot key: the form being read is interrupted.  When
// it was opened over one of the flow's lists and deleted records, that list
// no longer shows the table: it ends, to be built again from the table.
template <class Popup>
void over_lists(App& app, const RecordFlow& flow, FlowLists& lists, Popup&& popup) {
  const bool over_a_list = lists.open > 0;
  // Read before the pop-up runs, to be compared afterwards. With a list open, a count going from 3
  // to 4 ends that list, and selection_list sees the same change and builds it again.
  const uint32_t deleted = table_of(app, flow.table).deleted_count();
  // Stays set after the pop-up returns; the loops clear it before their next form is read.
  lists.interrupted = true;
  popup();
  if (over_a_list && table_of(app, flow.table).deleted_count() != deleted) wi::LIST_KILL(app.ui);
}

// The hot keys of a flow: the deletion list and the listing (and, in the
// edit flow, the selection list).
void bind_flow_keys(App& app, const RecordFlow& flow, char mode, const std::shared_ptr<FlowLists>& lists,
                    wp::KeyScope& keys) {
  App* a = &app;
  const RecordFlow* fl = &flow;
  keys.bind(
      flow.key_delete,
      [a, fl, mode, lists](const wp::HotKeyCall&) {
        over_lists(*a, *fl, *lists, [&] {
          if (fl->pass.delete_popup) fl->pass.delete_popup(*a, mode, *lists);
          else deletion_list(*a, *fl, mode, *lists);
        });
      },
      "DELETE " + flow.noun);
  keys.bind(flow.key_list, [a, fl](const wp::HotKeyCall&) { paged_listing(*a, *fl); }, "LIST " + flow.noun);
  if (mode == 'E')
    keys.bind(
        flow.key_select,
        [a, fl, lists](const wp::HotKeyCall&) {
          over_lists(*a, *fl, *lists, [&] { selection_list(*a, *fl, true, 'E', *lists); });
        },
        "SELECT " + flow.noun);
}

// The memory of the longest list a flow has left, emptied.  The next flow
// builds its list in it, so that leaving a flow frees nothing whatever the
// length of its list: giving a million lines' pages back to the system
// costs more than all the rest of leaving.  Only memory is kept: every list
// is built afresh from the table.
FlowLists& kept_memory() {
  static FlowLists kept;
  return kept;
}

void swap_memory(FlowLists& a, FlowLists& b) {
  std::swap(a.lines, b.lines);
  std::swap(a.recnos, b.recnos);
  std::swap(a.keys, b.keys);
}

// A flow's lists, in the kept memory; when the flow is over they are
// emptied and their memory kept if it is the larger.
std::shared_ptr<FlowLists> flow_lists() {
  auto* lists = new FlowLists;
  swap_memory(*lists, kept_memory());
  return std::shared_ptr<FlowLists>(lists, [](FlowLists* done) {
    done->lines.clear();
    done->recnos.clear();
    done->keys.clear();
    FlowLists& kept = kept_memory();
    if (done->lines.capacity() + done->recnos.capacity() * sizeof(uint32_t) + done->keys.capacity() >
        kept.lines.capacity() + kept.recnos.capacity() * sizeof(uint32_t) + kept.keys.capacity())
      swap_memory(*done, kept);
    delete done;
  });
}

// A list of the flow waiting for its choice (FlowLists::open).
class OpenList {
 public:
  // The count is up just while the chooser runs, so a pop-up started from inside it finds
  // lists.open above 0 and knows it is nested.
  explicit OpenList(FlowLists& lists) : lists_(lists) { ++lists_.open; }
  ~OpenList() { --lists_.open; }
  // A copy would lower the count a second time when it is destroyed.
  OpenList(const OpenList&) = delete;
  OpenList& operator=(const OpenList&) = delete;

 private:
  FlowLists& lists_;
};

// The details window over a form (PassHooks::details): the screen, the
// cursor and the form's record are put back after it, and the form's
// fields whose values the window changed show their new values.
void open_details(App& app, const RecordFlow& flow, const FormDesc& form) {
  auto& scr = app.scr();
  const wp::Region saved = scr.save_all();
  const bool cursor = scr.cursor_visible();
  const uint32_t record = table_of(app, flow.table).recno();
  std::vector<wp::Value> before;
  for (const FormField& f : form.fields) before.push_back(table_of(app, flow.table).get(f.field));
  flow.pass.details(app);
  table_of(app, flow.table).go_to(record);
  scr.restore(saved);
  // Drawn as the form's definition draws a field, on a list of its own:
  // the form being read keeps its fields.
  std::vector<wi::Field> reading = std::move(app.ui.form.pending);
  app.ui.form.pending.clear();
  app.color(app.g.COLOR_COMP);
  for (size_t i = 0; i < form.fields.size(); ++i) {
    const wp::Value now = table_of(app, flow.table).get(form.fields[i].field);
    if (now.str != before[i].str || now.num != before[i].num || now.date != before[i].date ||
        now.log != before[i].log)
      wi::GET(app.ui, bind_field(app, flow.table, form.fields[i]));
  }
  app.ui.form.pending = std::move(reading);
  scr.show_cursor(cursor);
}

// What the loops make of the keys that end a form's read, for the key help.
void describe_form_keys(const RecordFlow& flow, char mode, wp::KeyScope& keys) {
  if (mode == 'E') {
    keys.describe(wp::key::F10,
                  flow.edit_memo ? "EDIT THE MEMO FIELD" : "END THE FORM, KEEPING WHAT IS TYPED");
    keys.describe(wp::key::CtrlW,
                  flow.save_moves_on ? "SAVE THIS RECORD AND MOVE TO THE NEXT" : "SAVE THIS RECORD");
    keys.describe(wp::key::PgUp, "MOVE TO THE PREVIOUS RECORD");
    keys.describe(wp::key::PgDn, "MOVE TO THE NEXT RECORD");
    keys.describe(wp::key::Esc, "ABORT THE EDIT OPERATION");
  } else {
    keys.describe(wp::key::F10, "END THE FORM, KEEPING WHAT IS TYPED");
    keys.describe(wp::key::CtrlW, "KEEP THIS RECORD AND ADD THE NEXT");
    keys.describe(wp::key::Esc, "ABORT THE ADD OPERATION (ON AN EMPTY FORM)");
  }
  keys.describe(wp::key::CtrlY, "DELETE THE FIELD");
  keys.describe(wp::key::Ins, "INSERT MODE ON/OFF");
}

// The keys a flow keeps for its whole loop (PassHooks::loop_keys), and its
// details key.
void bind_loop_keys(App& app, const RecordFlow& flow, const FormDesc& form, wp::KeyScope& keys) {
  App* a = &app;
  for (const auto& lk : flow.pass.loop_keys) {
    auto act = lk.action;
    keys.bind(lk.key, [a, act](const wp::HotKeyCall& call) { act(*a, call); }, lk.help);
  }
  if (flow.pass.details) {
    const RecordFlow* fl = &flow;
    const FormDesc* fo = &form;
    auto open = std::make_shared<bool>(false);
    // Only on a form (in the lists no field is being read), and not again
    // from the window's own fields.
    keys.bind(flow.pass.details_key, [a, fl, fo, open](const wp::HotKeyCall& call) {
      if (call.var.empty() || *open) return;
      *open = true;
      try {
        open_details(*a, *fl, *fo);
      } catch (...) {
        *open = false;
        throw;
      }
      *open = false;
    }, flow.pass.details_help);
  }
}

// The add loop keeps a record: its memo step and the after-add work, with
// the deletion and listing keys released meanwhile.
void keep_added(App& app, const RecordFlow& flow) {
  if (!flow.add_memo && !flow.after_add) return;
  // This scope ends with the function, so the memo step and after_add both run with the two keys
  // blocked, and the next form has them back.
  wp::KeyScope aside(app.con());
  aside.block(flow.key_delete);
  aside.block(flow.key_list);
  if (flow.add_memo) {
    // False means the editor was left with Esc. The record is kept all the same, and after_add
    // still runs on it.
    if (!memo_step(app, flow, *flow.add_memo) && !flow.add_memo_on_esc.empty()) {
      auto& t = table_of(app, flow.table);
      t.put(flow.add_memo->field, wp::Value::C(flow.add_memo_on_esc));
      t.flush();
    }
    app.cls();
  }
  if (flow.after_add) flow.after_add(app);
}

// The values come back in the order of the names, so on_save can match as_drawn to save_keys by
// position.
std::vector<wp::Value> values_of(App& app, TableId id, const std::vector<std::string>& fields) {
  std::vector<wp::Value> out;
  for (const auto& f : fields) out.push_back(table_of(app, id).get(f));
  return out;
}

// Save the form's record (on_save) and move on to the next record, staying
// on the last.
void save_and_move_on(App& app, const RecordFlow& flow, const std::vector<wp::Value>& as_drawn) {
  // Noted first because on_save may leave another record current or reopen the table. The table is
  // looked up again after the hook for the same reason.
  const uint32_t position = table_of(app, flow.table).recno();
  if (flow.on_save) flow.on_save(app, as_drawn);
  auto& t = table_of(app, flow.table);
  t.go_to(position);
  t.skip(1);
  if (t.eof()) t.go_bottom();
}

// "CURSOR MOVEMENT" with the up-down (18) and left-right (29) glyphs.
std::string cursor_keys(const std::string& lead, const std::string& keys) {
  return lead + "\x12" + ", " + "\x1d" + ", " + keys;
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
    // After a coloured element the colour falls back to COLOR_COMP, not to what it was before. A
    // Current element keeps the caller's colour only as long as no coloured one came earlier in
    // the frame.
    if (d.color != Draw::Current) app.color(app.g.COLOR_COMP);
  }
}

void tell(App& app, const Frame& message) {
  // The cursor is still hidden on return; add_flow shows it again after its message.
  app.scr().show_cursor(false);
  draw(app, message);
  app.con().wait_key();
}

void draw_list_boxes(App& app, const ListGeometry& geo, const std::vector<std::string>& headings,
                     const std::string& count_text) {
  auto& scr = app.scr();
  scr.double_box(geo.heading_top, geo.box_left, geo.heading_bottom, geo.box_right);
  scr.double_box(geo.outer_top, geo.box_left, geo.outer_bottom, geo.box_right);
  // The shorter of the two lists decides: three headings with two positions draw two.
  for (size_t i = 0; i < headings.size() && i < geo.heading_at.size(); ++i)
    scr.say(geo.heading_at[i].first, geo.heading_at[i].second, headings[i]);
  if (!count_text.empty()) scr.say(geo.count_row, geo.count_col, count_text);
}

// Draws the form and registers its fields but does not read them. The caller follows with
// FORM_READ and CLEAR_GETS.
void define_form(App& app, const RecordFlow& flow, const FormDesc& form) {
  auto& scr = app.scr();
  draw(app, form.before);
  app.color(app.g.COLOR_COMP);
  for (const FormField& f : form.fields) {
    if (!f.label.empty()) scr.say(f.label_row, f.label_col, f.label);
    wi::Field bound = bind_field(app, flow.table, f);
    for (const auto& name : flow.pass.required)
      if (name == f.field) bound.required = true;
    wi::GET(app.ui, std::move(bound));
    if (!f.after.empty()) scr.say(f.after_row, f.after_col, f.after);
  }
  draw(app, form.after);
}

std::string form_cursor_line() {
  return cursor_keys("CURSOR MOVEMENT--- ", "Home, End") + "     INSERT MODE ON/OFF---------------Ins";
}

Frame form_head(const FormHead& h) {
  Frame f;
  f.push_back(Draw::single_box(h.help_top, 2, h.help_bottom, 78));
  f.push_back(Draw::single_box(h.title_top, h.title_left, h.title_top + 2, h.title_right, Draw::Help));
  f.push_back(Draw::text_at(h.title_top + 1, h.title_left + 1, h.title, Draw::Help));
  f.push_back(Draw::text_at(h.help_top, 3, "EDITING KEYS", Draw::Help));
  // The row counter moves on with each line, so the optional ones need no fixed rows. With
  // first_line 10 the edit variant fills rows 10 to 13 and puts the memo line on 14; the add
  // variant fills 10 to 12 and puts it on 13.
  int row = h.first_line;
  if (h.edit)
    f.push_back(Draw::text_at(row++, 3, "MOVE TO THE NEXT RECORD-------PgDn     MOVE TO THE PREVIOUS RECORD-----PgUp",
                              Draw::Comp));
  f.push_back(Draw::text_at(row++, 3, form_cursor_line(), Draw::Comp));
  f.push_back(Draw::text_at(row++, 3, "EXIT/SAVE THIS RECORD-------Ctrl W     DELETE FIELD------------------Ctrl Y"));
  // Both variants of the abort text are 34 characters long, which keeps the second column of key
  // help in line.
  f.push_back(Draw::text_at(
      row++, 3,
      std::string(h.edit ? "ABORT THE EDIT OPERATION-------Esc" : "ABORT THE ADD OPERATION--------Esc") +
          "     DELETE CHARACTER-----------------Del"));
  if (h.memo_key) f.push_back(Draw::text_at(row, 24, "EDIT THE MEMO FIELD--------F10"));
  return f;
}

Frame key_legend(int first_row, int key_col, const std::vector<std::string>& texts) {
  Frame f;
  // The texts go before the keys because draw falls back to COLOR_COMP after a coloured element.
  // Mixed in with the keys, the later texts would lose the colour set before the frame.
  for (size_t i = 0; i < texts.size(); ++i)
    f.push_back(Draw::text_at(first_row + static_cast<int>(i), key_col + 3, texts[i]));
  for (size_t i = 0; i < texts.size(); ++i)
    f.push_back(Draw::text_at(first_row + static_cast<int>(i), key_col, "F" + std::to_string(2 + i), Draw::Stand));
  return f;
}

Frame list_prompt(int col, const std::string& what) {
  // "USE THE" takes offsets 0 to 6 and the gap 7 to 10, so arrows at 8 and 9 leave a blank on
  // either side. They must follow the sentence, whose blanks would otherwise overwrite them.
  return {
      Draw::single_box(21, 1, 23, 78),
      Draw::text_at(22, col, "USE THE    PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A " + what + ", OR PRESS Esc"),
      Draw::text_at(22, col + 8, "\x18"),
      Draw::text_at(22, col + 9, "\x19"),
  };
}

MemoDesc memo_window(const std::string& field, bool edit) {
  MemoDesc m;
  m.field = field;
  m.top = 2;
  m.left = 2;
  m.bottom = 7;
  m.right = 76;
  // The box encloses the edit window of rows 2 to 7, and the key help starts below it at row 10,
  // so typing does not run into it. As in_form stays false, edit_flow clears the screen before
  // drawing this.
  m.frame = {
      Draw::single_box(1, 1, 8, 78),
      Draw::text_at(1, 2, "MEMO EDITING WINDOW", Draw::Help),
      Draw::single_box(10, 15, 19, 64, Draw::Comp),
      Draw::text_at(10, 16, "EDITING KEYS", Draw::Help),
      Draw::text_at(12, 16,
                    cursor_keys(edit ? "CURSOR MOVEMENT----- " : "CURSOR MOVEMENT--> ", "Home, End, PgUp, PgDn"),
                    Draw::Comp),
      Draw::text_at(13, 16, edit ? "FINISH EDITING----------------------------Ctrl W"
                                 : "FINISH ADDING A MEMO TO THIS RECORD-------Ctrl W"),
      Draw::text_at(14, 16, edit ? "ABORT THE EDIT OPERATION---------------------Esc"
                                 : "ABORT ADDING A MEMO TO THIS RECORD-----------Esc"),
      Draw::text_at(15, 16, "INSERT MODE ON/OFF---------------------------Ins"),
      Draw::text_at(16, 16, "DELETE CURRENT LINE-----------------------Ctrl Y"),
      Draw::text_at(17, 16, "DELETE WORD RIGHT-------------------------Ctrl T"),
      Draw::text_at(18, 16, "DELETE CHARACTER-----------------------------Del"),
  };
  return m;
}

ListGeometry one_heading_geometry(int n, int box_left, int box_right, int list_left, int list_right,
                                  const std::vector<int>& heading_cols, int count_col) {
  ListGeometry g;
  g.box_left = box_left;
  g.box_right = box_right;
  g.list_left = list_left;
  g.list_right = list_right;
  int top = 1, bottom = 19;
  g.scrollbar = n >= 14;
  if (!g.scrollbar) {
    // For n = 5, top is 7 and bottom 15, so the headings sit on row 8 and the list fills rows 10
    // to 14, one row an entry. The largest centred case, n = 13, gives 3 and 19, still above the
    // prompt box at row 21.
    top = (20 - n) / 2;
    bottom = top + n + 3;
  }
  g.heading_top = g.outer_top = top;
  g.heading_bottom = top + 2;
  g.outer_bottom = bottom;
  for (int col : heading_cols) g.heading_at.emplace_back(top + 1, col);
  // The count is written on the outer box's bottom edge.
  g.count_row = bottom;
  g.count_col = count_col;
  g.list_top = top + 3;
  g.list_bottom = bottom - 1;
  return g;
}

bool memo_step(App& app, const RecordFlow& flow, const MemoDesc& memo) {
  draw(app, memo.frame);
  app.color(app.g.COLOR_COMP);
  auto& t = table_of(app, flow.table);
  bool changed = false;
  std::string text =
      wi::MEMOEDIT(app.ui, t.get(memo.field).str, memo.top, memo.left, memo.bottom, memo.right, true, &changed);
  // Tested before changed, so text typed and then left with Esc is dropped. An unchanged memo left
  // another way returns true and counts as saved.
  if (app.con().last_key() == wp::key::Esc) return false;
  // A memo kept unchanged stays as it was read, byte for byte.
  if (!changed) return true;
  t.put(memo.field, wp::Value::C(wi::memo_one_line(text)));
  t.flush();
  return true;
}

long live_count(App& app, TableId id) {
  auto& t = table_of(app, id);
  // The count walks the table and so moves the current record, which is noted here and restored at
  // the end.
  uint32_t keep = t.recno();
  long n = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) ++n;
  t.go_to(keep);
  return n;
}

void add_flow(App& app, const RecordFlow& flow) {
  auto& con = app.con();
  auto lists = flow_lists();
  bool done = false;
  {
    wp::KeyScope keys(con);
    block_menu_keys(keys);
    bind_loop_keys(app, flow, flow.add_form, keys);
    bind_flow_keys(app, flow, 'A', lists, keys);
    describe_form_keys(flow, 'A', keys);
    app.cls();
    while (!done) {
      lists->interrupted = false;
      app.cls();
      if (flow.pass.before_form) flow.pass.before_form(app);
      uint32_t added = 0;
      {
        auto& t = table_of(app, flow.table);
        auto values = flow.new_values;
        if (flow.pass.fresh_values)
          for (auto& v : flow.pass.fresh_values(app)) values.push_back(std::move(v));
        // The form's record is noted before it is appended and again with
        // its bytes once it is, so that a death while the form is open
        // leaves no blank record behind (data/steps.h).
        note_add(app, flow.table, t.reccount() + 1, std::nullopt);
        t.append_record(values);
        added = t.recno();
        note_add(app, flow.table, added, t.record_bytes());
      }
      define_form(app, flow, flow.add_form);
      draw(app, flow.pass.details_legend);
      wi::FORM_READ(app.ui);
      wi::CLEAR_GETS(app.ui);
      if (flow.pass.after_read) flow.pass.after_read(app);
      if (flow.pass.add_pass_end) {
        table_of(app, flow.table).go_to(added);
        if (flow.pass.add_pass_end(app, lists->interrupted)) done = true;
        app.cls();
        continue;
      }
      app.cls();
      // The rest of the pass is about the record being added, whatever record
      // a hot key left current (or whether it closed and reopened the table).
      auto& t = table_of(app, flow.table);
      t.go_to(added);
      if (t.deleted()) continue;  // deleted through the deletion list
      if (flow.complete(app)) {
        keep_added(app, flow);
        continue;
      }
      if (con.last_key() == wp::key::Esc) {
        if (!lists->interrupted) done = true;
      } else {
        tell(app, flow.incomplete_message);
        app.scr().show_cursor(true);
      }
      // The blank record just added goes at once; any other is marked.
      if (!t.take_back_last()) t.mark_deleted();
    }
  }  // the flow's keys go with the loop
  // The form's step is over before the pack renumbers the records.
  end_step(app, form_slot(flow.table));
  // The table is rewritten only when there is something to remove.
  if (auto& t = table_of(app, flow.table); t.deleted_count() > 0) t.pack();
}

void edit_flow(App& app, const RecordFlow& flow) {
  auto& con = app.con();
  auto lists = flow_lists();
  bool done = false;
  if (table_of(app, flow.table).reccount() == 0) return;
  {
    wp::KeyScope keys(con);
    block_menu_keys(keys);
    if (!flow.keys_after_first_list) bind_flow_keys(app, flow, 'E', lists, keys);
    lists->form_record = table_of(app, flow.table).recno();
    if (!selection_list(app, flow, false, 'E', *lists)) return;
    if (flow.keys_after_first_list) bind_flow_keys(app, flow, 'E', lists, keys);
    bind_loop_keys(app, flow, flow.edit_form, keys);
    describe_form_keys(flow, 'E', keys);
    while (!done) {
      if (flow.pass.before_form) flow.pass.before_form(app);
      lists->interrupted = false;
      const std::vector<wp::Value> as_drawn = values_of(app, flow.table, flow.save_keys);
      define_form(app, flow, flow.edit_form);
      draw(app, flow.pass.details_legend);
      if (flow.pass.after_edit_form) flow.pass.after_edit_form(app);
      wi::FORM_READ(app.ui);
      wi::CLEAR_GETS(app.ui);
      if (flow.pass.after_read) flow.pass.after_read(app);
      if (lists->interrupted) {
        if (live_count(app, flow.table) == 0) done = true;
        continue;
      }
      // Taken after the read: a hot key may have closed and reopened the table.
      auto& t = table_of(app, flow.table);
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
        case wp::key::CtrlW:
          if (flow.save_moves_on) save_and_move_on(app, flow, as_drawn);
          break;
        case wp::key::F10:
          if (flow.edit_memo) {
            if (!flow.edit_memo->in_form) app.cls();
            bool saved;
            {
              wp::KeyScope aside(con);
              for (int k : {flow.key_delete, flow.key_list, flow.key_select}) aside.block(k);
              saved = memo_step(app, flow, *flow.edit_memo);
            }
            app.cls();
            if (saved) save_and_move_on(app, flow, as_drawn);
          }
          break;
        default:
          break;
      }
    }
    app.cls();
  }  // the flow's keys go with the loop
  end_step(app, form_slot(flow.table));
  if (auto& t = table_of(app, flow.table); t.deleted_count() > 0) t.pack();
}

int selection_list(App& app, const RecordFlow& flow, bool popup, char mode, FlowLists& lists) {
  auto& scr = app.scr();
  auto& g = app.g;
  if (table_of(app, flow.table).reccount() == 0) return 0;
  const bool nested = lists.open > 0;
  const uint32_t found = table_of(app, flow.table).recno();
  wp::Region saved;
  if (popup) {
    saved = scr.save_all();
    if (!nested) lists.form_record = found;
  }
  int chosen = 0;
  for (bool built = false; !built;) {
    built = true;
    app.cls();
    // Taken afresh on every pass: a pop-up may have closed and reopened it.
    auto& t = table_of(app, flow.table);
    t.go_top();
    lists.lines.clear();
    lists.recnos.clear();
    lists.keys.clear();
    int open_on = 0;
    while (!t.eof()) {
      if (!flow.complete(app)) {
        if (mode == 'E') t.mark_deleted();
      } else if (!t.deleted()) {
        lists.lines.push_back(flow.selection_line(app));
        if (flow.search_key) lists.keys.push_back(flow.search_key(app));
        lists.recnos.push_back(t.recno());
        if (t.recno() == lists.form_record) open_on = static_cast<int>(lists.lines.size());
      }
      t.skip(1);
    }
    const int n = static_cast<int>(lists.lines.size());
    app.color(g.COLOR_COMP);
    draw(app, flow.selection.prompt);
    scr.double_box(0, 0, 24, 79);
    chosen = 0;
    if (n >= 2) {
      ListGeometry geo = flow.selection.geometry(n, mode);
      draw_list_boxes(app, geo, geo.headings.empty() ? flow.selection.headings : geo.headings,
                      flow.selection.count_before + std::to_string(n) + flow.selection.count_after);
      int initial = mode == 'E' && open_on > 0 ? open_on : 1;
      const uint32_t deleted = t.deleted_count();
      {
        OpenList open(lists);
        chosen = wi::PICK_LIST(app.ui, geo.list_top, geo.list_left, geo.list_bottom, geo.list_right,
                               lists.lines, flow.search_key ? &lists.keys : nullptr, initial, geo.scrollbar);
      }
      // A pop-up over the list deleted records: the list is built again.
      if (table_of(app, flow.table).deleted_count() != deleted) built = false;
    } else if (n == 1) {
      chosen = 1;
    }
  }
  app.cls();
  auto& t = table_of(app, flow.table);
  if (chosen > 0) {
    // Over another list a choice changes nothing: that list decides.
    t.go_to(popup && nested ? found : lists.recnos[static_cast<size_t>(chosen - 1)]);
    if (popup) scr.restore(saved);
    wi::FORM_KILL(app.ui);
    return chosen;
  }
  if (popup) {
    scr.restore(saved);
    wi::FORM_KILL(app.ui);
    t.go_to(nested ? found : lists.form_record);
  }
  return 0;
}

void deletion_list(App& app, const RecordFlow& flow, char mode, FlowLists& lists) {
  auto& g = app.g;
  auto& scr = app.scr();
  auto& con = app.con();
  const bool nested = lists.open > 0;
  const uint32_t found = table_of(app, flow.table).recno();
  if (!nested) lists.form_record = found;
  wp::Region saved = scr.save_all();
  while (con.last_key() != wp::key::Esc) {
    auto& t = table_of(app, flow.table);
    if (t.reccount() == 0) {
      scr.restore(saved);
      return;
    }
    const int chosen = selection_list(app, flow, false, mode, lists);
    if (chosen == 0) {
      scr.restore(saved);
      table_of(app, flow.table).go_to(nested ? found : lists.form_record);
      wi::FORM_KILL(app.ui);
      return;
    }
    app.color(g.HELP_TEXT);
    scr.say(5, 1, flow.selection.chosen_for_deletion +
                      (flow.selection.chosen_text ? flow.selection.chosen_text(app)
                                                  : table_of(app, flow.table).get(flow.selection.chosen_field).str));
    if (confirmed(DEL_RECORD(app))) {
      const uint32_t record = table_of(app, flow.table).recno();
      const auto mark = [&app, &flow, record] {
        auto& t = table_of(app, flow.table);
        t.go_to(record);
        t.mark_deleted();
      };
      if (flow.on_delete) flow.on_delete(app, mark);
      else mark();
      const size_t d = static_cast<size_t>(chosen);
      const size_t n = lists.recnos.size();
      if (d >= 1 && d <= n) {
        // The form goes on with a neighbour when its own record went.
        uint32_t& form = lists.form_record;
        if (lists.recnos[d - 1] == form) {
          if (d == n && d > 1) form = lists.recnos[d - 2];
          else if (d < n) form = lists.recnos[d];
        }
        lists.lines.erase(d - 1);
        lists.recnos.erase(lists.recnos.begin() + static_cast<long>(d - 1));
        if (d <= lists.keys.size()) lists.keys.erase(d - 1);
      }
    }
    table_of(app, flow.table).go_to(lists.form_record);
    app.color(g.COLOR_COMP);
  }
  if (nested) table_of(app, flow.table).go_to(found);
  scr.restore(saved);
  wi::FORM_KILL(app.ui);
}

void paged_listing(App& app, const RecordFlow& flow) {
  auto& scr = app.scr();
  auto& con = app.con();
  wp::Region saved = scr.save_all();
  // Saves the table state that the walk below disturbs; both ways out must reach the matching
  // POPDBF.
  PUSHDBF(app);
  app.cls();
  auto& t = table_of(app, flow.table);
  t.go_top();
  while (!t.eof()) {
    draw(app, flow.listing.headings);
    app.color(app.g.COLOR_COMP);
    int written = 0;
    while (!t.eof() && written < flow.listing.lines_per_page) {
      // A record passed over takes no line, so a page fills up with shown records.
      if ((flow.pass.listing_all || flow.complete(app)) && !t.deleted()) {
        scr.say(flow.listing.first_row + written, 0, flow.listing_line(app));
        ++written;
      }
      t.skip(1);
    }
    // The prompt goes right under the last line: 18 lines from row 5 end on row 22 and put it on
    // 23. If the records left after a full page are all passed over, one more page comes up with
    // headings and prompt alone.
    scr.say(flow.listing.first_row + written, 0,
            t.eof() ? "Press Enter to continue" : "Press Enter to continue or Press Esc to cancel");
    int k = con.wait_key();
    app.cls();
    // Keys other than Esc go on to the next page, or finish after the last.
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
