// The machinery shared by the four record flows (guests, wedding party,
// costs, dates): each table describes its screens as data (frames, field
// block, list lines, list layouts, messages) in a RecordFlow, and one add
// loop, one edit loop, one selection list, one deletion list and one paged
// listing run them.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/tables.h"
#include "db/value.h"
#include "input/textlist.h"
#include "term/console.h"
#include "term/keys.h"

namespace app {
class App;

// One drawing step of a frame.
struct Draw {
  enum Kind { Text, SingleBox, DoubleBox };
  enum Color { Current, Comp, Help, Stand };
  Kind kind = Text;
  int row = 0, col = 0, bottom = 0, right = 0;
  std::string text;
  Color color = Current;
  static Draw text_at(int row, int col, std::string t, Color c = Current) {
    return Draw{Text, row, col, 0, 0, std::move(t), c};
  }
  static Draw single_box(int top, int left, int bottom, int right, Color c = Current) {
    return Draw{SingleBox, top, left, bottom, right, "", c};
  }
  static Draw double_box(int top, int left, int bottom, int right, Color c = Current) {
    return Draw{DoubleBox, top, left, bottom, right, "", c};
  }
};
using Frame = std::vector<Draw>;

// One entry field of a form with its label and the text after it.
struct FormField {
  std::string label;
  int label_row = 0, label_col = 0;
  std::string field;    // table field name
  int row = 0, col = 0;
  std::string picture;  // entry mask ("" for none)
  std::string after;    // text written just after the field is defined
  int after_row = 0, after_col = 0;
};

// A form: what is drawn before the field block, the block, what after.
struct FormDesc {
  Frame before;
  std::vector<FormField> fields;
  Frame after;
};

// Where the parts of a selection list go for a given number of entries.
struct ListGeometry {
  int heading_top = 0, heading_bottom = 0;  // heading box rows
  int outer_top = 0, outer_bottom = 0;      // outer box rows
  int box_left = 0, box_right = 0;          // both boxes' columns
  std::vector<std::pair<int, int>> heading_at;  // row, column of each heading line
  int count_row = 0, count_col = 0;
  int list_top = 0, list_left = 0, list_bottom = 0, list_right = 0;
  bool scrollbar = false;
  // Heading lines of this layout, when they differ from the description's.
  std::vector<std::string> headings;
};

struct SelectionDesc {
  Frame prompt;                        // prompt box and line, drawn on every list
  std::vector<std::string> headings;   // heading lines
  std::string count_before, count_after;  // "THERE ARE " n " GUEST RECORDS"
  std::function<ListGeometry(int n, char mode)> geometry;
  std::string chosen_for_deletion;     // "GUEST CHOSEN FOR DELETION-> "
  std::string chosen_field;            // field shown after it
  // What follows the "chosen" words, when it is more than chosen_field.
  std::function<std::string(App&)> chosen_text;
};

struct ListingDesc {
  std::vector<Draw> headings;  // drawn at the top of every page
  int first_row = 5;           // first line's row
  int lines_per_page = 18;
};

// A memo step: what is drawn around the memo editor, the memo field and
// the window the text is edited in.
struct MemoDesc {
  Frame frame;
  std::string field;
  int top = 0, left = 0, bottom = 0, right = 0;
  // The memo is edited in a window of the form itself (the date screens):
  // the editor's F10 does not clear the screen first.
  bool in_form = false;
};

// The lists a flow owns and hands to its selection and deletion lists:
// display lines and, at the same positions, record numbers; and what the
// flow's pop-ups tell the loop that runs them.  The lines are kept end to
// end (a TextList): the list shows them as they are, and leaving a flow
// lets them go in a few frees whatever their number.
struct FlowLists {
  wi::TextList lines;
  std::vector<uint32_t> recnos;
  wi::TextList keys;  // what typing finds each line by (none: the lines)
  // Lists of the flow waiting for a choice now.  A pop-up opened over one
  // of them (F4 in the deletion list, F2 in F2) finds the record pointer
  // wherever that list's walk left it and the form's record in
  // form_record: it keeps the one and puts the other back where it found it.
  int open = 0;
  // The form's record when the outermost pop-up started (where a list
  // opens and where the form goes on).
  uint32_t form_record = 0;
  // A selection or deletion pop-up ran during the form's read: the loop
  // draws its form again instead of taking the read as finished.
  bool interrupted = false;
};

// Further optional steps of a flow's passes: keys kept for the whole loop
// (the calendar of the date screens, the notes of the custom list), what is
// drawn around the forms (the count-down, a memo shown in the edit form),
// fresh values of a new record (dated today), an add pass ended by its own
// rule, the editor's own keys, a deletion pop-up of a table's own.  Left
// empty, a flow behaves as the guest screens do.
struct PassHooks {
  // Keys bound for the whole add or edit loop, memo steps included, after
  // the menu's keys are blocked; they end with the loop.  The
  // handler gets the call (which field, if any, is being read).
  struct LoopKey {
    int key = 0;
    std::function<void(App&, const wp::HotKeyCall&)> action;
    std::string help;  // what the key help (F1) says of it
  };
  std::vector<LoopKey> loop_keys;
  // A window of the form's record over the add and edit forms (a flow's
  // further fields, a table of its own), opened with details_key while a
  // field of a form is read (not in the lists, not in a memo step).  The
  // values typed so far are in the record when it opens; afterwards the
  // screen under it and the cursor are put back, the form's record is
  // current again (the window may close and reopen the flow's table), and
  // the form goes on where it was.  details_legend, when given, is drawn
  // with every form (the key's hint, in room the forms leave free).
  std::function<void(App&)> details;
  int details_key = wp::key::F5;
  std::string details_help;  // what the key help (F1) says of the key
  Frame details_legend;
  // Runs after every read of the add and edit forms, before the loop looks
  // at how the read ended (whatever record a pop-up left current): what a
  // change of the form's record brings along elsewhere.
  std::function<void(App&)> after_read;
  // Drawn before every form of the add and edit loops.
  std::function<void(App&)> before_form;
  // Values a new record gets that depend on the moment (today's date),
  // written with new_values when the record is appended.
  std::function<std::vector<std::pair<std::string, wp::Value>>(App&)> fresh_values;
  // Drawn after the edit form is defined, before it is read.
  std::function<void(App&)> after_edit_form;
  // When set, ends an add pass in place of the completeness check, with
  // the record being added current again (whatever a pop-up left current);
  // told whether a pop-up interrupted the form; true ends the loop.
  std::function<bool(App&, bool interrupted)> add_pass_end;
  // When set, the delete key runs this pop-up in place of the shared
  // deletion list (which it may call itself).
  std::function<void(App&, char mode, FlowLists&)> delete_popup;
  // Fields of the forms that refuse an empty value.
  std::vector<std::string> required;
  // The paged listing shows the records that are not complete too.
  bool listing_all = false;
};

struct RecordFlow {
  TableId table;
  FormDesc add_form;
  FormDesc edit_form;
  // Values written into a freshly appended record.
  std::vector<std::pair<std::string, wp::Value>> new_values;
  // A record worth keeping (guests: both names filled in).
  std::function<bool(App&)> complete;
  std::function<std::string(App&)> selection_line;  // current record's line in the selection list
  std::function<std::string(App&)> listing_line;    // ... and in the paged listing
  // What typing in the selection list finds the current record by, when
  // not its line (the guests' last name, while the line shows the formal
  // name): the order the list is in.
  std::function<std::string(App&)> search_key;
  // The message shown, until a key, when a form is left with a record that
  // is not complete.
  Frame incomplete_message;
  SelectionDesc selection;
  ListingDesc listing;
  // Hot keys of the flows: the deletion list, the paged listing and (in
  // the edit flow) the selection list.
  int key_delete = wp::key::F2, key_list = wp::key::F3, key_select = wp::key::F4;
  // What the key help (F1) says of them: "GUESTS" in "DELETE GUESTS".
  std::string noun = "RECORDS";
  // --- Memo steps and what a kept, saved or deleted record brings along
  // (the wedding party's guest copy).  Each is optional; left empty, a
  // flow runs as the guest list does.
  // The add loop's memo step on a record it keeps; the deletion and
  // listing keys are released meanwhile and bound again for the next form.
  std::optional<MemoDesc> add_memo;
  // Stored as the memo when the add loop's memo step is left with Esc
  // (empty: the memo stays as it was).
  std::string add_memo_on_esc;
  // Runs on a kept record after the add loop's memo step; may close and
  // reopen the flow's table.
  std::function<void(App&)> after_add;
  // F10 in the edit form: the memo step on the form's record.
  std::optional<MemoDesc> edit_memo;
  // Ctrl-W in the edit form, and a memo saved there, save the record and
  // move on to the next one (staying on the last).
  bool save_moves_on = false;
  // Runs on the record being saved so, with the values the fields
  // save_keys held when its form was drawn; may close and reopen the table.
  std::vector<std::string> save_keys;
  std::function<void(App&, const std::vector<wp::Value>& as_drawn)> on_save;
  // Deletes the record the deletion list chose and the user confirmed
  // (current): does what goes along with it and calls mark, which marks
  // that record deleted (whatever record the hook left current), at the
  // point it belongs.  May close and reopen the flow's table.  Left empty,
  // the record is only marked.
  std::function<void(App&, const std::function<void()>& mark)> on_delete;
  // The edit flow's hot keys are bound once its first list has chosen a
  // record (none during that list).
  bool keys_after_first_list = false;
  PassHooks pass;
};

// The head of an entry form, drawn before its field block: the key help
// box (single line, columns 2 to 78), the title in a single-line box in
// HELP_TEXT, "EDITING KEYS" on the help box's top edge, and the key lines
// from row first_line: the record-movement line (edit variant), cursor
// movement, exit/save and abort, and with memo_key "EDIT THE MEMO FIELD"
// (F10) under them at column 24.
struct FormHead {
  int help_top = 0, help_bottom = 0;
  int title_top = 0, title_left = 0, title_right = 0;
  std::string title;
  int first_line = 0;
  bool edit = false;
  bool memo_key = false;
};
Frame form_head(const FormHead& head);
// The cursor-movement and insert-mode line of the forms' key help.
std::string form_cursor_line();
// The hot-key legend: each text at column key_col + 3 from row first_row
// down, then the keys F2, F3, F4 ... in STAND_OUT at key_col.
Frame key_legend(int first_row, int key_col, const std::vector<std::string>& texts);
// The prompt under a selection list: its single-line box over rows 21 to
// 23 and "USE THE    PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A <what>, OR
// PRESS Esc" at row 22 from column col, the up and down arrows in its gap.
Frame list_prompt(int col, const std::string& what);
// The memo editing window of the wedding party and the costs (add or edit
// variant of its key help), editing `field` in rows 2 to 7, columns 2 to 76.
MemoDesc memo_window(const std::string& field, bool edit);
// The list layout with one heading line: 14 or more entries in the fixed
// frame of rows 1 to 19 with a scroll bar (list rows 4 to 18); fewer
// centred, T = (20 - n) / 2 and B = T + n + 3, the list in rows T + 3 to
// B - 1.  The headings sit on the heading box's middle row, one at each
// of heading_cols.
ListGeometry one_heading_geometry(int n, int box_left, int box_right, int list_left, int list_right,
                                  const std::vector<int>& heading_cols, int count_col);

// Draw a frame (the colours of the program's colour sets).
void draw(App& app, const Frame& frame);
// Show a message (hidden cursor) and wait for a key.
void tell(App& app, const Frame& message);
// Draw a list's heading box, outer box, heading lines and count text (none
// when empty) where its geometry puts them; the caller runs the chooser in
// geo.list_top .. geo.list_bottom.
void draw_list_boxes(App& app, const ListGeometry& geo, const std::vector<std::string>& headings,
                     const std::string& count_text);
// Draw a form and define its fields on the current record of the table.
void define_form(App& app, const RecordFlow& flow, const FormDesc& form);

// Draw the memo step's frame and edit the memo of the current record in its
// window; a changed text is stored as one line (every hard line break
// turned into one blank, the editor's own wraps taking nothing away or
// adding nothing), an unchanged one is left as it was read.  False when
// the editor was left with Esc: the memo then stays as it was.
bool memo_step(App& app, const RecordFlow& flow, const MemoDesc& memo);

// The five shared loops.  The add and edit loops bind the flow's keys for
// as long as they run (none of them outlives the loop).
void add_flow(App& app, const RecordFlow& flow);
void edit_flow(App& app, const RecordFlow& flow);
// The entry chosen (from 1, its record in lists.recnos and current), or 0
// when the user left the list (or there was nothing to choose).
int selection_list(App& app, const RecordFlow& flow, bool popup, char mode, FlowLists& lists);
void deletion_list(App& app, const RecordFlow& flow, char mode, FlowLists& lists);
void paged_listing(App& app, const RecordFlow& flow);

// Number of records of a table that are not marked deleted.
long live_count(App& app, TableId id);

}  // namespace app
