// Writes and dumps tables through the program's table layer, for the
// interoperability checks with other dBASE readers and writers
// (tests/e2e_interop_tables.sh).
//
//   demo_tablegen write DIR   writes DIR/people.dbf + .dbt and DIR/plain.dbf
//   demo_tablegen dump FILE   prints every record, one per line:
//                             recno, '*' or ' ', then NAME=value for each
//                             field, separated by TAB; texts in UTF-8,
//                             numbers with the field's decimals, dates
//                             YYYYMMDD or blank, logicals T/F, memo line
//                             breaks as \n
#include <cstdio>
#include <iostream>
#include <string>

#include "db/table.h"
#include "platform/cp437.h"
#include "platform/date.h"
#include "platform/errors.h"

using wp::Value;
using wp::db::Table;

namespace {

std::string cp(const char* utf8) { return *wp::cp437::from_utf8(utf8); }

void write(const std::string& dir) {
  std::string path = dir + "/people.dbf";
  wp::db::create_table(path, {{"NAME", 'C', 20, 0},
                              {"AMOUNT", 'N', 10, 2},
                              {"COUNT", 'N', 4, 0},
                              {"BORN", 'D', 8, 0},
                              {"OK", 'L', 1, 0},
                              {"NOTES", 'M', 10, 0}});
  auto t = Table::open(path);
  auto add = [&](const char* name, double amount, double count, int32_t born, bool ok, const std::string& notes) {
    t->append_blank();
    t->put("NAME", Value::C(cp(name)));
    t->put("AMOUNT", Value::N(amount));
    t->put("COUNT", Value::N(count));
    t->put("BORN", Value::D(born));
    t->put("OK", Value::L(ok));
    t->put("NOTES", Value::C(notes));
  };
  std::string long_memo;
  for (int i = 0; i < 40; ++i) long_memo += "Line " + std::to_string(i) + " of a long memo text.\r\n";
  add("Smith", 1234.56, 12, wp::date::from_ymd(1990, 5, 17), true, "first memo");
  add("Müller", -3.5, 0, 0, false, "");
  add("Jones", 0.01, -7, wp::date::from_ymd(2024, 2, 29), false, long_memo);
  add("Brown", 99999.99, 9999, wp::date::from_ymd(1899, 12, 31), true, "draft");
  t->put("NOTES", Value::C(cp("changed: café")));
  t->go_to(3);
  t->mark_deleted();
  t->close();

  std::string plain = dir + "/plain.dbf";
  wp::db::create_table(plain, {{"CODE", 'C', 3, 0}, {"DAY", 'D', 8, 0}});
  auto p = Table::open(plain);
  p->append_blank();
  p->put("CODE", Value::C("A1"));
  p->put("DAY", Value::D(wp::date::from_ymd(2030, 1, 1)));
  p->close();
}

// Code page 437 text as UTF-8, with line breaks, tabs and backslashes
// escaped (the code page's glyphs for control codes are not wanted here).
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else out += wp::cp437::to_utf8(std::string(1, c));
  }
  return out;
}

void dump(const std::string& path) {
  auto t = Table::open(path, false);
  for (uint32_t r = 1; r <= t->reccount(); ++r) {
    t->go_to(r);
    std::cout << r << '\t' << (t->deleted() ? '*' : ' ');
    for (size_t i = 0; i < t->fields().size(); ++i) {
      const auto& f = t->fields()[i];
      Value v = t->get(static_cast<int>(i));
      std::string text;
      switch (f.type) {
        case 'N': text = wp::trim_left(wp::str_num(v.num, f.width, f.decimals)); break;
        case 'D': text = wp::trim_right(wp::date::dtos(v.date)); break;
        case 'L': text = v.log ? "T" : "F"; break;
        case 'C': text = wp::trim_right(v.str); break;
        default: text = v.str; break;
      }
      std::cout << '\t' << f.name << '=' << (f.type == 'C' || f.type == 'M' ? escape(text) : text);
    }
    std::cout << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s write DIR | dump FILE\n", argv[0]);
    return 2;
  }
  try {
    std::string cmd = argv[1];
    if (cmd == "write") write(argv[2]);
    else if (cmd == "dump") dump(argv[2]);
    else return 2;
  } catch (const wp::FileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
