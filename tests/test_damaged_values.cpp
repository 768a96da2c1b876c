// Stored values that are no values of their type (a date 20270230, letters
// in a cost): the records are kept, never marked or packed for it, and the
// error alert names the file and the record once per run.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.h"
#include "costs/costs.h"
#include "data/fields.h"
#include "dates/dates.h"
#include "db/memfile.h"
#include "labels/envelopes.h"
#include "platform/date.h"
#include "platform/files.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;

// Write `text` over a field of a stored record, bypassing the table layer.
void damage(const std::string& path, uint32_t recno, const std::string& field, const std::string& text) {
  size_t offset = 0;
  uint32_t header = 0, record = 0;
  {
    auto t = wp::db::Table::open(path, false);
    size_t at = 1;
    for (const auto& f : t->fields()) {
      if (f.name == field) offset = at;
      at += static_cast<size_t>(f.width);
    }
    record = static_cast<uint32_t>(at);
  }
  std::string bytes = wp::fs::read_all(path);
  header = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
  ASSERT_EQ(static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8, record);
  bytes.replace(header + (recno - 1) * record + offset, text.size(), text);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(DamagedValues, ADateThatIsNoDateIsKeptMarkedAndNamedOnce) {
  AppFixture f;
  {
    auto t = wp::db::Table::open(f.dir.file("dates.dbf"));
    const char* memos[] = {"GOOD DAY", "FEB 30 TEXT", "NINES", "LETTER X"};
    for (int i = 0; i < 4; ++i)
      t->append_record({{fld::D_DATE, wp::Value::D(wp::date::from_ymd(2027, 1, 10 + i))},
                        {fld::D_MEMO, wp::Value::C(memos[i])}});
  }
  damage(f.dir.file("dates.dbf"), 2, fld::D_DATE, "20270230");
  damage(f.dir.file("dates.dbf"), 3, fld::D_DATE, "99999999");
  damage(f.dir.file("dates.dbf"), 4, fld::D_DATE, "2027013x");
  bool alerted = false, listed = false;
  f.be.then([&] {
    const std::string screen = f.be.dump();
    alerted = screen.find("Not a date in D_DATE of record 2 (and 2 more)") != std::string::npos &&
              screen.find("dates.dbf") != std::string::npos && screen.find("DOS error 13") != std::string::npos;
    EXPECT_TRUE(alerted) << screen;
  });
  f.be.keys("D");
  f.be.then([&] {
    const std::string screen = f.be.dump();
    listed = screen.find("THERE ARE 4 IMPORTANT DATE RECORDS") != std::string::npos &&
             screen.find("?\?/?\?/?\?\?\? FEB 30 TEXT") != std::string::npos;
    EXPECT_TRUE(listed) << screen;
  });
  f.be.key(key::Esc);
  app::DATES_CHEC(f.app(), "E");
  EXPECT_TRUE(alerted && listed);
  // Once per run: the next opening says nothing (no key is scripted).
  app::DATES_CHEC(f.app(), "O");
  EXPECT_TRUE(f.be.script_empty());
  f.be.key(key::Esc);
  app::ADD_DATE(f.app());  // Esc at once: the add flow ends and packs
  EXPECT_TRUE(f.be.script_empty());
  auto memos = f.column("dates.dbf", fld::D_MEMO);
  EXPECT_EQ(memos, (std::vector<std::string>{"GOOD DAY", "FEB 30 TEXT", "NINES", "LETTER X"}));
  // The stored text is as it was: nothing was written over it.
  EXPECT_NE(wp::fs::read_all(f.dir.file("dates.dbf")).find("2027013x"), std::string::npos);
}

TEST(DamagedValues, ACostHoldingLettersIsNamed) {
  AppFixture f;
  {
    auto t = wp::db::Table::open(f.dir.file("costs.dbf"));
    t->append_record({{fld::C_ITEM, wp::Value::C("CAKE")}, {fld::C_COST, wp::Value::N(120)}});
    t->append_record({{fld::C_ITEM, wp::Value::C("FLOWERS")}, {fld::C_COST, wp::Value::N(80)}});
  }
  damage(f.dir.file("costs.dbf"), 2, fld::C_COST, "  EIGHTY ");
  bool alerted = false;
  f.be.then([&] {
    const std::string screen = f.be.dump();
    alerted = screen.find("Not a number in C_COST of record 2") != std::string::npos &&
              screen.find("costs.dbf") != std::string::npos;
    EXPECT_TRUE(alerted) << screen;
  });
  f.be.keys("D");
  app::COSTS_CHEC(f.app(), "O");
  EXPECT_TRUE(alerted);
  EXPECT_EQ(f.column("costs.dbf", fld::C_ITEM), (std::vector<std::string>{"CAKE", "FLOWERS"}));
}

TEST(DamagedValues, BlankAndWellFormedValuesAreNoDamage) {
  AppFixture f;
  {
    auto t = wp::db::Table::open(f.dir.file("costs.dbf"));
    t->append_record({{fld::C_ITEM, wp::Value::C("CAKE")}, {fld::C_COST, wp::Value::N(-12.5)}});
    t->append_record({{fld::C_ITEM, wp::Value::C("RINGS")}});  // blank date, cost 0
  }
  damage(f.dir.file("costs.dbf"), 2, fld::C_DATE, "        ");
  auto t = wp::db::Table::open(f.dir.file("costs.dbf"));
  for (uint32_t r = 1; r <= 2; ++r) {
    t->go_to(r);
    for (int i = 0; i < static_cast<int>(t->fields().size()); ++i) EXPECT_FALSE(t->value_damaged(i)) << r << " " << i;
  }
  t.reset();
  app::COSTS_CHEC(f.app(), "O");  // no alert: nothing is scripted
  EXPECT_TRUE(f.be.script_empty());
}

}  // namespace

namespace {

// A saved envelope size far outside the limits is shown whole, or said to
// be out of range, never cut by the message box.
TEST(DamagedValues, AHugeSavedEnvelopeSizeIsShownWholeOrOutOfRange) {
  struct Case {
    double length;
    const char* line;
  };
  const Case cases[] = {
      {123456.78, "THE SAVED ENVELOPE SIZE (123456.78 BY 5) IS OUTSIDE THE LIMITS."},
      {-999999.5, "THE SAVED ENVELOPE SIZE (-999999.5 BY 5) IS OUTSIDE THE LIMITS."},
      {1e300, "THE SAVED ENVELOPE SIZE IS OUT OF RANGE."},
  };
  for (const Case& c : cases) {
    fixture::AppFixture f(false);
    wp::mem::write(f.dir.file("ESIZE.MEM"), {{"ENVELOPE_L", wp::Value::N(c.length)}, {"ENVELOPE_W", wp::Value::N(5)}});
    app::prepare_run(f.app());
    bool seen = false;
    f.be.then([&] {
      const std::string screen = f.be.dump();
      seen = screen.find(c.line) != std::string::npos;
      EXPECT_TRUE(seen) << screen;
    });
    f.be.key(wp::key::Enter);
    app::ENVELOPES(f.app(), app::EnvelopeKind::Outside);
    EXPECT_TRUE(seen) << c.line;
  }
}

}  // namespace
