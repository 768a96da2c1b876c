// Writes a data folder with a seated guest list, for the seating-chart
// checks (tests/e2e_seating_chart.sh) and the picture in the README.
//
//   demo_seatdata DIR SEATED TABLES UNSEATED [DATE]
//
// DIR gets the shipped empty tables, then SEATED guests spread over TABLES
// tables (ids T01, T02, ... with a few named ones), UNSEATED guests with
// table id NONE, and WEDDATE.MEM with DATE (mm/dd/yyyy; none when absent).
// Names carry accents (code page 437 in the table), one is as long as the
// field allows, and each line of standard output is one guest's formal
// name in UTF-8, then a TAB and its table id, for the checks to look for.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "data/fields.h"
#include "data/tables.h"
#include "db/memfile.h"
#include "db/table.h"
#include "platform/cp437.h"
#include "platform/date.h"

namespace fld = app::fld;

namespace {

const char* const kFirst[] = {"François", "Zoë",  "José",   "Ana",    "Björn",   "Chloé",  "Günter",
                              "Inés",     "Noël", "Mårten", "Renée",  "Jürgen",  "Célia",  "Raúl",
                              "Léa",      "Ömer", "Agnès",  "Dmitri", "Siobhán", "Thérèse"};
const char* const kLast[] = {"Lefèvre", "Müller", "Núñez",  "García", "Åström", "Dubois",    "Schäfer",
                             "Peña",    "Brontë", "Öberg",  "Côté",   "Kowal",  "Fernández", "Jäger",
                             "Moreau",  "Yılmaz", "Ibáñez", "O'Neil", "Kelly",  "Mérida"};

std::string cp(const std::string& utf8) {
  std::string out;
  // Letters the code page lacks are written as their nearest letter.
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t u = c;
    int len = 1;
    if (c >= 0xF0) {
      u = c & 0x07;
      len = 4;
    } else if (c >= 0xE0) {
      u = c & 0x0F;
      len = 3;
    } else if (c >= 0xC0) {
      u = c & 0x1F;
      len = 2;
    }
    for (int k = 1; k < len && i + k < utf8.size(); ++k)
      u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    if (auto b = wp::cp437::from_unicode_or_nearest(u)) out += static_cast<char>(*b);
  }
  return out;
}

std::string table_id(int t) {
  static const char* const named[] = {"HEAD", "FAMILY", "FRIENDS"};
  if (t < 3) return named[t];
  char buf[16];
  std::snprintf(buf, sizeof buf, "T%02d", t + 1);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: demo_seatdata DIR SEATED TABLES UNSEATED [mm/dd/yyyy]\n";
    return 2;
  }
  const std::string dir = argv[1];
  const int seated = std::atoi(argv[2]), tables = std::atoi(argv[3]), unseated = std::atoi(argv[4]);
  for (const auto& t : app::all_tables()) wp::db::create_table(dir + "/" + t.file, t.fields);
  auto guests = wp::db::Table::open(dir + "/guests.dbf");
  const int total = seated + unseated;
  for (int i = 0; i < total; ++i) {
    std::string first = kFirst[i % 20], last = kLast[(i * 7 + i / 20) % 20];
    int persons = 1 + (i % 3);
    std::string formal;
    if (i == 5) {
      // As long as the field allows: it must shrink or wrap, never be cut.
      formal = "Dr. and Mrs. Maximilian Müller-Lüdenscheid";
    } else if (persons == 1) {
      formal = (i % 2 ? "Ms. " : "Mr. ") + first + " " + last;
    } else if (persons == 2) {
      formal = "Mr. and Mrs. " + first + " " + last;
    } else {
      formal = "The " + last + " family (" + first + ")";
    }
    // Numbered so that every name is different.
    formal += " " + std::to_string(i + 1);
    std::string id = i < seated ? table_id(i % (tables > 0 ? tables : 1)) : "NONE";
    std::string stored = cp(formal);
    if (stored.size() > 40) stored.resize(40);
    guests->append_record({{fld::G_LNAME, wp::Value::C(cp(last))},
                           {fld::G_FNAME, wp::Value::C(stored)},
                           {fld::G_NUMBER, wp::Value::N(persons)},
                           {fld::G_TBLID, wp::Value::C(id)},
                           {fld::G_AFFIL, wp::Value::C(i % 2 ? "B" : "G")},
                           {fld::G_S_GDESC, wp::Value::C("NONE")},
                           {fld::G_W_GDESC, wp::Value::C("NONE")},
                           {fld::G_PHONE, wp::Value::C("(000)000-0000")},
                           {fld::GA_PHONE, wp::Value::C("(000)000-0000")}});
    std::cout << wp::cp437::to_utf8(stored) << "\t" << id << "\n";
  }
  guests->close();
  if (argc > 5) {
    wp::mem::write(dir + "/WEDDATE.MEM", {{"WEDDING_DA", wp::Value::D(wp::date::ctod(argv[5]))}});
  }
  return 0;
}
