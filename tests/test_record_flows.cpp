// What every record editor shares, driven through each of them with
// scripted keys on the headless backend: pop-up lists opened inside other
// pop-up lists give the form back on its own record with what was typed
// there, a deletion made under an open list rebuilds that list, the first
// list answers the editor's keys only where the editor has them there, and
// a memo saved without a change stays byte for byte as it was; the head
// and legend every entry form is drawn with, and each add form as drawn.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.h"
#include "costs/costs.h"
#include "data/fields.h"
#include "data/openers.h"
#include "dates/dates.h"
#include "guests/guests.h"
#include "labels/custom.h"
#include "platform/date.h"
#include "platform/text.h"
#include "wparty/wparty.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;
using Record = std::vector<std::pair<std::string, wp::Value>>;

wp::Value C(const char* s) { return wp::Value::C(s); }
wp::Value D(int y, int m, int d) { return wp::Value::D(wp::date::from_ymd(y, m, d)); }

Record person(const char* last, const char* formal, bool phones = true) {
  Record r{{fld::G_LNAME, C(last)}, {fld::G_FNAME, C(formal)}};
  if (phones) {
    r.emplace_back(fld::G_PHONE, C("(000)000-0000"));
    r.emplace_back(fld::GA_PHONE, C("(000)000-0000"));
  }
  return r;
}

struct Editor {
  const char* name;
  app::TableId table;
  std::function<void(app::App&, const std::string&)> open;
  std::vector<Record> records;  // in the order the lists show them
  std::string count_after;      // "THERE ARE n" + this
  std::string key_field;        // the form's first field, read back from disk
  int row, col;                 // where the form shows it
  std::vector<std::string> keys;  // key_field of the three records, as on disk
  std::string last_shown;       // the field as the form shows it on the third record
  std::string typed;            // typed over it on the second record
  std::string shown;            // the field then
  std::vector<std::string> on_disk;  // key_field of the three records after the typing
  bool delete_menu;             // F2 opens a menu first, "1" deletes single records
  bool keys_in_first_list;      // the first list answers F2, F3, F4
  int memo_key;                 // the key that edits the memo of the form's record
  std::string memo_field;
  int memo_width;               // columns of the window it is edited in
};

const std::vector<Editor>& editors() {
  static const std::vector<Editor> all = {
      {"guests",
       app::GUESTS,
       app::GUESTS_CHE,
       {person("ADAMS", "MR ADAMS"), person("BROWN", "MS BROWN"), person("CLARK", "DR CLARK")},
       " GUEST RECORDS",
       fld::G_LNAME,
       4,
       28,
       {"ADAMS", "BROWN", "CLARK"},
       "CLARK",
       "Z",
       "ZROWN",
       {"ADAMS", "ZROWN", "CLARK"},
       false,
       true,
       0,
       "",
       0},
      {"wedding party",
       app::WPARTY,
       app::WPARTY_CHE,
       {person("ADAMS", "MR ADAMS"), person("BROWN", "MS BROWN"), person("CLARK", "DR CLARK")},
       " MEMBERS IN THE WEDDING PARTY",
       fld::G_LNAME,
       6,
       28,
       {"ADAMS", "BROWN", "CLARK"},
       "CLARK",
       "Z",
       "ZROWN",
       {"ADAMS", "ZROWN", "CLARK"},
       false,
       false,
       key::F10,
       fld::G_MEMO,
       75},
      {"costs",
       app::COSTS,
       app::COSTS_CHEC,
       {{{fld::C_ITEM, C("CAKE")}, {fld::C_BPHONE, C("(000)000-0000")}},
        {{fld::C_ITEM, C("DRESS")}, {fld::C_BPHONE, C("(000)000-0000")}},
        {{fld::C_ITEM, C("FLOWERS")}, {fld::C_BPHONE, C("(000)000-0000")}}},
       " PURCHASED ITEM RECORDS",
       fld::C_ITEM,
       6,
       26,
       {"CAKE", "DRESS", "FLOWERS"},
       "FLOWERS",
       "Z",
       "ZRESS",
       {"CAKE", "ZRESS", "FLOWERS"},
       false,
       false,
       key::F10,
       fld::C_MEMO,
       75},
      {"dates",
       app::DATES,
       app::DATES_CHEC,
       {{{fld::D_DATE, D(2027, 5, 1)}, {fld::D_MEMO, C("SHOWER")}},
        {{fld::D_DATE, D(2027, 6, 15)}, {fld::D_MEMO, C("FITTING")}},
        {{fld::D_DATE, D(2027, 7, 4)}, {fld::D_MEMO, C("RINGS")}}},
       " IMPORTANT DATE RECORDS",
       fld::D_DATE,
       6,
       42,
       {"20270501", "20270615", "20270704"},
       "07/04/2027",
       "0620",
       "06/20/2027",
       {"20270501", "20270620", "20270704"},
       true,
       false,
       key::F10,
       fld::D_MEMO,
       68},
      {"custom list",
       app::CUSTOM,
       app::CUSTOM_CHE,
       {person("ADAMS", "MR ADAMS", false), person("BROWN", "MS BROWN", false),
        person("CLARK", "DR CLARK", false)},
       " NAMES ON THE LIST",
       fld::G_LNAME,
       5,
       28,
       {"ADAMS", "BROWN", "CLARK"},
       "CLARK",
       "Z",
       "ZROWN",
       {"ADAMS", "ZROWN", "CLARK"},
       false,
       true,
       key::F5,
       fld::G_MEMO,
       75},
  };
  return all;
}

// The records appended straight to the editor's table, which is then closed.
void seed(AppFixture& f, const Editor& e, const std::vector<Record>& records) {
  const auto& def = app::table_def(e.table);
  auto& db = f.app().db();
  db.select(def.area);
  db.use(def.file, def.alias, true);
  auto& t = *db.table(def.area);
  for (const Record& r : records) {
    t.append_blank();
    for (const auto& [field, value] : r) t.put(field, value);
  }
  t.flush();
  db.close_all();
}

// One field of the live records, reopened from disk, in record order
// (dates as yyyymmdd).
std::vector<std::string> on_disk(AppFixture& f, const Editor& e, const std::string& field) {
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file(app::table_def(e.table).file), false);
  std::vector<std::string> out;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    if (t->deleted()) continue;
    wp::Value v = t->get(field);
    out.push_back(v.is_date() ? wp::date::dtos(v.date) : wp::trim_right(v.str));
  }
  return out;
}

bool shows(AppFixture& f, const std::string& text) { return f.be.dump().find(text) != std::string::npos; }

// The keys that open one pop-up: F2 the deletion list (through the date
// editor's menu), F4 the selection list.
std::vector<int> open_popup(const Editor& e, int k) {
  if (k == key::F2 && e.delete_menu) return {key::F2, '1'};
  return {k};
}

struct Nesting {
  const char* name;
  std::vector<int> popups;  // opened one inside the other, then each left with Esc
};

const Nesting kNestings[] = {
    {"F4 inside the F2 deletion list", {key::F2, key::F4}},
    {"F2 inside F2", {key::F2, key::F2}},
    {"F4 inside F4", {key::F4, key::F4}},
    {"F2 inside F4 inside F2", {key::F2, key::F4, key::F2}},
};

// The head and the hot-key legend every entry form is drawn with, at
// positions of no form: the boxes, the title in HELP_TEXT, "EDITING KEYS"
// on the help box, the key lines from the first line down (the record
// line and the edit wording in the edit variant, the memo key under them)
// and the legend's keys in STAND_OUT before their texts.
TEST(FormFrame, TheHeadAndTheLegendAsDrawn) {
  for (bool edit : {false, true}) {
    AppFixture f;
    f.app().cls();
    app::draw(f.app(), app::form_head({12, 19, 2, 30, 50, " A TITLE", 13, edit, edit}));
    app::draw(f.app(), app::key_legend(3, 5, {"= DELETE THINGS", "= LIST THINGS"}));
    const auto& s = f.app().scr();
    EXPECT_EQ(s.at(12, 2).ch, 0xDA);
    EXPECT_EQ(s.at(19, 78).ch, 0xD9);
    EXPECT_EQ(s.at(2, 30).ch, 0xDA);
    EXPECT_EQ(s.at(4, 50).ch, 0xD9);
    EXPECT_EQ(f.now(3, 31, 8), " A TITLE");
    EXPECT_EQ(s.at(3, 31).attr, 0x1B);
    EXPECT_EQ(s.at(2, 30).attr, 0x1B);
    EXPECT_EQ(f.now(12, 3, 12), "EDITING KEYS");
    EXPECT_EQ(s.at(12, 3).attr, 0x1B);
    int row = 13;
    if (edit) {
      EXPECT_EQ(f.now(row++, 3, 75), "MOVE TO THE NEXT RECORD-------PgDn     MOVE TO THE PREVIOUS RECORD-----PgUp");
    }
    EXPECT_EQ(f.now(row, 3, 19), "CURSOR MOVEMENT--- ");
    EXPECT_EQ(s.at(row, 22).ch, 18);
    EXPECT_EQ(s.at(row, 25).ch, 29);
    EXPECT_EQ(f.now(row, 26, 11), ", Home, End");
    ++row;
    EXPECT_EQ(f.now(row++, 3, 75), "EXIT/SAVE THIS RECORD-------Ctrl W     DELETE FIELD------------------Ctrl Y");
    EXPECT_EQ(f.now(row++, 3, 75), edit ? "ABORT THE EDIT OPERATION-------Esc     DELETE CHARACTER-----------------Del"
                                        : "ABORT THE ADD OPERATION--------Esc     DELETE CHARACTER-----------------Del");
    EXPECT_EQ(f.now(row, 24, 30), edit ? "EDIT THE MEMO FIELD--------F10" : std::string(30, ' '));
    EXPECT_EQ(f.now(3, 5, 18), "F2 = DELETE THINGS");
    EXPECT_EQ(f.now(4, 5, 16), "F3 = LIST THINGS");
    EXPECT_EQ(s.at(3, 5).attr, 0x1E);
    EXPECT_EQ(s.at(4, 6).attr, 0x1E);
  }
}

// Each add form as drawn on a new record: where its head and legend sit
// (title, boxes, the help box's top and its cursor-movement line) and its
// own labels, boxes and new-record values.
TEST(FormFrame, EachAddFormAsDrawn) {
  struct Cell {
    int row, col;
    std::string text;  // "" to look at the character alone
    int ch = 0;
  };
  struct Form {
    const char* name;
    void (*open)(app::App&, const std::string&);
    std::vector<Cell> cells;
  };
  const Form forms[] = {
      {"guests",
       app::GUESTS_CHE,
       {{1, 31, " ADD WEDDING GUESTS"},
        {0, 30, "", 0xDA},
        {2, 51, "", 0xD9},
        {19, 3, "EDITING KEYS"},
        {21, 3, "CURSOR MOVEMENT--- "},
        {1, 2, "F2 = DELETE GUESTS"},
        {2, 2, "F3 = LIST GUESTS"},
        {3, 2, "", 0xC9},
        {18, 78, "", 0xBC},
        {4, 18, "LAST NAME"},
        {13, 11, "GUESTS AFFILIATION->"},
        {13, 33, "(ENTER B FOR BRIDE, OR G FOR GROOM)"},
        {14, 24, "(ENTER Y, OR N)    NO. OF PERSONS ATTENDING->"},
        {10, 62, "(000)000-0000"},
        {16, 55, "NONE"},
        {17, 38, "GIFT DESCRIPTION"},
        {14, 22, "N"}}},
      {"wedding party",
       app::WPARTY_CHE,
       {{3, 27, " ADD TO THE WEDDING PARTY"},
        {2, 26, "", 0xDA},
        {4, 53, "", 0xD9},
        {18, 2, "", 0xDA},
        {23, 78, "", 0xD9},
        {18, 3, "EDITING KEYS"},
        {20, 3, "CURSOR MOVEMENT--- "},
        {3, 5, "F2 = DELETE GUESTS"},
        {4, 5, "F3 = LIST GUESTS"},
        {5, 5, "", 0xC9},
        {17, 76, "", 0xBC},
        {16, 13, "PERSONS FUNCTION IN THE WEDDING->"},
        {12, 62, "(000)000-0000"},
        {14, 49, "ALT. PHONE # (000)000-0000"}}},
      {"costs",
       app::COSTS_CHEC,
       {{2, 31, " ADD WEDDING COSTS"},
        {1, 30, "", 0xDA},
        {3, 50, "", 0xD9},
        {20, 2, "", 0xDA},
        {20, 3, "EDITING KEYS"},
        {21, 3, "CURSOR MOVEMENT--- "},
        {2, 3, "F2 = DELETE COSTS"},
        {3, 3, "F3 = LIST COSTS"},
        {6, 8, "ITEM(S) PURCHASED"},
        {6, 52, "TOTAL COST $    0.00"},
        {12, 19, "DATE ASSOCIATED WITH PURCHASE   /  /    "},
        // The frame drawn last shares the address box's sides and bottom;
        // the box's top edge divides the frame at row 14.
        {4, 3, "", 0xC9},
        {14, 3, "", 0xBA},
        {14, 4, "", 0xCD},
        {14, 31, "BUSINESS ADDRESS"},
        {18, 3, "", 0xC8},
        {18, 78, "", 0xBC},
        {16, 8, "STREET"},
        {17, 52, "PHONE # (000)000-0000"}}},
  };
  for (const Form& form : forms) {
    AppFixture f;
    bool drawn = false;
    f.be.then([&] {
      drawn = true;
      for (const Cell& c : form.cells) {
        if (c.text.empty())
          EXPECT_EQ(f.shown().at(c.row, c.col).ch, c.ch) << form.name << " " << c.row << "," << c.col;
        else
          EXPECT_EQ(f.row(c.row, c.col, static_cast<int>(c.text.size())), c.text) << form.name;
      }
    });
    f.be.key(key::Esc);
    form.open(f.app(), "A");
    EXPECT_TRUE(drawn) << form.name;
  }
}

TEST(RecordFlows, NestedPopUpsGiveTheFormBackOnItsRecordWithWhatWasTyped) {
  for (const Editor& e : editors()) {
    for (const Nesting& n : kNestings) {
      SCOPED_TRACE(std::string(e.name) + ", " + n.name);
      AppFixture f;
      seed(f, e, e.records);
      f.be.key(key::Down).key(key::Enter);  // the second record on the form
      f.be.keys(e.typed);
      for (int k : n.popups)
        for (int p : open_popup(e, k)) f.be.key(p);
      f.be.then([&] { EXPECT_TRUE(shows(f, "THERE ARE 3" + e.count_after)) << f.be.dump(); });
      for (size_t i = 0; i < n.popups.size(); ++i) f.be.key(key::Esc);
      auto form_is_back = [&](const char* when) {
        f.be.then([&, when] {
          EXPECT_EQ(f.row(e.row, e.col, static_cast<int>(e.shown.size())), e.shown) << when << "\n" << f.be.dump();
          EXPECT_FALSE(shows(f, "(   )   -    ")) << when;
          EXPECT_FALSE(shows(f, "No record")) << when;
        });
      };
      form_is_back("after the pop-ups");
      // The next hot key finds the form's record too.
      f.be.key(key::F3).key(key::Esc);
      form_is_back("after the listing");
      f.be.key(key::Esc);
      e.open(f.app(), "E");
      EXPECT_TRUE(f.be.script_empty());
      EXPECT_EQ(on_disk(f, e, e.key_field), e.on_disk);
    }
  }
}

TEST(RecordFlows, ADeletionUnderAnOpenListRebuildsThatList) {
  for (const Editor& e : editors()) {
    SCOPED_TRACE(e.name);
    AppFixture f;
    seed(f, e, e.records);
    f.be.key(key::Down).key(key::Enter);  // the second record on the form
    f.be.key(key::F4);
    for (int p : open_popup(e, key::F2)) f.be.key(p);
    f.be.key(key::Home).key(key::Enter).keys("Y");  // the first record goes
    f.be.then([&] { EXPECT_TRUE(shows(f, "THERE ARE 2" + e.count_after)) << "the deletion list" << f.be.dump(); });
    f.be.key(key::Esc);
    // Back in the selection list under it, built again from the table.
    f.be.then([&] {
      EXPECT_TRUE(shows(f, "THERE ARE 2" + e.count_after)) << "the selection list" << f.be.dump();
      EXPECT_FALSE(shows(f, "THERE ARE 3"));
    });
    f.be.key(key::End).key(key::Enter);  // the last record chosen
    f.be.then([&] {
      EXPECT_EQ(f.row(e.row, e.col, static_cast<int>(e.last_shown.size())), e.last_shown) << f.be.dump();
    });
    f.be.key(key::Esc);
    e.open(f.app(), "E");
    EXPECT_TRUE(f.be.script_empty());
    EXPECT_EQ(on_disk(f, e, e.key_field), std::vector<std::string>(e.keys.begin() + 1, e.keys.end()));
  }
}

TEST(RecordFlows, TheFirstListAnswersTheEditorsKeysOnlyWhereItHasThem) {
  for (const Editor& e : editors()) {
    SCOPED_TRACE(e.name);
    AppFixture f;
    seed(f, e, e.records);
    if (e.keys_in_first_list) {
      // F2 there deletes, and the first list is shown again without it.
      f.be.key(key::F2).key(key::Home).key(key::Enter).keys("Y").key(key::Esc);
      f.be.then([&] {
        EXPECT_TRUE(shows(f, "THERE ARE 2" + e.count_after)) << f.be.dump();
        EXPECT_FALSE(shows(f, e.keys[0])) << "the deleted record is not listed";
      });
      f.be.key(key::Enter);
      f.be.then([&] {
        EXPECT_EQ(f.row(e.row, e.col, static_cast<int>(e.keys[1].size())), e.keys[1]) << f.be.dump();
      });
      f.be.key(key::Esc);
      e.open(f.app(), "E");
      EXPECT_TRUE(f.be.script_empty());
      EXPECT_EQ(on_disk(f, e, e.key_field), std::vector<std::string>(e.keys.begin() + 1, e.keys.end()));
      continue;
    }
    std::string list_screen;
    f.be.then([&] { list_screen = f.be.dump(); });
    for (int k : {key::F2, key::F3, key::F4}) {
      f.be.key(k);
      f.be.then([&, k] { EXPECT_EQ(f.be.dump(), list_screen) << "key " << k << " changed the list"; });
    }
    f.be.key(key::Down).key(key::Enter);
    f.be.then([&] { EXPECT_TRUE(shows(f, "= DELETE")) << "the form, with its keys" << f.be.dump(); });
    f.be.key(key::Esc);
    e.open(f.app(), "E");
    EXPECT_TRUE(f.be.script_empty());
    EXPECT_EQ(on_disk(f, e, e.key_field), e.keys) << "nothing deleted";
  }
}

TEST(RecordFlows, AMemoSavedUnchangedThreeTimesStaysByteForByte) {
  for (const Editor& e : editors()) {
    if (e.memo_key == 0) continue;
    const std::string long_word = "https://example.com/" + std::string(70, 'x');  // 90 characters
    const std::string memos[] = {
        "abc " + long_word + " pqrs",
        std::string(static_cast<size_t>(e.memo_width), 'w') + " pqrs",  // a word ending at the window's edge
        "on " + std::string(static_cast<size_t>(e.memo_width) - 3, 'o') + " pqrs tuv",
    };
    for (const std::string& memo : memos) {
      SCOPED_TRACE(std::string(e.name) + ": " + memo.substr(0, 30));
      AppFixture f;
      Record r = e.records[0];
      r.emplace_back(e.memo_field, wp::Value::C(memo));
      seed(f, e, {r});
      for (int save = 0; save < 3; ++save) f.be.key(e.memo_key).key(key::CtrlW);
      f.be.key(key::Esc);
      e.open(f.app(), "E");
      EXPECT_TRUE(f.be.script_empty());
      EXPECT_EQ(on_disk(f, e, e.memo_field), std::vector<std::string>{memo});
    }
  }
}

// A flow's details window opens with its key over the add and edit forms
// only, sees what was typed, and gives the form back as it was: its screen,
// its record (whatever the window left current), its values.
TEST(RecordFlows, TheDetailsKeyOpensItsWindowOverTheFormsAndGivesTheFormBack) {
  for (char mode : {'A', 'E'}) {
    SCOPED_TRACE(mode);
    AppFixture f;
    f.add_guest("ADAMS", "MR ADAMS");
    f.add_guest("BROWN", "MS BROWN");
    f.app().db().close_all();
    app::RecordFlow flow = app::guest_flow();
    std::vector<std::string> seen;
    flow.pass.details = [&](app::App& a) {
      auto& t = app::table_of(a, app::GUESTS);
      seen.push_back(wp::trim_right(t.get(fld::G_FNAME).str));
      t.go_top();
      a.cls();
      a.scr().say(5, 28, "THE DETAILS WINDOW");
    };
    flow.pass.details_key = key::F6;
    flow.pass.details_legend = {app::Draw::text_at(1, 60, "F6", app::Draw::Stand)};
    app::open_table(f.app(), app::GUESTS);
    if (mode == 'E') {
      f.be.key(key::F6);  // in the first list: nothing
      f.be.key(key::Down).key(key::Enter).key(key::Down);
    } else {
      f.be.keys("CLARK\r");
    }
    f.be.keys("DR ").key(key::F6);
    const std::string name = mode == 'E' ? "DR BROWN" : "DR";
    f.be.then([&] {
      EXPECT_EQ(wp::trim_right(f.row(5, 28, 30)), name) << f.be.dump();
      EXPECT_EQ(f.row(1, 60, 2), "F6");
      EXPECT_EQ(f.row(4, 28, 5), mode == 'E' ? "BROWN" : "CLARK");
    });
    f.be.key(key::CtrlW).key(key::Esc);
    if (mode == 'E') app::edit_flow(f.app(), flow);
    else app::add_flow(f.app(), flow);
    EXPECT_EQ(seen, std::vector<std::string>{name});
    f.app().db().close_all();
    auto t = wp::db::Table::open(f.dir.file("guests.dbf"), false);
    std::vector<std::string> names;
    t->set_hide_deleted(true);
    for (t->go_top(); !t->eof(); t->skip(1)) names.push_back(wp::trim_right(t->get(fld::G_FNAME).str));
    EXPECT_EQ(names, mode == 'E' ? (std::vector<std::string>{"MR ADAMS", "DR BROWN"})
                                 : (std::vector<std::string>{"MR ADAMS", "MS BROWN", "DR"}));
  }
}

// The date editor's deletion pop-up opens with a menu (one date or a whole
// month, and then the month menu): an F4 list over either menu, however it
// ends, leaves the form on its own record, and a date deleted after it is
// chosen in a list that opens on the form's record.
TEST(RecordFlows, TheDateFormKeepsItsRecordUnderAnF4ListOverTheDeletionMenus) {
  const Editor& e = editors()[3];
  ASSERT_STREQ(e.name, "dates");
  struct Case {
    const char* name;
    std::vector<int> keys;        // from the form on the second date
    std::vector<std::string> on_disk;
  };
  const std::vector<std::string> all = e.keys;
  const Case cases[] = {
      {"over the first menu, a pick, the menu left", {key::F2, key::F4, key::End, key::Enter, key::Esc}, all},
      {"over the first menu, the list left", {key::F2, key::F4, key::Esc, key::Esc}, all},
      {"over the month menu, a pick, the menu left", {key::F2, '2', key::F4, key::End, key::Enter, key::Esc}, all},
      {"over the month menu, the list left", {key::F2, '2', key::F4, key::Esc, key::Esc}, all},
      // The single-date list then opens on the form's record: Up is the first.
      {"over the first menu, a pick, then one date deleted",
       {key::F2, key::F4, key::End, key::Enter, '1', key::Up, key::Enter, 'Y', key::Esc},
       {e.keys[1], e.keys[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    seed(f, e, e.records);
    f.be.key(key::Down).key(key::Enter);  // the second date on the form
    f.be.then([&] { ASSERT_EQ(f.row(e.row, e.col, 10), "06/15/2027") << f.be.dump(); });
    for (int k : c.keys) f.be.key(k);
    f.be.then([&] { EXPECT_EQ(f.row(e.row, e.col, 10), "06/15/2027") << f.be.dump(); });
    // The next pop-up finds the form's record too.
    f.be.key(key::F3).key(key::Esc);
    f.be.then([&] { EXPECT_EQ(f.row(e.row, e.col, 10), "06/15/2027") << "after the listing\n" << f.be.dump(); });
    f.be.key(key::Esc);
    e.open(f.app(), "E");
    EXPECT_TRUE(f.be.script_empty());
    EXPECT_EQ(on_disk(f, e, e.key_field), c.on_disk);
  }
}

// The custom list's notes window (F5) answers none of the flow's keys, in
// the add and the edit flow alike: F2, F3 or F4 there opens nothing, and
// the notes saved go to the name whose window it is, the others' notes
// staying their own.
TEST(RecordFlows, TheCustomNotesWindowOpensNoPopUp) {
  const Editor& e = editors()[4];
  ASSERT_STREQ(e.name, "custom list");
  std::vector<Record> records = e.records;
  records[0].emplace_back(fld::G_MEMO, C("ADAMS NOTES"));
  records[2].emplace_back(fld::G_MEMO, C("CLARK NOTES"));
  for (bool edit : {false, true}) {
    for (const auto& [k, key_name] : {std::pair{key::F2, "F2"}, {key::F3, "F3"}, {key::F4, "F4"}}) {
      SCOPED_TRACE(std::string(edit ? "edit, " : "add, ") + key_name);
      AppFixture f;
      seed(f, e, records);
      if (edit) f.be.key(key::Down).key(key::Enter);  // BROWN on the form
      else f.be.keys("DAVIS\rMR DAVIS\r");
      f.be.key(key::F5);
      std::string window;
      f.be.then([&] {
        window = f.be.dump();
        ASSERT_TRUE(shows(f, "NOTES EDITING WINDOW")) << window;
      });
      f.be.key(k);
      f.be.then([&] { EXPECT_TRUE(f.be.dump() == window) << "something opened over the notes\n" << f.be.dump(); });
      f.be.keys("OWN NOTES").key(key::CtrlW);
      f.be.then([&] { EXPECT_FALSE(shows(f, "NOTES EDITING WINDOW")) << f.be.dump(); });
      f.be.key(key::CtrlW).key(key::Esc);
      try {
        e.open(f.app(), edit ? "E" : "A");
      } catch (const wp::ScriptExhausted&) {
        ADD_FAILURE() << "the flow was still waiting when the keys ran out\n" << f.be.dump();
        continue;
      }
      EXPECT_TRUE(f.be.script_empty());
      using Texts = std::vector<std::string>;
      const Texts names = edit ? e.keys : Texts{"ADAMS", "BROWN", "CLARK", "DAVIS"};
      const Texts notes = edit ? Texts{"ADAMS NOTES", "OWN NOTES", "CLARK NOTES"}
                               : Texts{"ADAMS NOTES", "", "CLARK NOTES", "OWN NOTES"};
      EXPECT_EQ(on_disk(f, e, fld::G_LNAME), names);
      EXPECT_EQ(on_disk(f, e, fld::G_MEMO), notes);
    }
  }
}

}  // namespace
