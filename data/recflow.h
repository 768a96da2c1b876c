// The machinery shared by the four record flows (guests, wedding party,
// costs, dates): each table describes its screens as data (frames, field
// block, list lines, list layouts, messages) in a RecordFlow, and one add
// loop, one edit loop, one selection list, one deletion list and one paged
// listing run them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/tables.h"
#include "db/value.h"
#include "term/console.h"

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
};

struct SelectionDesc {
  Frame prompt;                        // prompt box and line, drawn on every list
  std::vector<std::string> headings;   // heading lines
  std::string count_before, count_after;  // "THERE ARE " n " GUEST RECORDS"
  std::function<ListGeometry(int n, char mode)> geometry;
  std::string chosen_for_deletion;     // "GUEST CHOSEN FOR DELETION-> "
  std::string chosen_field;            // field shown after it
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
  // The message shown, until a key, when a form is left with a record that
  // is not complete.
  Frame incomplete_message;
  SelectionDesc selection;
  ListingDesc listing;
  // Hot keys of the flows.
  int key_delete, key_list, key_select;
  // Further hot keys of both flows, bound and released with the others
  // (none: only the three above).
  struct FlowKey {
    int key;
    std::function<void(App&, const wp::HotKeyCall&)> run;
  };
  std::vector<FlowKey> extra_keys;
  // Run after the deletion list has marked a record deleted, on that record
  // (none: nothing more happens).
  std::function<void(App&)> deleted;
};

// The lists a flow owns and hands to its selection and deletion lists:
// display lines and, at the same positions, record numbers.
struct FlowLists {
  std::vector<std::string> lines;
  std::vector<uint32_t> recnos;
};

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
// window; the text comes back as one line (every hard and soft line break
// turned into one blank) and is stored.  False when the editor was left
// with Esc: the memo then stays as it was.
bool memo_step(App& app, const RecordFlow& flow, const MemoDesc& memo);

// The five shared loops.
void add_flow(App& app, const RecordFlow& flow);
void edit_flow(App& app, const RecordFlow& flow);
bool selection_list(App& app, const RecordFlow& flow, bool popup, char mode, FlowLists& lists);
void deletion_list(App& app, const RecordFlow& flow, char mode, FlowLists& lists);
void paged_listing(App& app, const RecordFlow& flow);

// Number of records of a table that are not marked deleted.
long live_count(App& app, TableId id);

}  // namespace app
