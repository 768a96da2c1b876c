// Mailing labels and envelopes: the shipped label sheets, the LABELS and
// INVITATIONS screens and the custom mailing list, driven with scripted
// keys on the headless backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app_fixture.h"
#include "labels/custom.h"
#include "labels/labels.h"
#include "platform/files.h"
#include "print/label_form.h"

namespace {

namespace fs = std::filesystem;
namespace key = wp::key;
using fixture::AppFixture;

struct Named {
  std::string last, formal, city, memo;
  bool operator==(const Named&) const = default;
  friend void PrintTo(const Named& n, std::ostream* os) {
    *os << "{" << n.last << ", " << n.formal << ", " << n.city << ", [" << n.memo << "]}";
  }
};

// The live records of the custom list, reopened from disk, in record order.
std::vector<Named> custom_on_disk(AppFixture& f) {
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file("custom.dbf"), false);
  std::vector<Named> out;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    EXPECT_FALSE(t->deleted()) << "a record marked deleted was left in the file";
    out.push_back({wp::trim_right(t->get("G_LNAME").str), wp::trim_right(t->get("G_FNAME").str),
                   wp::trim_right(t->get("G_CITY").str), t->get("G_MEMO").str});
  }
  return out;
}

const std::string kShipped = std::string(WEDDING_SOURCE_DIR) + "/share/wedding/";

TEST(ShippedLabels, TheGeneratorWritesTheCommittedFiles) {
  fixture::TempDir dir;
  std::string cmd = std::string(WEDDING_BINARY_DIR) + "/mklabels " + dir.path() + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_FALSE(app::label_sheets().empty());
  for (const auto& sheet : app::label_sheets()) {
    std::string made = wp::fs::read_all(dir.file(sheet.file));
    EXPECT_EQ(made, wp::fs::read_all(kShipped + sheet.file)) << sheet.file << ": run `make data`";
    EXPECT_EQ(made, app::encode_label_form(sheet.form)) << sheet.file;
    app::LabelForm back = app::read_label_form(kShipped + sheet.file);
    EXPECT_EQ(back.across, sheet.form.across) << sheet.file;
    EXPECT_EQ(back.lines[0], "G_FNAME") << sheet.file;
  }
  // One across and three across, both within a line of 80 columns.
  EXPECT_EQ(app::label_sheets()[0].form.across, 1);
  EXPECT_EQ(app::label_sheets()[1].form.across, 3);
  for (const auto& sheet : app::label_sheets()) {
    const auto& f = sheet.form;
    EXPECT_LE(f.margin + f.across * f.width + (f.across - 1) * f.spaces_between, 80) << sheet.file;
  }
}

TEST(CustomList, TheTableItsIndexAndItsOpener) {
  const app::TableDef& def = app::table_def(app::CUSTOM);
  EXPECT_EQ(def.alias, "CUSTOM");
  EXPECT_EQ(def.file, "custom.dbf");
  EXPECT_EQ(def.memo, "custom.dbt");
  // The guest record's names and address, as wide as the guest fields.
  for (const char* field : {"G_LNAME", "G_FNAME", "G_INAME", "G_STREET", "G_CITY", "G_STATE", "G_ZIP"})
    EXPECT_EQ(app::field_width(app::CUSTOM, field), app::field_width(app::GUESTS, field)) << field;
  EXPECT_EQ(app::field_width(app::CUSTOM, "G_MEMO"), 10);
  EXPECT_EQ(app::field_width(app::CUSTOM, "G_PHONE"), 0);
  // Shipped empty, as defined.
  auto shipped = wp::db::Table::open(kShipped + "custom.dbf", false);
  EXPECT_EQ(shipped->reccount(), 0u);
  ASSERT_EQ(shipped->fields().size(), def.fields.size());
  for (size_t i = 0; i < def.fields.size(); ++i) {
    EXPECT_EQ(shipped->fields()[i].name, def.fields[i].name);
    EXPECT_EQ(shipped->fields()[i].width, def.fields[i].width);
  }
  EXPECT_TRUE(fs::exists(kShipped + "custom.dbt"));

  AppFixture f;
  app::CUSTOM_CHE(f.app(), "O");
  EXPECT_EQ(f.app().db().selected(), def.area);
  EXPECT_EQ(f.app().db().area_of("CUSTOM"), def.area);
  EXPECT_EQ(f.app().db().current().index_key(1), "UPPER(g_lname + g_fname)");
  EXPECT_EQ(f.app().g.INDEX_CUST, 1);
  EXPECT_TRUE(wp::fs::exists(f.dir.path(), "custom.idx"));
}

TEST(CustomList, AddEditDeleteRoundTrip) {
  AppFixture f;
  // Add: two complete names, the second with notes typed in the F5 window;
  // a third form left with Esc while empty ends the flow.
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 31, 16), " ADD CUSTOM LIST");
    EXPECT_EQ(f.row(1, 2, 17), "F2 = DELETE NAMES");
    EXPECT_EQ(f.row(1, 58, 19), "F5 = EDIT THE NOTES");
  });
  f.be.keys("Young\rMr Young\rBob\r1 Elm St\rSalem\rOR\r97301\r");
  f.be.keys("Baker\rMrs Baker\r").key(key::F5);
  f.be.then([&] { EXPECT_EQ(f.row(1, 2, 20), "NOTES EDITING WINDOW") << f.be.dump(); });
  f.be.keys("Sends a card\revery year").key(key::CtrlW);
  f.be.then([&] { EXPECT_EQ(f.row(7, 28, 9), "Mrs Baker") << f.be.dump(); });
  f.be.keys("\r\rDover\r").key(key::CtrlW);
  f.be.key(key::Esc);
  app::CUSTOM_CHE(f.app(), "A");
  EXPECT_EQ(custom_on_disk(f), (std::vector<Named>{{"Young", "Mr Young", "Salem", ""},
                                                  {"Baker", "Mrs Baker", "Dover", "Sends a card every year"}}));
  EXPECT_EQ(f.app().g.DELETE_CUS, 0);

  // Edit: choose Baker from the list, change the city, PgDn to Young,
  // delete Young with F2 and Y; the form comes back on Baker.
  f.be.then([&] { EXPECT_NE(f.be.dump().find("THERE ARE 2 NAMES ON THE LIST"), std::string::npos) << f.be.dump(); });
  f.be.key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(1, 31, 17), " EDIT CUSTOM LIST"); });
  f.be.key(key::Down).key(key::Down).key(key::Down).key(key::Down);
  f.be.key(key::CtrlY).keys("Newark\r").key(key::PgDn);
  f.be.then([&] { EXPECT_EQ(f.row(5, 28, 5), "Young"); });
  f.be.key(key::F2).key(key::Enter);  // the list opens on the name on the form
  f.be.then([&] { EXPECT_EQ(f.row(5, 1, 35), "NAME CHOSEN FOR DELETION-> Mr Young"); });
  f.be.keys("Y");
  // The one name left is taken without a list; Esc keeps it.
  f.be.then([&] { EXPECT_EQ(f.row(5, 1, 36), "NAME CHOSEN FOR DELETION-> Mrs Baker") << f.be.dump(); });
  f.be.key(key::Esc);
  f.be.then([&] { EXPECT_EQ(f.row(5, 28, 5), "Baker") << f.be.dump(); });
  f.be.key(key::Esc);
  app::CUSTOM_CHE(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(custom_on_disk(f), (std::vector<Named>{{"Baker", "Mrs Baker", "Newark", "Sends a card every year"}}));
  EXPECT_EQ(f.app().g.DELETE_CUS, 1);
}

TEST(CustomList, CompactedAndBackedUpAtShutdown) {
  AppFixture f;
  app::CUSTOM_CHE(f.app(), "O");
  auto& t = f.app().db().current();
  for (const char* name : {"ADAMS", "BROWN"}) {
    t.append_blank();
    t.put("G_LNAME", wp::Value::C(name));
    t.put("G_FNAME", wp::Value::C(std::string("MR ") + name));
    t.put("G_MEMO", wp::Value::C(std::string("notes of ") + name));
  }
  t.go_top();
  t.mark_deleted();
  f.app().g.DELETE_CUS = 1;
  app::shutdown(f.app());
  EXPECT_TRUE(fs::exists(f.dir.file("custom.bkf")));
  EXPECT_TRUE(fs::exists(f.dir.file("custom.bkt")));
  EXPECT_FALSE(wp::fs::exists(f.dir.path(), "NEW_FILE.DBF"));
  auto back = wp::db::Table::open(f.dir.file("custom.dbf"), false);
  ASSERT_EQ(back->reccount(), 1u);
  back->go_top();
  EXPECT_EQ(wp::trim_right(back->get("G_LNAME").str), "BROWN");
  EXPECT_EQ(back->get("G_MEMO").str, "notes of BROWN");
}

}  // namespace
