// The important dates as data for the shared record flows: the add form
// and the edit form with the memo window under the date, the memo steps,
// the selection list, the listing; and the deletion pop-up with its month
// deletion.
#include "dates/dates.h"

#include <string>

#include "core/app.h"
#include "core/procs.h"
#include "data/fields.h"
#include "data/openers.h"
#include "input/form.h"
#include "input/memo_editor.h"
#include "input/menu.h"
#include "platform/date.h"
#include "term/keys.h"

namespace app {

void DATES_CHEC(App& app, const std::string& mode) {
  open_table(app, DATES);
  if (mode == "A") ADD_DATE(app);
  else if (mode == "E") ED_DATE(app);
  app.scr().show_cursor(true);
}

std::string memo_first_line(const std::string& memo, size_t width) {
  if (memo.size() <= width) return memo;
  // A blank just after the width ends a whole word; otherwise break after
  // the last blank inside it, or cut a word longer than the line.
  if (memo[width] == ' ') return memo.substr(0, width);
  size_t blank = memo.rfind(' ', width - 1);
  if (blank == std::string::npos || blank == 0) return memo.substr(0, width);
  return memo.substr(0, blank);
}

namespace {

wp::db::Table& dates_table(App& app) { return table_of(app, DATES); }
std::string memo_of(App& app) { return dates_table(app).get(fld::D_MEMO).str; }

// The memo on one line of a list: each line break (CR LF, a lone CR or
// LF, the editor's soft break, code 8Dh before LF) and tab a blank, never the PC glyphs of
// the control codes.
std::string memo_line_of(App& app) {
  const std::string memo = memo_of(app);
  std::string out;
  for (size_t i = 0; i < memo.size(); ++i) {
    char c = memo[i];
    const bool pair = i + 1 < memo.size() && memo[i + 1] == '\n';
    if ((c == '\r' || c == '\x8D') && pair) {
      ++i;
      out += ' ';
      continue;
    }
    out += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
  }
  return out;
}
// A stored date that is no date (damage, named at the table's first
// opening) reads as empty; it is a date all the same, shown with a mark.
bool date_damaged(App& app) {
  auto& t = dates_table(app);
  return t.value_damaged(t.field_index(fld::D_DATE));
}
std::string date_text(App& app) {
  if (date_damaged(app)) return "?\?/?\?/?\?\?\?";
  return wp::date::dtoc(dates_table(app).get(fld::D_DATE).date);
}

// Memo window of the forms, and where its text is edited.
constexpr int kMemoTop = 9, kMemoLeft = 7, kMemoBottom = 12, kMemoRight = 74;

// Draws shared by both forms: the memo window with its caption.
void memo_box(Frame& f) {
  f.push_back(Draw::single_box(8, 6, 13, 75));
  f.push_back(Draw::text_at(8, 7, "MEMO EDITING WINDOW", Draw::Help));
}

std::vector<FormField> date_field() { return {{"CALENDAR DATE", 6, 28, fld::D_DATE, 6, 42, "", "", 0, 0}}; }

FormDesc add_form(bool legend) {
  FormDesc f;
  f.before.push_back(Draw::single_box(19, 2, 24, 78));
  f.before.push_back(Draw::single_box(2, 29, 4, 50, Draw::Help));
  f.before.push_back(Draw::text_at(3, 30, " ADD CALENDAR DATES", Draw::Help));
  f.before.push_back(Draw::text_at(19, 3, "EDITING KEYS", Draw::Help));
  memo_box(f.before);
  f.before.push_back(Draw::text_at(20, 3, form_cursor_line(), Draw::Comp));
  f.before.push_back(
      Draw::text_at(21, 3, "MOVE CURSOR TO MEMO FIELD----ENTER     DELETE FIELD------------------Ctrl Y", Draw::Comp));
  f.before.push_back(
      Draw::text_at(22, 3, "ABORT THE ADD OPERATION--------Esc     DELETE CHARACTER-----------------Del", Draw::Comp));
  f.before.push_back(Draw::text_at(23, 23, "VIEW POP UP CALENDAR------------F9", Draw::Comp));
  f.fields = date_field();
  f.after.push_back(Draw::double_box(5, 5, 13, 76, Draw::Comp));
  if (legend) {
    f.after.push_back(Draw::text_at(3, 8, "= DELETE DATES", Draw::Comp));
    f.after.push_back(Draw::text_at(4, 8, "= LIST DATES", Draw::Comp));
    f.after.push_back(Draw::text_at(3, 5, "F2", Draw::Stand));
    f.after.push_back(Draw::text_at(4, 5, "F3", Draw::Stand));
  }
  return f;
}

// mode 'E' the editor, 'V' the view screen; the editor's legend with it.
FormDesc edit_form(char mode, bool legend) {
  FormDesc f;
  f.before.push_back(Draw::single_box(18, 2, 24, 78));
  if (mode == 'V') {
    f.before.push_back(Draw::single_box(2, 27, 4, 51, Draw::Help));
    f.before.push_back(Draw::text_at(3, 28, "VIEW/EDIT CALENDAR DATE", Draw::Help));
  } else {
    f.before.push_back(Draw::single_box(2, 29, 4, 51, Draw::Help));
    f.before.push_back(Draw::text_at(3, 30, " EDIT CALENDAR DATES", Draw::Help));
  }
  f.before.push_back(Draw::text_at(18, 3, "EDITING KEYS", Draw::Help));
  memo_box(f.before);
  if (mode != 'V')
    f.before.push_back(Draw::text_at(
        19, 3, "MOVE TO THE NEXT RECORD-------PgDn     MOVE TO THE PREVIOUS RECORD-----PgUp", Draw::Comp));
  f.before.push_back(Draw::text_at(20, 3, form_cursor_line(), Draw::Comp));
  f.before.push_back(
      Draw::text_at(21, 3, "EXIT/SAVE THIS RECORD-------Ctrl W     DELETE FIELD------------------Ctrl Y", Draw::Comp));
  f.before.push_back(
      Draw::text_at(22, 3, "ABORT THE EDIT OPERATION-------Esc     DELETE CHARACTER-----------------Del", Draw::Comp));
  f.before.push_back(
      Draw::text_at(23, 3, "VIEW POP UP CALENDAR------------F9     EDIT THE MEMO FIELD--------------F10", Draw::Comp));
  f.fields = date_field();
  f.after.push_back(Draw::double_box(5, 5, 13, 76, Draw::Comp));
  if (legend) {
    f.after.push_back(Draw::text_at(2, 8, "= DELETE DATES", Draw::Comp));
    f.after.push_back(Draw::text_at(3, 8, "= LIST DATES", Draw::Comp));
    f.after.push_back(Draw::text_at(4, 8, "= SELECT DATES", Draw::Comp));
    f.after.push_back(Draw::text_at(2, 5, "F2", Draw::Stand));
    f.after.push_back(Draw::text_at(3, 5, "F3", Draw::Stand));
    f.after.push_back(Draw::text_at(4, 5, "F4", Draw::Stand));
  }
  return f;
}

Frame blank_rows(int top, int bottom, int col, int width) {
  Frame f;
  for (int r = top; r <= bottom; ++r) f.push_back(Draw::text_at(r, col, std::string(static_cast<size_t>(width), ' ')));
  return f;
}

// The memo key help that replaces the bottom help while a memo is edited.
Frame memo_help(bool adding) {
  const std::string cursor = std::string(adding ? "CURSOR MOVEMENT--> " : "CURSOR MOVEMENT----- ") + "\x12" + ", " +
                             "\x1d" + ", " + "Home, End, PgUp, PgDn";
  return {
      Draw::single_box(15, 15, 24, 64, Draw::Comp),
      Draw::text_at(15, 16, "EDITING KEYS", Draw::Help),
      Draw::text_at(16, 16, cursor, Draw::Comp),
      Draw::text_at(17, 16, "SAVE THE RECORD---------------------------Ctrl W", Draw::Comp),
      Draw::text_at(18, 16,
                    adding ? "ABORT THE ADD OPERATION----------------------Esc"
                           : "ABORT THE EDIT OPERATION---------------------Esc",
                    Draw::Comp),
      Draw::text_at(19, 16, "INSERT MODE ON/OFF---------------------------Ins", Draw::Comp),
      Draw::text_at(20, 16, "DELETE CURRENT LINE-----------------------Ctrl Y", Draw::Comp),
      Draw::text_at(21, 16, "DELETE WORD RIGHT-------------------------Ctrl T", Draw::Comp),
      Draw::text_at(22, 16, "DELETE CHARACTER-----------------------------Del", Draw::Comp),
      Draw::text_at(23, 16, "VIEW POP UP CALENDAR--------------------------F9", Draw::Comp),
  };
}

// The three memo steps: after a new date, F10 in the editor, the view
// screen.  What they blank before the help differs.
MemoDesc memo_desc(char which) {
  MemoDesc m;
  m.field = fld::D_MEMO;
  m.top = kMemoTop;
  m.left = kMemoLeft;
  m.bottom = kMemoBottom;
  m.right = kMemoRight;
  Frame blanks;
  if (which == 'A') {
    blanks = blank_rows(19, 24, 2, 77);
    Frame legend = blank_rows(2, 4, 5, 18);
    blanks.insert(blanks.end(), legend.begin(), legend.end());
  } else if (which == 'E') {
    m.in_form = true;
    blanks = blank_rows(2, 4, 5, 18);
    Frame bottom = blank_rows(18, 24, 2, 77);
    blanks.insert(blanks.end(), bottom.begin(), bottom.end());
  } else {
    blanks = blank_rows(18, 24, 2, 77);
  }
  m.frame = blanks;
  Frame help = memo_help(which == 'A');
  m.frame.insert(m.frame.end(), help.begin(), help.end());
  return m;
}

const MemoDesc& add_memo() {
  static const MemoDesc m = memo_desc('A');
  return m;
}
const MemoDesc& edit_memo() {
  static const MemoDesc m = memo_desc('E');
  return m;
}
const MemoDesc& view_memo() {
  static const MemoDesc m = memo_desc('V');
  return m;
}

const FormDesc& view_form() {
  static const FormDesc f = edit_form('V', false);
  return f;
}

// The record's memo in the form's window, display only.
void show_memo(App& app) {
  app.color(app.g.COLOR_COMP);
  wi::MEMOEDIT(app.ui, memo_of(app), kMemoTop, kMemoLeft, kMemoBottom, kMemoRight, false);
}

// "DATE" and "FIRST 40 CHARACTERS OF THE MEMO FIELD" side by side on the
// heading row.
ListGeometry date_geometry(int n, char) { return one_heading_geometry(n, 14, 67, 15, 66, {17, 26}, 22); }

// An add pass ends: Esc abandons the new date (and ends the loop unless a
// pop-up closed with it); a date deleted from a pop-up is gone; otherwise
// the memo follows, and Esc there abandons the date with its memo.
bool end_add_pass(App& app, bool interrupted) {
  auto& t = dates_table(app);
  if (app.con().last_key() == wp::key::Esc) {
    t.mark_deleted();
    return !interrupted;
  }
  if (t.deleted()) return false;
  wp::KeyScope aside(app.con());
  aside.block(date_flow().key_delete);
  aside.block(date_flow().key_list);
  if (!memo_step(app, date_flow(), add_memo())) t.mark_deleted();
  return false;
}

RecordFlow make_date_flow() {
  RecordFlow f;
  f.table = DATES;
  f.noun = "DATES";
  f.add_form = add_form(true);
  f.edit_form = edit_form('E', true);
  f.complete = [](App& app) { return dates_table(app).get(fld::D_DATE).date != 0 || date_damaged(app); };
  f.selection_line = [](App& app) { return date_text(app) + " " + memo_line_of(app).substr(0, 40); };
  f.listing_line = [](App& app) { return date_text(app) + "     " + memo_first_line(memo_line_of(app), 50); };
  f.selection.prompt = list_prompt(3, "DATE");
  f.selection.headings = {"DATE", "FIRST 40 CHARACTERS OF THE MEMO FIELD"};
  f.selection.count_before = "THERE ARE ";
  f.selection.count_after = " IMPORTANT DATE RECORDS";
  f.selection.geometry = date_geometry;
  f.selection.chosen_for_deletion = "DATE CHOSEN FOR DELETION-> ";
  f.selection.chosen_field = fld::D_DATE;
  f.listing.headings = {Draw::text_at(2, 3, "DATE        FIRST 40 CHARACTERS OF THE MEMO FIELD", Draw::Help)};
  f.listing.first_row = 4;
  f.listing.lines_per_page = 18;
  f.pass.loop_keys = {
      {wp::key::F9, [](App& app, const wp::HotKeyCall&) { POPCALEND(app); }, "VIEW POP UP CALENDAR"}};
  f.pass.before_form = [](App& app) { CHECK_WDAT(app); };
  f.pass.fresh_values = [](App& app) {
    return std::vector<std::pair<std::string, wp::Value>>{{fld::D_DATE, wp::Value::D(app.today())}};
  };
  f.pass.after_edit_form = show_memo;
  f.pass.add_pass_end = end_add_pass;
  // Ctrl-W moves on as PgDn does; F10 edits the memo in the form's window
  // and then moves on, unless the memo was left with Esc.
  f.edit_memo = edit_memo();
  f.save_moves_on = true;
  // A blanked date would make the record look empty to the lists, which
  // drop such records; the forms refuse it instead.
  f.pass.required = {fld::D_DATE};
  f.selection.chosen_text = [](App& app) { return date_text(app) + "     " + memo_first_line(memo_line_of(app), 35); };
  f.on_delete = [](App& app, const std::function<void()>& mark) {
    mark();
    app.g.DELETE_DAT = 1;
  };
  f.pass.delete_popup = DEL_DATE;
  f.pass.listing_all = true;
  // The first list, before any form, answers none of the editor's keys.
  f.keys_after_first_list = true;
  return f;
}

// The month deletion: a month, a year, a confirmation; then every date of
// that month of that year is marked deleted.  The form goes on with the
// first date when its own record went.
void delete_month(App& app, FlowLists& lists) {
  auto& scr = app.scr();
  auto& g = app.g;
  app.cls();
  MonthPick pick;
  pick.month = MONTHES_ME(app);  // MENU_SELEC
  if (pick.month == 0) return;
  const std::string month_name = month_caps(pick.month);  // MONTH
  app.color(g.COLOR_COMP);
  ask_year(app, pick);
  app.cls();
  // A year left blank or partly blank names no month: nothing is asked
  // and nothing is deleted, and a message says so.
  if (!pick.usable()) {
    scr.double_box(11, 6, 14, 74);
    scr.say(12, 8, "NO MONTH WAS DELETED: THE YEAR IS NOT COMPLETE (FOUR DIGITS).");
    scr.say(13, 8, "PRESS ANY KEY TO CONTINUE");
    app.con().wait_key();
    app.cls();
    return;
  }

  scr.say(5, 1, "MONTH CHOSEN FOR DELETION-> " + month_name + " " + pick.year);
  scr.double_box(11, 6, 13, 74);
  scr.say(12, 8, "ARE YOU SURE YOU WANT TO DELETE THIS ENTIRE MONTH?(ENTER Y, OR N)");
  const char answer = static_cast<char>(app.con().wait_key());
  app.cls();
  if (!(answer == 'Y' || answer == 'y')) return;

  auto& t = dates_table(app);
  bool form_record_gone = false;
  bool any = false;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (!pick.contains(t.get(fld::D_DATE).date)) continue;
    if (t.recno() == lists.form_record) form_record_gone = true;
    t.mark_deleted();
    any = true;
  }
  if (any) g.DELETE_DAT = 1;
  // The form goes on with the first date when its own went.
  if (form_record_gone) {
    t.go_top();
    lists.form_record = t.recno();
  } else {
    t.go_to(lists.form_record);
  }
}

}  // namespace

const RecordFlow& date_flow() {
  static const RecordFlow flow = make_date_flow();
  return flow;
}

void ADD_DATE(App& app) { add_flow(app, date_flow()); }
void ED_DATE(App& app) { edit_flow(app, date_flow()); }
void ADD_DATES_(App& app) {
  static const FormDesc form = add_form(false);
  define_form(app, date_flow(), form);
}
void EDIT_DATES(App& app, char mode) {
  if (mode == 'V') {
    define_form(app, date_flow(), view_form());
  } else {
    static const FormDesc form = edit_form('E', false);
    define_form(app, date_flow(), form);
  }
}
bool DATE_LIST(App& app, bool popup, char mode, FlowLists& lists) {
  return selection_list(app, date_flow(), popup, mode, lists);
}
void LIST_DATE(App& app) { paged_listing(app, date_flow()); }

void EDIT_TARGE(App& app) {
  auto& con = app.con();
  auto& scr = app.scr();
  // F9 is the calendar here, and the main screen's reminder list again
  // once the screen is left.
  wp::KeyScope keys(con);
  keys.bind(wp::key::F9, [&app](const wp::HotKeyCall&) { POPCALEND(app); }, "VIEW POP UP CALENDAR");
  app.cls();
  scr.show_cursor(true);
  define_form(app, date_flow(), view_form());
  show_memo(app);
  wi::FORM_READ(app.ui);
  wi::CLEAR_GETS(app.ui);
  if (con.last_key() != wp::key::Esc) memo_step(app, date_flow(), view_memo());
  scr.show_cursor(false);
  app.cls();
}

void DEL_DATE(App& app, char mode, FlowLists& lists) {
  auto& g = app.g;
  auto& scr = app.scr();
  // Over one of the editor's lists, form_record is already the form's
  // record and the pointer goes back where that list left it.
  const bool nested = lists.open > 0;
  const uint32_t found = dates_table(app).recno();
  if (!nested) lists.form_record = found;
  const wp::Region saved = scr.save_all();
  app.cls();
  app.color(g.COLOR_COMP);
  scr.double_box(0, 0, 22, 79);
  scr.single_box(19, 1, 21, 78);
  app.color(g.HELP_TEXT);
  scr.double_box(3, 30, 5, 48);
  scr.say(4, 33, "DELETE A DATE");
  app.color(g.COLOR_COMP);
  scr.say(20, 5, "USE THE    KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION");
  scr.say(20, 13, "\x18");
  scr.say(20, 14, "\x19");
  scr.say(22, 24, std::string(30, ' '));
  wi::MENU_PROMPT(app.ui, 9, 27, "1.- DELETE ONLY ONE DATE   ", "DELETE A SPECIFIC DATE FROM THE CALENDAR");
  wi::MENU_PROMPT(app.ui, 10, 27, "2.- DELETE A COMPLETE MONTH", "DELETE AN ENTIRE MONTH FROM THE CALENDAR");
  wi::MENU_PROMPT(app.ui, 11, 27, "3.- ABORT THE DELETE       ", " ABORT THE DELETE OPERATION COMPLETELY  ");
  // An F4 list over the menus (this one, the month menu, the year) moves
  // the pointer to its pick; the form keeps its record all the same.
  const auto form_back = [&] { dates_table(app).go_to(nested ? found : lists.form_record); };
  int choice = 1;
  const int chosen = wi::MENU_CHOOSE(app.ui, choice, "CHOICE", "DEL_DATE");
  form_back();
  switch (chosen) {
    case 1:
      // The single-date loop of the shared deletion list; it ends the form
      // read itself (not when the table holds no record at all).
      deletion_list(app, date_flow(), mode, lists);
      break;
    case 2:
      delete_month(app, lists);
      wi::FORM_KILL(app.ui);
      break;
    default:
      // The abort choice or Esc: the form read goes on.
      break;
  }
  form_back();
  scr.restore(saved);
  app.color(g.COLOR_COMP);
}

}  // namespace app
