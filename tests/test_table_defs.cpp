// The chosen field widths against the room the entry forms and list lines
// leave for them, and the shipped empty tables against the definitions.
#include <gtest/gtest.h>

#include "app_fixture.h"

#include <optional>

#include "data/fields.h"
#include "data/openers.h"
#include "data/tables.h"
#include "db/table.h"
#include "platform/files.h"

namespace fld = app::fld;

namespace {

using app::field_width;

TEST(TableDefs, EveryFieldFitsItsRoomOnTheForms) {
  struct Room { app::TableId table; const char* field; int room; };
  const Room rooms[] = {
      {app::GUESTS, fld::G_LNAME, 50},   {app::GUESTS, fld::G_FNAME, 50},  {app::GUESTS, fld::G_INAME, 50},
      {app::GUESTS, fld::G_STREET, 36},  {app::GUESTS, fld::G_CITY, 23},   {app::GUESTS, fld::G_STATE, 9},
      {app::GUESTS, fld::G_ZIP, 17},     {app::GUESTS, fld::G_NUMBER, 8},  {app::GUESTS, fld::G_S_GDESC, 23},
      {app::GUESTS, fld::G_W_GDESC, 23}, {app::WPARTY, fld::G_LNAME, 48},  {app::WPARTY, fld::G_FNAME, 48},
      {app::WPARTY, fld::G_INAME, 48},   {app::WPARTY, fld::G_STREET, 36}, {app::WPARTY, fld::G_CITY, 21},
      {app::WPARTY, fld::G_STATE, 9},    {app::WPARTY, fld::G_ZIP, 17},    {app::WPARTY, fld::G_FUNC, 29},
      {app::COSTS, fld::C_ITEM, 26},     {app::COSTS, fld::C_COST, 9},     {app::COSTS, fld::C_BNAME, 45},
      {app::COSTS, fld::C_BCONTACT, 38}, {app::COSTS, fld::C_BSTREET, 32}, {app::COSTS, fld::C_BCITY, 25},
      {app::COSTS, fld::C_BSTATE, 11},   {app::COSTS, fld::C_BZIP, 16},
  };
  for (const auto& r : rooms) {
    int w = field_width(r.table, r.field);
    // A width of zero or less would pass the upper limit, so this bound shows that the field has a
    // real width at all.
    EXPECT_GT(w, 0) << r.field;
    EXPECT_LE(w, r.room) << r.field;
  }
  // The list lines: a seating line holds the formal name within 77
  // columns, a cost line item and business name together within 66.
  EXPECT_LE(field_width(app::GUESTS, fld::G_FNAME), 44);
  // With an item of 25 and a business name of 26 the sum is exactly 51, so neither can grow unless
  // the other shrinks. That leaves 15 of the 66 columns for the rest of the line.
  EXPECT_LE(field_width(app::COSTS, fld::C_ITEM) + field_width(app::COSTS, fld::C_BNAME), 51);
  // Fixed widths.
  for (auto [table, field, width] : {std::tuple{app::GUESTS, fld::G_PHONE, 13},
                                     {app::GUESTS, fld::G_TBLID, 10},
                                     {app::GUESTS, fld::G_AFFIL, 1},
                                     {app::COSTS, fld::C_BPHONE, 13},
                                     {app::DATES, fld::D_DATE, 8},
                                     {app::WPARTY, fld::G_MEMO, 10}})
    EXPECT_EQ(field_width(table, field), width) << field;
}

// A guest field narrower than its source could not hold the end of a full value, so it must be at
// least as wide; equal widths pass.
TEST(TableDefs, WeddingPartyFieldsCopiedToGuestsAreNoWider) {
  for (const char* f : {fld::G_LNAME, fld::G_FNAME, fld::G_INAME, fld::G_STREET, fld::G_CITY, fld::G_STATE,
                        fld::G_ZIP, fld::G_PHONE, fld::GA_PHONE})
    EXPECT_LE(field_width(app::WPARTY, f), field_width(app::GUESTS, f)) << f;
}

TEST(TableDefs, AFileMatchesWhenEachDefinedFieldIsThereWithItsTypeAndWidth) {
  const app::TableDef& costs = app::table_def(app::COSTS);
  using wp::db::FieldDef;
  struct Case {
    const char* what;
    const char* field;
    std::optional<FieldDef> change;  // none: the field left out
    std::string reason;              // "" when the file matches
  };
  // The narrow number keeps its 2 decimals and the other decimals keep the width of 9, so each of
  // those reasons has one possible cause. The last case shows that letter case in a name is no
  // difference.
  const Case cases[] = {
      {"missing", fld::C_BZIP, std::nullopt, "COSTS has no field C_BZIP"},
      {"wrong type", fld::C_DATE, FieldDef{fld::C_DATE, 'C', 8, 0}, "C_DATE of COSTS is character, not date"},
      {"memo as text", fld::C_MEMO, FieldDef{fld::C_MEMO, 'C', 10, 0},
       "C_MEMO of COSTS is character, not memo"},
      {"too narrow", fld::C_ITEM, FieldDef{fld::C_ITEM, 'C', 24, 0}, "C_ITEM of COSTS is 24 wide, not 25"},
      {"too wide", fld::C_BNAME, FieldDef{fld::C_BNAME, 'C', 40, 0}, "C_BNAME of COSTS is 40 wide, not 26"},
      {"narrow number", fld::C_COST, FieldDef{fld::C_COST, 'N', 7, 2}, "C_COST of COSTS is 7 wide, not 9"},
      {"other decimals", fld::C_COST, FieldDef{fld::C_COST, 'N', 9, 0},
       "C_COST of COSTS has 0 decimals, not 2"},
      {"name in lower case", fld::C_ITEM, FieldDef{"c_item", 'C', 25, 0}, ""},
  };
  for (const auto& c : cases) {
    std::vector<FieldDef> fields;
    for (const auto& f : costs.fields) {
      // The replacement takes the place of the field it changes, so the order stays that of the
      // definition. An empty change adds nothing, which leaves the field missing.
      if (f.name != c.field) fields.push_back(f);
      else if (c.change) fields.push_back(*c.change);
    }
    EXPECT_EQ(app::field_mismatch(costs, fields), c.reason) << c.what;
  }
  // Extra fields and another order are no mismatch.
  std::vector<FieldDef> more(costs.fields.rbegin(), costs.fields.rend());
  // C_PAID is not in the definition. With the reversed order it would upset a check that pairs
  // fields by position or counts them.
  more.push_back(FieldDef{"C_PAID", 'L', 1, 0});
  EXPECT_EQ(app::field_mismatch(costs, more), "");
}

// A file that lacks only fields the definition appends after the table's
// own gets them, with its records; any other difference is left to the
// field check, and the file to its owner.
TEST(TableDefs, AFileLackingOnlyAppendedFieldsIsUpgraded) {
  using wp::db::FieldDef;
  app::TableDef def{9, "THINGS", "things.dbf", "", {}, {}, 0};
  def.fields = {{"T_NAME", 'C', 10, 0}, {"T_COUNT", 'N', 3, 0}, {"T_MAIL", 'C', 20, 0}, {"T_SENT", 'D', 8, 0}};
  // Counted from the end of the list: with 2, T_MAIL and T_SENT are the appended fields, while
  // T_NAME and T_COUNT are the table's own.
  def.appended = 2;
  // upgraded is the result expected of upgrade_fields, which tells whether fields are to be added,
  // not whether the file is good: the complete file gives false with no mismatch. Where several
  // fields differ, mismatch_after names the first in definition order, so a file with T_NAME alone
  // is reported for T_COUNT.
  struct Case {
    const char* what;
    std::vector<FieldDef> file;
    bool upgraded;
    std::string mismatch_after;
  } cases[] = {
      {"both missing", {{"T_NAME", 'C', 10, 0}, {"T_COUNT", 'N', 3, 0}}, true, ""},
      {"one missing", {{"T_NAME", 'C', 10, 0}, {"T_COUNT", 'N', 3, 0}, {"T_SENT", 'D', 8, 0}}, true, ""},
      {"an own field missing too", {{"T_NAME", 'C', 10, 0}}, false, "THINGS has no field T_COUNT"},
      {"an own field of another width",
       {{"T_NAME", 'C', 12, 0}, {"T_COUNT", 'N', 3, 0}},
       false,
       "T_NAME of THINGS is 12 wide, not 10"},
      {"an appended field of another width",
       {{"T_NAME", 'C', 10, 0}, {"T_COUNT", 'N', 3, 0}, {"T_MAIL", 'C', 5, 0}},
       false,
       "T_MAIL of THINGS is 5 wide, not 20"},
      {"complete", def.fields, false, ""},
  };
  for (const auto& c : cases) {
    // A new directory per case keeps one case's things.dbf and things.bkf out of the next.
    fixture::TempDir dir;
    const std::string path = dir.file("things.dbf");
    wp::db::create_table(path, c.file);
    {
      // The inner scope closes this table before the file's bytes are taken as the reference.
      auto t = wp::db::Table::open(path);
      for (int i = 1; i <= 3; ++i) {
        std::vector<std::pair<std::string, wp::Value>> values = {{"T_NAME", wp::Value::C("N" + std::to_string(i))}};
        if (t->field_index("T_COUNT") >= 0) values.emplace_back("T_COUNT", wp::Value::N(i));
        t->append_record(values);
      }
      // The mark on record 2 lets the later checks show that an upgrade keeps deleted records,
      // their marks and the record numbers.
      t->go_to(2);
      t->mark_deleted();
    }
    const std::string before = wp::fs::read_all(path);
    auto t = wp::db::Table::open(path);
    EXPECT_EQ(app::upgrade_fields(def, *t), c.upgraded) << c.what;
    // Read as blank until the first write, which adds them.
    if (c.upgraded) {
      EXPECT_EQ(t->get("T_MAIL").str, std::string(20, ' ')) << c.what;
    }
    // This holds for the upgraded cases too: upgrade_fields alone leaves the disk as it was, so
    // reading a table does not change its file.
    EXPECT_EQ(wp::fs::read_all(path), before) << c.what;
    if (c.upgraded) {
      t->go_to(1);
      // Record 1 already holds N1, so this changes no data, yet it counts as the first write and
      // brings the new fields into the file.
      t->put("T_NAME", wp::Value::C("N1"));
    }
    EXPECT_EQ(app::field_mismatch(def, t->fields()), c.mismatch_after) << c.what;
    EXPECT_EQ(t->reccount(), 3u) << c.what;
    t->go_to(2);
    EXPECT_TRUE(t->deleted()) << c.what;
    if (t->field_index("T_COUNT") >= 0) {
      EXPECT_EQ(t->get("T_COUNT").num, 2) << c.what;
    }
    t.reset();
    if (c.upgraded) {
      EXPECT_EQ(wp::fs::read_all(dir.file("things.bkf")), before) << c.what;
    } else {
      EXPECT_EQ(wp::fs::read_all(path), before) << c.what;
    }
  }
}

TEST(TableDefs, ShippedTablesMatchTheDefinitions) {
  for (const auto& def : app::all_tables()) {
    auto t = wp::db::Table::open(std::string(WEDDING_SOURCE_DIR) + "/share/wedding/" + def.file, false);
    EXPECT_EQ(t->reccount(), 0u) << def.file;
    // The offset counts from 0 and is the code page byte of the dBASE header.
    EXPECT_EQ(wp::fs::read_all(t->path())[29], '\x01') << def.file << ": code page 437 mark";
    // An ASSERT, because the loop indexes both lists up to the definition's size and would run
    // past the end of a shorter file list.
    ASSERT_EQ(t->fields().size(), def.fields.size()) << def.file;
    // Fields are paired by position and names compared exactly, which is stricter than
    // field_mismatch: a shipped file must have the definition's order as well.
    for (size_t i = 0; i < def.fields.size(); ++i) {
      EXPECT_EQ(t->fields()[i].name, def.fields[i].name) << def.file;
      EXPECT_EQ(t->fields()[i].type, def.fields[i].type) << def.fields[i].name;
      EXPECT_EQ(t->fields()[i].width, def.fields[i].width) << def.fields[i].name;
      EXPECT_EQ(t->fields()[i].decimals, def.fields[i].decimals) << def.fields[i].name;
    }
  }
}

}  // namespace
