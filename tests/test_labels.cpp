// Mailing labels and envelopes: the shipped label sheets, the LABELS and
// INVITATIONS screens and the custom mailing list, driven with scripted
// keys on the headless backend.
#include <cstdio>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app_fixture.h"
#include "data/fields.h"
#include "db/memfile.h"
#include "env_guard.h"
#include "labels/custom.h"
#include "labels/envelopes.h"
#include "labels/labels.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "print/label_form.h"
#include "print/report_out.h"

namespace fld = app::fld;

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
    out.push_back({wp::trim_right(t->get(fld::G_LNAME).str), wp::trim_right(t->get(fld::G_FNAME).str),
                   wp::trim_right(t->get(fld::G_CITY).str), t->get(fld::G_MEMO).str});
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
    EXPECT_EQ(back.lines[0], fld::G_FNAME) << sheet.file;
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
  for (const char* field :
       {fld::G_LNAME, fld::G_FNAME, fld::G_INAME, fld::G_STREET, fld::G_CITY, fld::G_STATE, fld::G_ZIP})
    EXPECT_EQ(app::field_width(app::CUSTOM, field), app::field_width(app::GUESTS, field)) << field;
  EXPECT_EQ(app::field_width(app::CUSTOM, fld::G_MEMO), 10);
  EXPECT_EQ(app::field_width(app::CUSTOM, fld::G_PHONE), 0);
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
  EXPECT_EQ(custom_on_disk(f),
            (std::vector<Named>{{"Young", "Mr Young", "Salem", ""},
                                {"Baker", "Mrs Baker", "Dover", "Sends a card every year"}}));
  EXPECT_EQ(f.app().g.DELETE_CUS, 0);

  // Edit: choose Baker from the list, change the city, PgDn to Young,
  // delete Young with F2 and Y; the form comes back on Baker.
  f.be.then([&] {
    EXPECT_NE(f.be.dump().find("THERE ARE 2 NAMES ON THE LIST"), std::string::npos) << f.be.dump();
  });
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
  EXPECT_EQ(custom_on_disk(f),
            (std::vector<Named>{{"Baker", "Mrs Baker", "Newark", "Sends a card every year"}}));
  EXPECT_EQ(f.app().g.DELETE_CUS, 1);
}

TEST(CustomList, CompactedAndBackedUpAtShutdown) {
  AppFixture f;
  app::CUSTOM_CHE(f.app(), "O");
  auto& t = f.app().db().current();
  for (const char* name : {"ADAMS", "BROWN"}) {
    t.append_blank();
    t.put(fld::G_LNAME, wp::Value::C(name));
    t.put(fld::G_FNAME, wp::Value::C(std::string("MR ") + name));
    t.put(fld::G_MEMO, wp::Value::C(std::string("notes of ") + name));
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
  EXPECT_EQ(wp::trim_right(back->get(fld::G_LNAME).str), "BROWN");
  EXPECT_EQ(back->get(fld::G_MEMO).str, "notes of BROWN");
}

}  // namespace

namespace {

// A program whose data directory also holds the shipped label sheets.
struct LabelFixture : AppFixture {
  LabelFixture() {
    for (const auto& sheet : app::label_sheets()) fs::copy_file(kShipped + sheet.file, dir.file(sheet.file));
  }
  void guest(const std::string& last, const std::string& formal, bool accept, const std::string& street = "",
             const std::string& city = "", const std::string& state = "", const std::string& zip = "",
             const std::string& informal = "") {
    add_guest(last, formal);
    auto& t = *program->db().table(1);
    t.put(fld::G_ACCEPT, wp::Value::L(accept));
    t.put(fld::G_STREET, wp::Value::C(street));
    t.put(fld::G_CITY, wp::Value::C(city));
    t.put(fld::G_STATE, wp::Value::C(state));
    t.put(fld::G_ZIP, wp::Value::C(zip));
    t.put(fld::G_INAME, wp::Value::C(informal));
    t.flush();
  }
  // The file's lines; a form feed (the end of a sheet) is a "\f" of its own.
  std::vector<std::string> file_lines(const std::string& name) {
    std::string text = wp::fs::read_all(dir.file(name));
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else if (c == '\f') {
        EXPECT_EQ(line, "") << "a form feed inside a line";
        out.push_back("\f");
      } else {
        line += c;
      }
    }
    EXPECT_EQ(line, "") << "last line without its end";
    return out;
  }
};

void three_guests(LabelFixture& f) {
  f.guest("Young", "Mr and Mrs Young", true, "1 Elm St", "Salem", "OR", "97301");
  f.guest("Baker", "Mrs Baker", false, "9 Oak Ave", "Dover", "DE", "19901");
  f.guest("Adams", "Dr Adams", true);  // no address at all: a label with the name
  f.guest("Nobody", "", true, "5 Main St", "Reno", "NV", "89501");  // no formal name: left out
  f.app().db().close_all();
}

TEST(LabelsMenu, RsvpLabelsToAFileListOnlyGuestsWhoAnswered) {
  LabelFixture f;
  three_guests(f);
  f.be.then([&] {
    EXPECT_EQ(f.row(4, 30, 20), "MAILING LABEL SHEETS");
    EXPECT_EQ(f.row(9, 28, 23), "1.- ONE LABEL ACROSS   ");
    EXPECT_EQ(f.row(20, 12, 54), "  LABELS 3 1/2 BY 15/16 INCHES, ONE ACROSS THE SHEET  ");
  });
  f.be.keys("1");
  f.be.then([&] { EXPECT_EQ(f.row(4, 31, 18), "REPORT DESTINATION"); });
  f.be.keys("3").pause(0.1).then([&] {
    EXPECT_EQ(wp::trim_right(f.row(0)), "WRITTEN TO THE FILE LABELS.TXT") << f.be.dump();
    EXPECT_EQ(wp::trim_right(f.row(1)), "Press any key to continue...");
  });
  f.be.key(key::Enter);  // the closing line names the file and waits
  app::LABELS(f.app(), app::LabelEntry::RsvpGuests);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.file_lines("LABELS.TXT"),
            (std::vector<std::string>{"Dr Adams", "", "", "", "", "",  //
                                      "Mr and Mrs Young", "1 Elm St", "Salem, OR 97301", "", "", "\f"}));
  EXPECT_EQ(f.app().sys.set().message_row, 22);
}

// The file is written as the labels are made, to a temporary beside it:
// a write that fails on the way keeps the old file whole, says so, and
// leaves no temporary behind.
TEST(LabelsMenu, AFileThatCannotBeWrittenKeepsTheOldOne) {
  LabelFixture f;
  three_guests(f);
  wp::fs::write_atomic(f.dir.file("LABELS.TXT"), "old labels\n");
  // The labels to a file, which says it could not be written.
  auto run_failing = [&f] {
    f.be.keys("1").keys("3").pause(0.1).then([&] {
      std::string screen = f.be.dump();
      EXPECT_NE(screen.find("THE FILE LABELS.TXT COULD NOT BE WRITTEN:"), std::string::npos) << screen;
    });
    f.be.key(key::Enter);
    app::LABELS(f.app(), app::LabelEntry::AllGuests);
    wp::fs::set_write_fault(nullptr);
    EXPECT_TRUE(f.be.script_empty());
  };
  wp::fs::set_write_fault([](const std::string& file) {
    return file.size() >= 10 && file.compare(file.size() - 10, 10, "LABELS.TXT") == 0 ? ENOSPC : 0;
  });
  run_failing();
  EXPECT_EQ(wp::fs::read_all(f.dir.file("LABELS.TXT")), "old labels\n");
  EXPECT_FALSE(fs::exists(f.dir.file("LABELS.TXT.new")));
  // Once the disk takes it again, the new sheet replaces the old.
  f.be.keys("1").keys("3").pause(0.1).key(key::Enter);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_EQ(f.file_lines("LABELS.TXT").size(), 18u);
  // A sheet long enough to be written while the run goes on, the disk
  // full after its first piece: the same.
  for (int i = 0; i < 2000; ++i)
    f.add_guest("Guest" + std::to_string(i), "Mr and Mrs Guest of a Long Name " + std::to_string(i));
  f.app().db().close_all();
  const std::string before = wp::fs::read_all(f.dir.file("LABELS.TXT"));
  int writes = 0;
  wp::fs::set_write_fault([&writes](const std::string& file) {
    bool labels = file.size() >= 10 && file.compare(file.size() - 10, 10, "LABELS.TXT") == 0;
    return labels && ++writes > 1 ? ENOSPC : 0;
  });
  run_failing();
  EXPECT_GE(writes, 2);
  EXPECT_TRUE(wp::fs::read_all(f.dir.file("LABELS.TXT")) == before);
  EXPECT_FALSE(fs::exists(f.dir.file("LABELS.TXT.new")));
}

TEST(LabelsMenu, AllGuestsThreeAcrossOnTheScreen) {
  LabelFixture f;
  three_guests(f);
  // The pause lets the run's abort monitor find no key waiting.
  f.be.keys("2").keys("2").pause(0.1);
  f.be.then([&] {
    EXPECT_EQ(wp::trim_right(f.row(0)),
              "Dr Adams                   Mrs Baker                  Mr and Mrs Young");
    EXPECT_EQ(wp::trim_right(f.row(1)), "                           9 Oak Ave                  1 Elm St");
    EXPECT_EQ(wp::trim_right(f.row(2)),
              "                           Dover, DE 19901            Salem, OR 97301");
    // The sheet ends with its last row: no blank line after it.
    EXPECT_EQ(f.row(5, 0, 28), "Press any key to continue...") << f.be.dump();
  });
  f.be.key(key::Enter);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_TRUE(f.be.script_empty());
}

TEST(LabelsMenu, WeddingPartyAndCustomListLabels) {
  LabelFixture f;
  f.app().db().select(2);
  f.app().db().use("wparty.dbf", "WPARTY", true);
  auto& w = f.app().db().current();
  w.append_blank();
  w.put(fld::G_LNAME, wp::Value::C("Hill"));
  w.put(fld::G_FNAME, wp::Value::C("Ms Hill"));
  w.put(fld::G_STREET, wp::Value::C("2 Bay Rd"));
  f.app().db().close_all();
  f.be.keys("1").keys("3").pause(0.1).key(key::Enter);
  app::LABELS(f.app(), app::LabelEntry::WeddingParty);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.file_lines("LABELS.TXT"), (std::vector<std::string>{"Ms Hill", "2 Bay Rd", "", "", "", "\f"}));

  // The custom list: add one name, then print its labels, then leave.
  f.be.keys("1");
  f.be.keys("Ward\rMr Ward\r\r3 Pine Ct\rAustin\rTX\r73301\r").key(key::Esc);
  f.be.then([&] { EXPECT_EQ(f.row(4, 31, 19), "CUSTOM MAILING LIST"); });
  f.be.keys("3").keys("1").keys("3").pause(0.1).key(key::Enter);  // no key for the abort monitor
  f.be.key(key::Esc);
  app::LABELS(f.app(), app::LabelEntry::CustomList);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.file_lines("LABELS.TXT"),
            (std::vector<std::string>{"Mr Ward", "3 Pine Ct", "Austin, TX 73301", "", "", "\f"}));
}

// A guest with every address field full: the one-across sheet holds all of
// it on its five lines; the three-across one keeps the whole street and
// the whole city line, shortens the name to one line, says so before the
// job goes and lists the guest in LABELCUT.TXT; any key but Y stops.
TEST(LabelsMenu, AFullWidthGuestKeepsTheWholeNameAndZipOnBothSheets) {
  const std::string name = "Mr and Mrs Bartholomew Worthington-Smyth";  // 40
  const std::string street = "1234 North Saint Lawrence Boulevard";    // 35
  ASSERT_EQ(name.size(), 40u);
  ASSERT_EQ(street.size(), 35u);
  struct Case {
    const char* sheet;
    std::vector<std::string> label;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"1",
       {"Mr and Mrs Bartholomew", "Worthington-Smyth", street, "Rancho Santa Margari, CALIFORN", "92688-1234"},
       false},
      {"2",
       {"Mr and Mrs Bartholomew", "1234 North Saint Lawrence", "Boulevard", "Rancho Santa Margari,",
        "CALIFORN 92688-1234"},
       true},
  };
  for (const Case& c : cases) {
    LabelFixture f;
    f.guest("Worthington", name, true, street, "Rancho Santa Margari", "CALIFORN", "92688-1234");
    f.app().db().close_all();
    f.be.keys(c.sheet);
    if (c.cut) {
      // Said before the destination menu; Esc stops, Y goes on.
      f.be.then([&] {
        EXPECT_NE(f.row(11).find("1 LABEL IS CUT: THE TEXT DOES NOT FIT ON THE LABEL."), std::string::npos)
            << f.be.dump();
        EXPECT_NE(f.row(12).find("THEIR NAMES ARE IN THE FILE LABELCUT.TXT."), std::string::npos) << f.be.dump();
      });
      f.be.key(key::Esc);
      app::LABELS(f.app(), app::LabelEntry::AllGuests);
      EXPECT_TRUE(f.be.script_empty()) << c.sheet;
      EXPECT_FALSE(fs::exists(f.dir.file("LABELS.TXT")));
      EXPECT_EQ(f.file_lines("LABELCUT.TXT"), std::vector<std::string>{name});
      f.be.keys(c.sheet).keys("Y");
    }
    f.be.keys("3").pause(0.1).key(key::Enter);  // the closing line
    app::LABELS(f.app(), app::LabelEntry::AllGuests);
    EXPECT_TRUE(f.be.script_empty()) << c.sheet;
    std::vector<std::string> lines = f.file_lines("LABELS.TXT");
    ASSERT_EQ(lines.size(), 6u) << c.sheet;
    EXPECT_EQ(lines.back(), "\f");
    lines.resize(5);
    EXPECT_EQ(lines, c.label) << c.sheet;
    EXPECT_EQ(fs::exists(f.dir.file("LABELCUT.TXT")), c.cut);
  }
}

TEST(LabelsMenu, NothingToPrintAndEscapesLeaveNoFile) {
  LabelFixture f;
  f.be.keys("1");
  f.be.then([&] { EXPECT_EQ(f.row(11, 20, 39), "THERE ARE NO NAMES TO PRINT LABELS FOR.") << f.be.dump(); });
  f.be.key(key::Enter);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  three_guests(f);
  f.be.key(key::Esc);  // sheet menu
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  f.be.keys("1").key(key::Esc);  // destination menu
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_FALSE(fs::exists(f.dir.file("LABELS.TXT")));
}

TEST(LabelsMenu, EscAndYDuringTheRunStopItAndNothingIsWritten) {
  LabelFixture f;
  three_guests(f);
  f.be.keys("1").keys("3").key(key::Esc);
  f.be.then([&] { EXPECT_EQ(f.row(2, 13, 53), "IF YOU WISH TO ABORT ENTER Y, OTHERWISE PRESS ANY KEY"); });
  f.be.keys("Y\r");
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_FALSE(fs::exists(f.dir.file("LABELS.TXT")));
  // Any other answer goes on.
  f.be.keys("1").keys("3").key(key::Esc).keys("N\r").pause(0.1).key(key::Enter);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_EQ(f.file_lines("LABELS.TXT").size(), 18u);
}

TEST(LabelsMenu, ADamagedSheetShowsTheAlertNamingTheFile) {
  LabelFixture f;
  three_guests(f);
  wp::fs::write_atomic(f.dir.file("labels1.lbl"), "not a label file");
  f.be.keys("1");
  f.be.then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("labels1.lbl"), std::string::npos) << screen;
    EXPECT_NE(screen.find("DOS error 13"), std::string::npos) << screen;
  });
  f.be.keys("D");
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_FALSE(fs::exists(f.dir.file("LABELS.TXT")));
  // A sheet naming a field the table does not have.
  app::LabelForm odd = app::label_sheets()[0].form;
  odd.lines[1] = fld::G_PHONE;
  app::write_label_form(f.dir.file("labels1.lbl"), odd);
  app::CUSTOM_CHE(f.app(), "O");
  auto& c = f.app().db().current();
  c.append_blank();
  c.put(fld::G_LNAME, wp::Value::C("Ward"));
  c.put(fld::G_FNAME, wp::Value::C("Mr Ward"));
  f.app().db().close_all();
  f.be.keys("3").keys("1");
  f.be.then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("labels1.lbl"), std::string::npos) << screen;
    EXPECT_NE(screen.find(fld::G_PHONE), std::string::npos) << screen;
  });
  f.be.keys("D").key(key::Esc);
  app::LABELS(f.app(), app::LabelEntry::CustomList);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_FALSE(fs::exists(f.dir.file("LABELS.TXT")));
}

}  // namespace

namespace {

wp::mem::Var find_var(const std::vector<wp::mem::Var>& vars, const std::string& name) {
  for (const auto& v : vars)
    if (v.name == name) return v;
  ADD_FAILURE() << name << " not saved";
  return {};
}

// The frames of the label and envelope screens are whole, and the label
// screens show the printer port line on row 24 like the report screens.
TEST(LabelScreens, FramesAreWholeAndThePortLineIsOnRow24) {
  LabelFixture f;
  f.app().g.PRINTER_PO = 2;
  const std::string port_line = "SELECTED PRINTER PORT: LPT2";
  const std::string top = "\xc9" + std::string(78, '\xcd') + "\xbb";
  f.be.then([&] {
    EXPECT_EQ(f.row(0), top) << f.be.dump();  // the envelope size screen, while its form is read
  });
  f.be.key(key::Esc);
  app::INVITES(f.app(), app::InviteEntry::EnvelopeSize);
  three_guests(f);
  f.be.then([&] {
    EXPECT_EQ(f.row(4, 30, 20), "MAILING LABEL SHEETS");
    EXPECT_EQ(f.row(24, 26, 27), port_line) << f.be.dump();
  });
  f.be.key(key::Esc);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  f.be.then([&] {
    // The title box of the custom list has a blank on each side of its title.
    EXPECT_EQ(f.row(4, 29, 23), "\xba CUSTOM MAILING LIST \xba") << f.be.dump();
    EXPECT_EQ(f.row(24, 26, 27), port_line) << f.be.dump();
  });
  f.be.key(key::Esc);
  app::LABELS(f.app(), app::LabelEntry::CustomList);
  EXPECT_TRUE(f.be.script_empty());
}

TEST(EnvelopeSize, AValueOverTheLimitIsRefusedAndKeptThenAGoodSizeIsSaved) {
  LabelFixture f;
  f.be.then([&] {
    EXPECT_EQ(f.row(4, 28, 23), "ENVELOPE SIZE SELECTION");
    EXPECT_EQ(f.shown().at(4, 28).attr, 0x1B);
    EXPECT_EQ(f.row(8, 17, 25), "ENVELOPE LENGTH IN INCHES");
    EXPECT_EQ(f.row(8, 46, 5), " 6.50");
    EXPECT_EQ(f.row(8, 53, 10), "(4.5 TO 9)");
    EXPECT_EQ(f.row(10, 46, 5), " 5.00");
    EXPECT_EQ(f.row(10, 53, 10), "(3.5 TO 7)");
  });
  f.be.keys("9.5\r5\r");
  f.be.then([&] {
    EXPECT_NE(f.be.dump().find("THE ENVELOPE LENGTH MUST BE FROM 4.5 TO 9 INCHES."), std::string::npos)
        << f.be.dump();
    EXPECT_EQ(f.shown().at(11, 14).attr, 0x1E);
  });
  f.be.key(key::Enter);
  // The refused length is on the form again, to be corrected.
  f.be.then([&] {
    EXPECT_EQ(f.row(8, 46, 5), " 9.50") << f.be.dump();
    EXPECT_EQ(f.app().g.ENVELOPE_L, 6.5);
  });
  f.be.keys("6.5\r\r");
  app::INVITES(f.app(), app::InviteEntry::EnvelopeSize);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.app().g.ENVELOPE_L, 6.5);
  EXPECT_EQ(f.app().g.ENVELOPE_W, 5.0);
  auto vars = wp::mem::read(f.dir.file("ESIZE.MEM"));
  EXPECT_EQ(vars.size(), 2u);
  EXPECT_EQ(find_var(vars, "ENVELOPE_L").value, wp::Value::N(6.5));
  EXPECT_EQ(find_var(vars, "ENVELOPE_W").value, wp::Value::N(5.0));
}

TEST(EnvelopeSize, AWidthOutOfItsLimitsIsAskedAgainAloneAndEscKeepsTheOldSize) {
  LabelFixture f;
  const std::string before = wp::fs::read_all(f.dir.file("ESIZE.MEM"));
  f.be.keys("7.25\r7.5\r");
  f.be.then([&] {
    EXPECT_NE(f.be.dump().find("THE ENVELOPE WIDTH MUST BE FROM 3.5 TO 7 INCHES."), std::string::npos);
  });
  f.be.key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(8, 46, 5), " 7.25"); });
  f.be.keys("3\r");  // only the width is read: Enter on it ends the form
  f.be.then([&] {
    EXPECT_NE(f.be.dump().find("THE ENVELOPE WIDTH MUST BE FROM 3.5 TO 7 INCHES."), std::string::npos);
  });
  f.be.key(key::Enter).keys("4.5\r");
  app::INVITES(f.app(), app::InviteEntry::EnvelopeSize);
  EXPECT_EQ(f.app().g.ENVELOPE_L, 7.25);
  EXPECT_EQ(f.app().g.ENVELOPE_W, 4.5);
  // Esc leaves size and file as they were.
  const std::string saved = wp::fs::read_all(f.dir.file("ESIZE.MEM"));
  EXPECT_NE(saved, before);
  f.be.keys("5").key(key::Esc);
  app::INVITES(f.app(), app::InviteEntry::EnvelopeSize);
  EXPECT_EQ(f.app().g.ENVELOPE_L, 7.25);
  EXPECT_EQ(wp::fs::read_all(f.dir.file("ESIZE.MEM")), saved);
}

// Two guests with envelopes, one with a formal name but no address, one
// left out for want of a formal name.
void envelope_guests(LabelFixture& f) {
  f.guest("Young", "Mr and Mrs Robert Young", true, "1 Elm St", "Salem", "OR", "97301", "Bob and Ann");
  f.guest("Adams", "Dr Adams", true, "", "", "", "", "");
  f.guest("Nobody", "", true, "5 Main St", "Reno", "NV", "89501", "Nobody");
  f.app().db().close_all();
}

std::string fixture_file(const std::string& name) {
  return wp::fs::read_all(std::string(WEDDING_SOURCE_DIR) + "/tests/fixtures/" + name);
}

TEST(Envelopes, OutsideEnvelopesForBothPrinterTypesMatchTheirFixtures) {
  struct Case {
    int type;
    const char* fixture;
  };
  for (const Case c : {Case{app::Globals::STANDARD, "envelopes_standard.txt"},
                       Case{app::Globals::HPLASER, "envelopes_laser.pcl"}}) {
    LabelFixture f;
    envelope_guests(f);
    f.app().g.PRINTER_TY = c.type;
    f.be.keys("3").pause(0.1).key(key::Enter);
    app::INVITES(f.app(), app::InviteEntry::FormalNames);
    EXPECT_TRUE(f.be.script_empty());
    std::string made = wp::fs::read_all(f.dir.file("ENVELOPE.TXT"));
    EXPECT_EQ(made, fixture_file(c.fixture)) << c.fixture;
  }
}

TEST(Envelopes, InsideEnvelopesCentreTheInformalNameAndTheScreenShowsTheBlocks) {
  LabelFixture f;
  envelope_guests(f);
  f.be.keys("3").pause(0.1).key(key::Enter);
  app::INVITES(f.app(), app::InviteEntry::InformalNames);
  // Only the Youngs have an informal name: 6.5 by 5 inches is 65 columns
  // by 30 lines; the name sits on line 15, centred.
  EXPECT_EQ(wp::fs::read_all(f.dir.file("ENVELOPE.TXT")),
            std::string(15, '\n') + std::string(27, ' ') + "Bob and Ann\n\f");
  f.be.keys("2").pause(0.1);
  f.be.then([&] {
    EXPECT_EQ(wp::trim_right(f.row(0)), "Dr Adams");
    EXPECT_EQ(wp::trim_right(f.row(1)), "");
    EXPECT_EQ(wp::trim_right(f.row(2)), "Mr and Mrs Robert Young");
    EXPECT_EQ(wp::trim_right(f.row(4)), "Salem, OR 97301");
    EXPECT_EQ(f.row(6, 0, 28), "Press any key to continue...");
  });
  f.be.key(key::Enter);
  app::INVITES(f.app(), app::InviteEntry::FormalNames);
  EXPECT_TRUE(f.be.script_empty());
}

TEST(Envelopes, ASavedSizeOutsideTheLimitsIsNotPrinted) {
  LabelFixture f;
  envelope_guests(f);
  f.app().g.ENVELOPE_L = 12;  // from a hand-edited ESIZE.MEM
  f.be.then([&] {
    EXPECT_NE(f.be.dump().find("THE SAVED ENVELOPE SIZE (12 BY 5) IS OUTSIDE THE LIMITS."),
              std::string::npos);
  });
  f.be.key(key::Enter);
  app::INVITES(f.app(), app::InviteEntry::FormalNames);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_FALSE(fs::exists(f.dir.file("ENVELOPE.TXT")));
}

// On the printer the envelopes are one job that tells the spooler the
// envelope's size; labels go without a media size.
TEST(Envelopes, PrinterJobCarriesTheEnvelopeSize) {
  LabelFixture f;
  fixture::EnvGuard env;
  env.set("WEDDING_LPT1", ("file:" + f.dir.file("printer.out")).c_str());
  envelope_guests(f);
  struct Job {
    std::string title, text;
    app::JobOptions options;
  };
  std::vector<Job> jobs;
  app::set_job_channel([&](app::App&, const std::string& title, const std::string& text, std::string&,
                           const app::JobOptions& options, app::JobReceipt&) {
    jobs.push_back({title, text, options});
    return true;
  });
  f.be.keys("1");
  app::INVITES(f.app(), app::InviteEntry::FormalNames);
  app::set_job_channel(nullptr);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].title, "Formal name envelopes");
  EXPECT_NE(jobs[0].text.find("Mr and Mrs Robert Young"), std::string::npos);
  // The envelope's media, long side across, and the text placed on the
  // envelope's grid with no page margins of the spooler's.
  EXPECT_EQ(jobs[0].options, (app::JobOptions{{"media", "Custom.5x6.5in"},
                                              {"orientation-requested", "4"},
                                              {"page-left", "0"},
                                              {"page-right", "0"},
                                              {"page-top", "0"},
                                              {"page-bottom", "0"}}));
}

// Every line a printer gets ends in CR LF, labels and envelopes of both
// printer types alike; a laser label job carries the envelopes' text
// set-up after a reset and ends with the reset.
TEST(PrinterJobs, EveryLineEndsInCrLfAndALaserLabelJobIsSetUpAndReset) {
  struct Case {
    const char* what;
    int type;
    bool envelopes;
  };
  const std::string esc = "\x1b";
  const std::string laser_text = esc + "E" + esc + "&l6D" + esc + "&l0E" + esc + "&a0L" + esc + "(10U" + esc +
                                 "(s0p10h12v0s0b3T" + esc + "&k2G";
  for (const Case c : {Case{"standard labels", app::Globals::STANDARD, false},
                       Case{"laser labels", app::Globals::HPLASER, false},
                       Case{"standard envelopes", app::Globals::STANDARD, true},
                       Case{"laser envelopes", app::Globals::HPLASER, true}}) {
    LabelFixture f;
    fixture::EnvGuard env;
    env.set("WEDDING_LPT1", ("file:" + f.dir.file("printer.out")).c_str());
    envelope_guests(f);
    f.app().g.PRINTER_TY = c.type;
    std::vector<std::string> jobs;
    app::set_job_channel([&](app::App&, const std::string&, const std::string& text, std::string&,
                             const app::JobOptions&, app::JobReceipt&) {
      jobs.push_back(text);
      return true;
    });
    if (c.envelopes) {
      f.be.keys("1");
      app::INVITES(f.app(), app::InviteEntry::FormalNames);
    } else {
      f.be.keys("1").keys("1");
      app::LABELS(f.app(), app::LabelEntry::AllGuests);
    }
    app::set_job_channel(nullptr);
    EXPECT_TRUE(f.be.script_empty()) << c.what;
    ASSERT_EQ(jobs.size(), 1u) << c.what;
    const std::string& job = jobs[0];
    EXPECT_NE(job.find("Mr and Mrs Robert Young"), std::string::npos) << c.what;
    size_t bare = std::string::npos;
    for (size_t i = 0; i < job.size() && bare == std::string::npos; ++i)
      if (job[i] == '\n' && (i == 0 || job[i - 1] != '\r')) bare = i;
    EXPECT_EQ(bare, std::string::npos) << c.what << ": a bare line feed";
    if (!c.envelopes) {
      EXPECT_NE(job.find("Salem, OR 97301\r\n"), std::string::npos) << c.what;
      if (c.type == app::Globals::HPLASER) {
        EXPECT_EQ(job.substr(0, laser_text.size()), laser_text) << c.what;
        EXPECT_EQ(job.substr(job.size() - 2), esc + "E") << c.what;
      } else {
        EXPECT_EQ(job.find(esc), std::string::npos) << c.what;
      }
    }
  }
}

// Files are UTF-8 for the machine's own tools; a printer port on a file
// gets the printer's bytes (code page 437, CR LF).
TEST(LabelsMenu, TheLabelFileIsUtf8AndAFilePrinterPortGetsThePrintersBytes) {
  LabelFixture f;
  fixture::EnvGuard env;
  env.set("WEDDING_LPT1", ("file:" + f.dir.file("printer.out")).c_str());
  f.guest("Roux", "J\x82r\x93me Roux", true, "1 Rue \x82t\x82", "Lyon", "", "69001");
  f.app().db().close_all();
  f.be.keys("1").keys("3").pause(0.1).key(key::Enter);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_EQ(wp::fs::read_all(f.dir.file("LABELS.TXT")),
            "J\u00e9r\u00f4me Roux\n1 Rue \u00e9t\u00e9\nLyon, 69001\n\n\n\f");
  f.be.keys("1").keys("1");
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_EQ(wp::fs::read_all(f.dir.file("printer.out")),
            "J\x82r\x93me Roux\r\n1 Rue \x82t\x82\r\nLyon, 69001\r\n\r\n\r\n\f");
}

// The return address of RETURN.TXT (UTF-8 from an editor, CR LF or LF,
// at most four lines) sits at the top left of every outside envelope,
// from the second line and the fourth column, for both printer types;
// inside envelopes go without it.
TEST(Envelopes, TheReturnAddressSitsAtTheTopLeftOfOutsideEnvelopesOnly) {
  LabelFixture f;
  envelope_guests(f);
  wp::fs::write_atomic(f.dir.file("RETURN.TXT"),
                       "Ren\xC3\xA9 & Ann Smith\r\n12 Oak St\r\nBoston, MA 02101\r\nUSA\r\nA FIFTH LINE\r\n");
  EXPECT_EQ(app::read_return_address(f.dir.file("RETURN.TXT")),
            (app::EnvelopeBlock{"Ren\x82 & Ann Smith", "12 Oak St", "Boston, MA 02101", "USA"}));
  EXPECT_TRUE(app::read_return_address(f.dir.file("NONE.TXT")).empty());
  f.be.keys("3").pause(0.1).key(key::Enter);
  app::INVITES(f.app(), app::InviteEntry::FormalNames);
  std::string made = wp::fs::read_all(f.dir.file("ENVELOPE.TXT"));
  std::string first = made.substr(0, made.find('\f'));
  const std::string top = "\n   Ren\u00e9 & Ann Smith\n   12 Oak St\n   Boston, MA 02101\n   USA\n";
  EXPECT_EQ(first.substr(0, top.size()), top);
  // Both envelopes carry it; the address block stays where it was.
  size_t n = 0;
  for (size_t at = 0; (at = made.find("   12 Oak St\n", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(first, top + std::string(14 - 5, '\n') + std::string(26, ' ') + "Dr Adams\n");

  // The laser type places each of its lines by the cursor.
  const std::string laser = app::laser_envelopes({{"Dr Adams"}}, {6.5, 5.0}, app::EnvelopeKind::Outside,
                                                 {"Ann Smith", "12 Oak St"});
  EXPECT_NE(laser.find("\x1b*p90x100YAnn Smith\x1b*p90x150Y12 Oak St"), std::string::npos);

  f.be.keys("3").pause(0.1).key(key::Enter);
  app::INVITES(f.app(), app::InviteEntry::InformalNames);
  EXPECT_EQ(wp::fs::read_all(f.dir.file("ENVELOPE.TXT")),
            std::string(15, '\n') + std::string(27, ' ') + "Bob and Ann\n\f");
}

// A return address with letters the code page lacks keeps them as their
// nearest letters; one that cannot be read stops the envelopes with a
// message instead of printing them without it.
TEST(Envelopes, AReturnAddressIsReadAsTypedOrTheEnvelopesWait) {
  LabelFixture f;
  envelope_guests(f);
  wp::fs::write_atomic(f.dir.file("RETURN.TXT"), "\xC5\x81ucja \xC3\x98rsted\n\xC5\x81\xC3\xB3" "d\xC5\xBA\n");
  // ó has a place in the code page; Ł, Ø and ź have their nearest letters.
  EXPECT_EQ(app::read_return_address(f.dir.file("RETURN.TXT")),
            (app::EnvelopeBlock{"Lucja Orsted", "L\xA2" "dz"}));

  fs::remove(f.dir.file("RETURN.TXT"));
  fs::create_directory(f.dir.file("RETURN.TXT"));
  EXPECT_THROW(app::read_return_address(f.dir.file("RETURN.TXT")), wp::FileError);
  // The message comes before the destination is asked for.
  f.be.pause(0.1).then([&] {
    std::string screen = f.be.dump();
    EXPECT_NE(screen.find("THE RETURN ADDRESS COULD NOT BE READ:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("NO ENVELOPES WERE PRINTED."), std::string::npos) << screen;
  });
  f.be.key(key::Enter);
  app::INVITES(f.app(), app::InviteEntry::FormalNames);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_FALSE(fs::exists(f.dir.file("ENVELOPE.TXT")));
}

// The sheet offset moves every page of a sheet: blanks before each line
// with text, the nearest whole number of lines (six to the inch) at the
// top of each page.
TEST(LabelsMenu, TheSheetOffsetMovesEveryPage) {
  EXPECT_EQ(app::shift_sheet("A\n\nB\n\fC\n", {2, 4}), "\n\n  A\n\n  B\n\f\n\n  C\n");
  EXPECT_EQ(app::shift_sheet("A\n", {0, 0}), "A\n");
  EXPECT_EQ(app::shift_sheet("A\n", {0, 1}), "\nA\n");  // a tenth is nearer a line (a sixth) than none
  EXPECT_EQ(app::shift_sheet("A\n", {1, 30}), std::string(18, '\n') + " A\n");
  EXPECT_EQ(app::offset_options({10, 5}),
            (app::JobOptions{{"page-left", "72"},
                             {"page-right", "0"},
                             {"page-top", "36"},
                             {"page-bottom", "0"},
                             {"cpi", "10"},
                             {"lpi", "6"}}));
}

// The offset screen of the sheet menu: an offset beyond three inches is
// refused and asked again; the offsets are kept in LSETUP.MEM and shown
// the next time; Esc keeps them.  A damaged file moves nothing.
TEST(LabelsMenu, TheSheetOffsetScreenKeepsTheOffsets) {
  LabelFixture f;
  three_guests(f);
  f.be.then([&] { EXPECT_EQ(f.row(13, 28, 17), "5.- SHEET OFFSET "); });
  f.be.keys("5").then([&] { EXPECT_EQ(f.row(4, 29, 18), "LABEL SHEET OFFSET"); });
  f.be.keys("31").key(key::Enter).keys("4").key(key::Enter);
  f.be.then([&] {
    EXPECT_NE(f.be.dump().find("AN OFFSET MUST BE FROM 0 TO 30 TENTHS OF AN INCH."), std::string::npos) << f.be.dump();
  });
  f.be.key(key::Enter);
  f.be.keys("2").key(key::Enter).keys("4").key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(4, 30, 20), "MAILING LABEL SHEETS"); });
  f.be.key(key::Esc);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_TRUE(f.be.script_empty());
  auto o = app::read_sheet_offset(f.app());
  EXPECT_EQ(o.left, 2);
  EXPECT_EQ(o.top, 4);
  auto vars = wp::mem::read(f.dir.file("LSETUP.MEM"));
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].name, "LABEL_LEFT");

  f.be.keys("5").then([&] {
    EXPECT_EQ(f.row(8, 50, 2), " 2");
    EXPECT_EQ(f.row(10, 50, 2), " 4");
  });
  f.be.key(key::Esc).key(key::Esc);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(app::read_sheet_offset(f.app()).left, 2);

  wp::mem::write(f.dir.file("LSETUP.MEM"), {{"LABEL_LEFT", wp::Value::N(-3)}});
  f.be.then([&] { EXPECT_NE(f.be.dump().find("LABEL_LEFT"), std::string::npos) << f.be.dump(); });
  f.be.keys("D");
  auto damaged = app::read_sheet_offset(f.app());
  EXPECT_EQ(damaged.left, 0);
  EXPECT_EQ(damaged.top, 0);
}

// The sheets on the paper: rows from the form and its stock, the widest
// line and the lines down to the last row, and the largest offsets that
// keep them on A4 and on US letter as the spooler's text filter counts
// columns (7.2 points) and lines (12 points).
TEST(LabelSheets, ASheetFitsThePaperUpToTheLargestOffset) {
  const auto& sheets = app::label_sheets();
  const app::LabelForm& one = sheets[0].form;
  const app::LabelForm& three = sheets[1].form;
  EXPECT_EQ(app::sheet_rows(three, sheets[1].stock_length), 10);
  EXPECT_EQ(app::sheet_rows(one, sheets[0].stock_length), 10);
  app::LabelForm tall = three;
  tall.height = 8;  // 9 lines a row: six rows in ten inches
  EXPECT_EQ(app::sheet_rows(tall, 10), 6);
  const app::SheetExtent e3 = app::sheet_extent(three, 10), e1 = app::sheet_extent(one, 10);
  EXPECT_EQ(e3.columns, 80);
  EXPECT_EQ(e3.lines, 59);  // no blank line after the last row
  EXPECT_EQ(e1.columns, 35);
  struct Case {
    app::Paper paper;
    int left, top;  // the largest offsets for both shipped sheets
  };
  for (const Case& c : {Case{app::paper_a4(), 2, 16}, Case{app::paper_letter(), 5, 10}}) {
    SCOPED_TRACE(c.paper.name);
    EXPECT_EQ(app::largest_left_offset({e1, e3}, c.paper, 0), c.left);
    EXPECT_EQ(app::largest_top_offset({e1, e3}, c.paper, 0), c.top);
    EXPECT_TRUE(app::sheet_fits(e3, c.paper, {c.left, c.top}));
    EXPECT_FALSE(app::sheet_fits(e3, c.paper, {c.left + 1, c.top}));
    EXPECT_FALSE(app::sheet_fits(e3, c.paper, {c.left, c.top + 1}));
    EXPECT_TRUE(app::sheet_fits(e1, c.paper, {30, 0}));  // the narrow sheet goes anywhere across
  }
  EXPECT_EQ(app::page_columns(app::paper_letter(), {5, 0}), 80);
  EXPECT_EQ(app::page_lines(app::paper_letter(), {0, 10}), 60);
  app::LabelForm wide = three;
  wide.width = 40;  // 122 columns: wider than either paper
  EXPECT_EQ(app::largest_left_offset({app::sheet_extent(wide, 10)}, app::paper_letter(), 0), -1);
}

// Fifty labels three across to LABELS.TXT: sheets of ten rows, each ended
// by a form feed after its last row, every label's first line on the grid
// of six lines from the sheet's top.
TEST(LabelsMenu, FiftyLabelsThreeAcrossGoOntoSheetsOfTenRows) {
  LabelFixture f;
  for (int i = 0; i < 50; ++i) {
    char last[32];
    std::snprintf(last, sizeof last, "G%02d", i);
    f.guest(last, std::string("Guest ") + last, true, std::to_string(i) + " Main St", "Salem", "OR", "97301");
  }
  f.app().db().close_all();
  f.be.keys("2").keys("3").pause(0.1).key(key::Enter);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  EXPECT_TRUE(f.be.script_empty());
  const std::string text = wp::fs::read_all(f.dir.file("LABELS.TXT"));
  std::vector<std::string> sheets;
  for (size_t start = 0, ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    sheets.push_back(text.substr(start, ff - start));
  ASSERT_EQ(sheets.size(), 2u) << text;
  EXPECT_EQ(text.back(), '\f');
  int label = 0;
  for (size_t s = 0; s < sheets.size(); ++s) {
    std::vector<std::string> lines;
    for (size_t start = 0, nl; (nl = sheets[s].find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(sheets[s].substr(start, nl - start));
    const size_t rows = s == 0 ? 10 : 7;  // 30 labels, then 20
    EXPECT_EQ(lines.size(), rows * 6 - 1) << "sheet " << s;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i % 6 != 0) continue;
      for (int col = 0; col < 3 && label < 50; ++col, ++label) {
        char name[32];
        std::snprintf(name, sizeof name, "Guest G%02d", label);
        EXPECT_EQ(lines[i].substr(static_cast<size_t>(col) * 27, 9), name) << "sheet " << s << " line " << i;
      }
    }
  }
  EXPECT_EQ(label, 50);
}

// The offset screen says at which offset the labels run off the paper and
// the largest that fits, and puts it in the field; the saved offset then
// fits.  A4 and US letter come from the locale.
TEST(LabelsMenu, TheOffsetScreenRefusesAnOffsetPastThePaper) {
  struct Case {
    const char* locale;
    const char* left;  // typed, one too far
    const char* refusal;
    int saved;
  };
  for (const Case& c : {Case{"C", "3", "THE LARGEST OFFSET RIGHT THAT FITS IS 2 (0.2 IN).", 2},
                        Case{"en_US.UTF-8", "6", "THE LARGEST OFFSET RIGHT THAT FITS IS 5 (0.5 IN).", 5}}) {
    SCOPED_TRACE(c.locale);
    LabelFixture f;
    fixture::EnvGuard env;
    env.set("LC_ALL", c.locale);
    three_guests(f);
    f.be.keys("5").then([&] {
      EXPECT_NE(f.be.dump().find("MOST PRINTERS NEED AN OFFSET OF ABOUT 2 (0.2 IN) EACH WAY."), std::string::npos)
          << f.be.dump();
    });
    f.be.keys(c.left).key(key::Enter).keys("0").key(key::Enter);
    f.be.then([&] {
      EXPECT_NE(f.be.dump().find("THE LABELS RUN PAST THE EDGE OF THE PAPER"), std::string::npos) << f.be.dump();
      EXPECT_NE(f.be.dump().find(c.refusal), std::string::npos) << f.be.dump();
    });
    f.be.key(key::Enter);
    f.be.then([&] { EXPECT_EQ(f.row(8, 50, 2), " " + std::to_string(c.saved)); });
    f.be.key(key::Enter).key(key::Enter);
    f.be.key(key::Esc);
    app::LABELS(f.app(), app::LabelEntry::AllGuests);
    EXPECT_TRUE(f.be.script_empty());
    EXPECT_EQ(app::read_sheet_offset(f.app()).left, c.saved);
  }
}

// An offset saved for wider paper (or by another program) stops a printer
// run before anything is sent, saying so; no line of a job that goes is
// wider than the page.
TEST(LabelsMenu, ASavedOffsetPastThePaperSendsNothing) {
  LabelFixture f;
  fixture::EnvGuard env;
  env.set("LC_ALL", "C");  // A4
  env.set("WEDDING_LPT1", ("file:" + f.dir.file("printer.out")).c_str());
  three_guests(f);
  app::save_sheet_offset(f.app(), {5, 0});
  int jobs = 0;
  app::set_job_channel([&](app::App&, const std::string&, const std::string&, std::string&, const app::JobOptions&,
                           app::JobReceipt&) {
    ++jobs;
    return true;
  });
  f.be.keys("2").keys("1").pause(0.1).then([&] {
    EXPECT_NE(f.be.dump().find("THE SHEET OFFSET (5 RIGHT, 0 DOWN) TAKES THE LABELS PAST THE EDGE OF THE"),
              std::string::npos)
        << f.be.dump();
    EXPECT_NE(f.be.dump().find("NOTHING WAS PRINTED."), std::string::npos) << f.be.dump();
  });
  f.be.key(key::Enter);
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  app::set_job_channel(nullptr);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(jobs, 0);
  // At an offset that fits, the job goes.
  app::save_sheet_offset(f.app(), {2, 0});
  std::string job;
  app::set_job_channel([&](app::App&, const std::string&, const std::string& text, std::string&,
                           const app::JobOptions&, app::JobReceipt&) {
    job = text;
    return true;
  });
  f.be.keys("2").keys("1");
  app::LABELS(f.app(), app::LabelEntry::AllGuests);
  app::set_job_channel(nullptr);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(job.rfind("  Dr Adams", 0), 0u) << job;
}

// A return address line too long for the envelope (41 characters at the
// top left of a 4.5 in one) goes on the lines the four leave; with no line
// left it would be cut, and that is said.
TEST(Envelopes, AReturnAddressTooLongIsWrappedOrSaid) {
  const std::string long_line = "The Honourable Alexandra and Jonathan Whitfield";  // 47
  struct Case {
    const char* why;
    app::EnvelopeBlock given;
    app::EnvelopeBlock want;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"fits as it is", {"Ann Smith", "12 Oak St"}, {"Ann Smith", "12 Oak St"}, false},
      {"a long line goes on the line left",
       {long_line, "12 Oak St", "Boston, MA 02101"},
       {"The Honourable Alexandra and Jonathan", "Whitfield", "12 Oak St", "Boston, MA 02101"},
       false},
      {"four lines leave none: cut",
       {long_line, "12 Oak St", "Boston, MA 02101", "USA"},
       {"The Honourable Alexandra and Jonathan", "12 Oak St", "Boston, MA 02101", "USA"},
       true},
  };
  for (const Case& c : cases) {
    std::string cut;
    EXPECT_EQ(app::fit_return_address(c.given, {4.5, 4}, &cut), c.want) << c.why;
    EXPECT_EQ(cut, c.cut ? long_line : "") << c.why;
  }
  // A wider envelope holds the line.
  EXPECT_EQ(app::fit_return_address({long_line}, {9, 4}), app::EnvelopeBlock{long_line});

  // On the screen: said before the destination menu; Esc prints nothing,
  // Y prints the envelopes as they are.
  LabelFixture f;
  envelope_guests(f);
  f.app().g.ENVELOPE_L = 4.5;
  f.app().g.ENVELOPE_W = 4;
  wp::fs::write_atomic(f.dir.file("RETURN.TXT"), long_line + "\n12 Oak St\nBoston, MA 02101\nUSA\n");
  f.be.then([&] {
    EXPECT_NE(f.be.dump().find("THE RETURN ADDRESS DOES NOT FIT ON A 4.5 IN ENVELOPE"), std::string::npos)
        << f.be.dump();
    EXPECT_NE(f.be.dump().find("(41 CHARACTERS A LINE, 4 LINES). THIS LINE WOULD BE CUT:"), std::string::npos)
        << f.be.dump();
    EXPECT_NE(f.be.dump().find(long_line), std::string::npos) << f.be.dump();
  });
  f.be.key(key::Esc);
  app::INVITES(f.app(), app::InviteEntry::FormalNames);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_FALSE(fs::exists(f.dir.file("ENVELOPE.TXT")));
  f.be.keys("Y").keys("3").pause(0.1).key(key::Enter);
  app::INVITES(f.app(), app::InviteEntry::FormalNames);
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_NE(wp::fs::read_all(f.dir.file("ENVELOPE.TXT")).find("\n   The Honourable Alexandra and Jonathan\n"),
            std::string::npos);
}

TEST(Envelopes, MediaSizeAndInches) {
  EXPECT_EQ(app::envelope_media({6.5, 5.0}), "Custom.5x6.5in");
  EXPECT_EQ(app::envelope_media({9, 3.875}), "Custom.3.88x9in");
  EXPECT_EQ(app::inches_text(4.5), "4.5");
  EXPECT_EQ(app::inches_text(7), "7");
}

}  // namespace
