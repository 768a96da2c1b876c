// Expression evaluator: operators, the prefix "=", functions, dates and the
// errors that must name the expression instead of crashing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/fields.h"
#include "db/expr.h"
#include "platform/date.h"

namespace fld = app::fld;

namespace {

using wp::Value;
using wp::expr::Context;
using wp::expr::Expr;
using wp::expr::ExprError;

// A record of the guest table (plus a date and a number) in work area
// GUESTS, and a few memory variables.
class FixtureContext : public Context {
 public:
  // The keys must match what reaches field() exactly, as the map lookup does not fold case:
  // "g_lname" in an expression finds its entry only because the evaluator passes names in upper
  // case. The text values are blank-padded to ten characters, and the tests of LEN, "==", "-" and
  // prefix "=" rely on that width.
  std::map<std::string, Value> fields{
      {fld::G_LNAME, Value::C("Smith     ")},
      {fld::G_FNAME, Value::C("Mr. John  ")},
      {fld::G_TBLID, Value::C("NONE      ")},
      {fld::G_NUMBER, Value::N(3)},
      {fld::G_ACCEPT, Value::L(true)},
      {fld::C_DATE, Value::D(wp::date::from_ymd(2026, 6, 20))},
      {fld::D_DATE, Value::D(0)},
  };
  // WEDDING_DA lies 84 days after C_DATE (10 left in June, 31 in July, 31 in August, 12 in
  // September), the number the date subtraction test expects.
  std::map<std::string, Value> vars{
      {"WEDDING_DA", Value::D(wp::date::from_ymd(2026, 9, 12))},
      {"ENVELOPE_L", Value::N(6.5)},
      {fld::G_NUMBER, Value::N(99)},  // shadowed by the field
      {"PERMISSION", Value{}},        // declared, never assigned
      {"ABORT", Value::C("Y")},
  };
  // The tables that run through run_cases expect these defaults, 17 from RECNO() and .F. from
  // DELETED(); a test that needs other values sets them on its own context.
  uint32_t rec = 17;
  bool del = false;
  // Counts hits and misses alike, so a test can tell how many lookups one evaluation costs.
  int field_calls = 0;

  // An empty alias means that the expression named no work area. Another alias and an unknown
  // field both give nullopt; for a bare name the evaluator can then still turn to variable().
  std::optional<Value> field(std::string_view alias, std::string_view name) override {
    ++field_calls;
    if (!alias.empty() && alias != "GUESTS") return std::nullopt;
    auto it = fields.find(std::string(name));
    if (it == fields.end()) return std::nullopt;
    return it->second;
  }
  // PERMISSION comes back as an optional that does hold a value, a Nil one. That differs from
  // nullopt: PERMISSION reads as false in a condition, while a name found nowhere is an error.
  std::optional<Value> variable(std::string_view name) override {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  uint32_t recno() override { return rec; }
  bool deleted() override { return del; }
  // A fixed day keeps the DATE() cases independent of when the tests run. DATE() - WEDDING_DA is
  // 101 days here, so the "> 7" case holds.
  int32_t today() override { return wp::date::from_ymd(2026, 12, 22); }
};

// Compiles and evaluates in one step, so an ExprError from either stage reaches the caller in the
// same way.
Value eval(const std::string& text, FixtureContext& ctx) { return Expr::compile(text).eval(ctx); }

// The leading letter puts the type into the text, so one string comparison checks type and content
// together: the text 3 gives C"3", the number 3 gives N3.000000. std::to_string keeps just six
// decimals, which is too coarse for comparing numbers.
std::string describe(const Value& v) {
  switch (v.type) {
    case Value::Type::Char: return "C\"" + v.str + "\"";
    case Value::Type::Num: return "N" + std::to_string(v.num);
    case Value::Type::Date: return "D" + wp::date::dtos(v.date);
    case Value::Type::Logical: return v.log ? "L.T." : "L.F.";
    // Nil is listed instead of using a default label, so a compiler that checks enum switches can
    // point out a newly added type.
    case Value::Type::Nil: break;
  }
  return "NIL";
}

// The text is a borrowed pointer, so it must outlive the table; string literals do.
struct Case {
  const char* text;
  Value want;
};

// The same day as C_DATE in the fixture. Dates are day numbers, so an expected result can be
// written as kJun20 + 1.
const int32_t kJun20 = wp::date::from_ymd(2026, 6, 20);

// Each case gets a fresh context, so no case can see what an earlier one changed. A failing case
// is reported with its text and the loop goes on to the next.
void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    FixtureContext ctx;
    Value got;
    try {
      // Compilation happens inside the try as well, so a case that does not even parse is reported
      // by its text instead of ending the whole table.
      got = eval(c.text, ctx);
    } catch (const ExprError& e) {
      // ADD_FAILURE records the failure without leaving the function. The continue is needed
      // because got still holds its default value and comparing it would add a second, misleading
      // failure.
      ADD_FAILURE() << c.text << " threw " << e.what();
      continue;
    }
    // Only two numbers are compared with a tolerance. A wrong type falls through to describe() and
    // fails there, as N3.000000 never equals C"3".
    if (got.is_num() && c.want.is_num())
      EXPECT_NEAR(got.num, c.want.num, 1e-9) << c.text;
    else
      EXPECT_EQ(describe(got), describe(c.want)) << c.text;
  }
}

// Text "-" moves the trailing blanks of the left side to the end instead of dropping them: "Smith"
// with 5 blanks minus "Mr. John" with 2 gives 5 + 8 letters and signs, then 7 blanks, still 20
// characters. Names and aliases work in either case, and each of the three quote styles can hold
// the other quotes.
TEST(Expr, LiteralsNamesAndTextOperators) {
  run_cases({
      {"'abc'", Value::C("abc")},
      {"\"it's\"", Value::C("it's")},
      {"[say \"hi\"]", Value::C("say \"hi\"")},
      {"12.50", Value::N(12.5)},
      {".5", Value::N(0.5)},
      {".t.", Value::L(true)},
      {".N.", Value::L(false)},
      {"{06/20/2026}", Value::D(kJun20)},
      {"{}", Value::D(0)},
      {"g_lname", Value::C("Smith     ")},
      {"guests->G_FNAME", Value::C("Mr. John  ")},
      {fld::G_NUMBER, Value::N(3)},   // the field wins over the variable
      {"M->G_NUMBER", Value::N(99)},  // unless M-> asks for the variable
      {"envelope_l * 2", Value::N(13)},
      {"g_lname + g_fname", Value::C("Smith     Mr. John  ")},
      {"g_lname - g_fname", Value::C("SmithMr. John       ")},
      {"'   ' - 'x'", Value::C("x   ")},
      {"UPPER(g_lname + g_fname)", Value::C("SMITH     MR. JOHN  ")},
      {"UPPER(g_tblid + g_lname + g_fname)", Value::C("NONE      SMITH     MR. JOHN  ")},
  });
}

// Operators of the same rank group from the left: 10 - 4 - 3 is 6 - 3, and 2 ** 3 ** 2 is 8 ** 2 =
// 64, not 2 ** 9 = 512. The sign is applied before the power, so -2 ^ 2 squares -2.
TEST(Expr, Arithmetic) {
  run_cases({
      {"1 + 2 * 3", Value::N(7)},
      {"(1 + 2) * 3", Value::N(9)},
      {"10 - 4 - 3", Value::N(3)},
      {"7 / 2", Value::N(3.5)},
      {"7 % 3", Value::N(1)},
      {"2 ^ 10", Value::N(1024)},
      {"2 ** 3 ** 2", Value::N(64)},  // left to right
      {"-2 ^ 2", Value::N(4)},        // unary minus binds tighter
      {"- - 5", Value::N(5)},
      {"+5 - -5", Value::N(10)},
      {"G_NUMBER=5.AND.G_NUMBER=3", Value::L(false)},  // "5." stays a number before .AND.
  });
}

// A date plus or minus a number is a date, and a date minus a date is a number of days. CTOD turns
// an impossible day into the empty date, whereas a bad date literal in braces is a compile error.
// DTOC and DTOS of the empty date keep their full width of 10 and 8, and DOW gives 7 for Saturday.
TEST(Expr, DatesArithmeticAndFunctions) {
  run_cases({
      {"c_date + 1", Value::D(kJun20 + 1)},
      {"10 + c_date", Value::D(kJun20 + 10)},
      {"c_date - 20", Value::D(wp::date::from_ymd(2026, 5, 31))},
      {"WEDDING_DA - c_date", Value::N(84)},
      {"d_date + 5", Value::D(0)},  // the empty date stays empty
      {"DTOC(c_date)", Value::C("06/20/2026")},
      {"DTOC(d_date)", Value::C("  /  /    ")},
      {"DTOS(c_date)", Value::C("20260620")},
      {"DTOS(d_date)", Value::C("        ")},
      {"CTOD('02/29/2024')", Value::D(wp::date::from_ymd(2024, 2, 29))},
      {"CTOD('02/30/2024')", Value::D(0)},
      {"DATE()", Value::D(wp::date::from_ymd(2026, 12, 22))},
      {"DAY(c_date)", Value::N(20)},
      {"MONTH(c_date)", Value::N(6)},
      {"YEAR(c_date)", Value::N(2026)},
      {"CMONTH(c_date)", Value::C("June")},
      {"CDOW(c_date)", Value::C("Saturday")},
      {"DOW(c_date)", Value::N(7)},
      {"CMONTH(d_date)", Value::C("")},
      {"c_date < WEDDING_DA", Value::L(true)},
      {"d_date < c_date", Value::L(true)},  // the blank date sorts first
      {"DATE() - WEDDING_DA > 7", Value::L(true)},
  });
}

// "=" compares only as many characters as the right side has, so swapping the sides can change the
// answer. The other comparisons follow the same rule: 'ABC' counts as equal to 'AB', which makes
// "<=" true and ">" false, while 'AB' < 'ABC' is true because there the right side is longer. "=="
// compares the full length, and "$" never finds an empty text.
TEST(Expr, PrefixEqualityAndComparisons) {
  run_cases({
      {"g_lname = 'Smi'", Value::L(true)},
      {"g_lname = 'Smith'", Value::L(true)},
      {"g_lname = 'Smith     '", Value::L(true)},
      {"g_lname = 'Smith      '", Value::L(false)},  // right side longer than the field
      {"'Smi' = g_lname", Value::L(false)},
      {"g_lname = ''", Value::L(true)},              // an empty right side always matches
      {"'' = 'x'", Value::L(false)},
      {"g_lname = ' '", Value::L(false)},            // the empty test: not empty
      {"SPACE(10) = ' '", Value::L(true)},
      {"g_lname == 'Smith'", Value::L(false)},       // exact: trailing blanks count
      {"g_lname == 'Smith     '", Value::L(true)},
      {"g_lname <> 'Smi'", Value::L(false)},
      {"g_lname # 'Jones'", Value::L(true)},
      {"g_lname != 'Smith'", Value::L(false)},
      {"'ABC' < 'ABD'", Value::L(true)},
      {"'AB' < 'ABC'", Value::L(true)},
      {"'ABC' <= 'AB'", Value::L(true)},  // equal in the prefix sense
      {"'ABC' > 'AB'", Value::L(false)},
      {"'abc' > 'ABC'", Value::L(true)},
      {"'B' >= 'A'", Value::L(true)},
      {"3 = 3.0", Value::L(true)},
      {"3 <> 4", Value::L(true)},
      {"2 >= 3", Value::L(false)},
      {"G_ACCEPT = .T.", Value::L(true)},
      {"'mit' $ g_lname", Value::L(true)},
      {"'MIT' $ g_lname", Value::L(false)},
      {"'' $ g_lname", Value::L(false)},
      {"g_tblid = 'NONE' .AND. g_number > 2", Value::L(true)},
      {".NOT. g_accept .OR. g_number = 3", Value::L(true)},
      {"!g_accept", Value::L(false)},
      {".F. .AND. nosuchname", Value::L(false)},  // short-circuit: the right side never runs
      {".T. .OR. nosuchname", Value::L(true)},
      {"PERMISSION .OR. .F.", Value::L(false)},  // a variable without a value reads false
      {"1 < 2 .AND. 2 < 3 .OR. .F.", Value::L(true)},
  });
}

// Positions count from 1. SUBSTR treats a start of 0 as 1 and counts a negative start from the
// end, so -2 in 'abcdef' starts at "e" and -100 stops at the first character. The 10^300 case
// requires huge numbers to be bounded before they are used as positions. STR without a width pads
// to 10, and a function name may be cut to its first four letters.
TEST(Expr, TextFunctions) {
  run_cases({
      {"lower('ABC Def')", Value::C("abc def")},
      {"UPPER('\x84\x94\x81')", Value::C("\x8E\x99\x9A")},  // code page 437 umlauts
      {"LOWER('\x8E\x99\x9A')", Value::C("\x84\x94\x81")},
      // Every case pair of the code page; letters without one (sharp s)
      // and other bytes stay.
      {"UPPER('\x87\x82\x86\x91\xA4\xE1 z9!')", Value::C("\x80\x90\x8F\x92\xA5\xE1 Z9!")},
      {"LOWER('\x80\x90\x8F\x92\xA5\xE1 Z9!')", Value::C("\x87\x82\x86\x91\xA4\xE1 z9!")},
      {"TRIM(g_lname)", Value::C("Smith")},
      {"RTRIM('  a  ')", Value::C("  a")},
      {"LTRIM('  a  ')", Value::C("a  ")},
      {"ALLTRIM('  a  ')", Value::C("a")},
      {"SUBSTR('abcdef', 2, 3)", Value::C("bcd")},
      {"SUBSTR('abcdef', 4)", Value::C("def")},
      {"SUBSTR('abcdef', 5, 100)", Value::C("ef")},
      {"SUBSTR('abcdef', 7)", Value::C("")},
      {"SUBSTR('abcdef', 0, 2)", Value::C("ab")},
      {"SUBSTR('abcdef', -2)", Value::C("ef")},
      {"SUBSTR('abcdef', -100, 2)", Value::C("ab")},
      {"SUBSTR('abcdef', 2, -1)", Value::C("")},
      {"SUBSTR('abc', 10^300, 10^300)", Value::C("")},
      {"LEFT('abc', 2)", Value::C("ab")},
      {"LEFT('abc', 9)", Value::C("abc")},
      {"LEFT('abc', -1)", Value::C("")},
      {"RIGHT('abc', 2)", Value::C("bc")},
      {"RIGHT('abc', 9)", Value::C("abc")},
      {"LEN(g_lname)", Value::N(10)},
      {"LEN('')", Value::N(0)},
      {"SPACE(3)", Value::C("   ")},
      {"SPACE(-3)", Value::C("")},
      {"REPLICATE('ab', 3)", Value::C("ababab")},
      {"REPLICATE('ab', 0)", Value::C("")},
      {"STR(g_number)", Value::C("         3")},
      {"STR(6.5, 5, 2)", Value::C(" 6.50")},
      {"STR(2.5, 3)", Value::C("  3")},         // halves round away from zero
      {"STR(123, 2)", Value::C("**")},          // overflow shows asterisks
      {"STR(-1.25, 6, 1)", Value::C("  -1.3")},
      {"VAL('  12.5abc')", Value::N(12.5)},
      {"VAL('-3')", Value::N(-3)},
      {"VAL('abc')", Value::N(0)},
      {"VAL('')", Value::N(0)},
      {"AT('c', 'abcabc')", Value::N(3)},
      {"AT('z', 'abc')", Value::N(0)},
      {"CHR(65) + CHR(24)", Value::C("A\x18")},
      {"ASC('A')", Value::N(65)},
      {"subs('abcdef', 2, 2)", Value::C("bc")},  // four-letter abbreviation
      {"ALLT('  x ')", Value::C("x")},
      {"REPL('-', 3)", Value::C("---")},
  });
}

// The name nosuchname would throw if it were evaluated, so the second IIF case proves that the
// other branch is skipped. INT cuts towards zero (-3.7 gives -3, not -4), and a negative digit
// count in ROUND works left of the point, so 1234 with -2 becomes 1200. MIN and MAX also take
// texts and dates and return that type.
TEST(Expr, LogicalAndNumericFunctions) {
  run_cases({
      {"IIF(g_accept, 'yes', 'no')", Value::C("yes")},
      {"IIF(.F., nosuchname, 'no')", Value::C("no")},  // only the chosen branch runs
      {"IF(g_number > 5, 1, 2)", Value::N(2)},
      {"EMPTY(g_lname)", Value::L(false)},
      {"EMPTY(SPACE(5))", Value::L(true)},
      {"EMPTY('')", Value::L(true)},
      {"EMPTY(0)", Value::L(true)},
      {"EMPTY(d_date)", Value::L(true)},
      {"EMPTY(c_date)", Value::L(false)},
      {"EMPTY(.F.)", Value::L(true)},
      {"EMPTY(PERMISSION)", Value::L(true)},
      {"DELETED()", Value::L(false)},
      {"RECNO()", Value::N(17)},
      {"ROUND(2.345, 2)", Value::N(2.35)},
      {"ROUND(-2.5, 0)", Value::N(-3)},
      {"ROUND(1234, -2)", Value::N(1200)},
      {"INT(-3.7)", Value::N(-3)},
      {"ABS(-4)", Value::N(4)},
      {"MAX(3, 8)", Value::N(8)},
      {"MIN('b', 'a')", Value::C("a")},
      {"MAX(c_date, WEDDING_DA)", Value::D(wp::date::from_ymd(2026, 9, 12))},
  });
}

TEST(Expr, DeletedAndRecnoComeFromTheContext) {
  FixtureContext ctx;
  ctx.del = true;
  // A record number above 65535 shows that RECNO() is not squeezed into 16 bits on its way to a
  // number.
  ctx.rec = 100000;
  Expr e = Expr::compile("IIF(DELETED(), RECNO(), 0)");
  EXPECT_EQ(e.eval(ctx).num, 100000);
  // DELETED() is true here, so .NOT. makes the left side false and the result rests on 100000 > 5.
  EXPECT_TRUE(Expr::compile(".NOT. DELETED() .OR. RECNO() > 5").eval_bool(ctx));
}

// Each bad expression throws ExprError whose text is the expression, at
// compile time or (for types and names, known only then) at evaluation.
TEST(Expr, BadExpressionsThrowExprErrorNamingThem) {
  // The number of arguments and the function name are already checked at compile time, without a
  // context. The adjacent rows of nines join into a single number literal, which must be refused
  // for its size.
  const char* compile_errors[] = {
      "",
      "   ",
      "1 +",
      "(1 + 2",
      "1 + 2)",
      "'open text",
      "[open text",
      "{13/45/2020}",
      "{01/01/2020",
      "UPPER(",
      "UPPER('a'",
      "UPPER('a',)",
      "NOSUCH(1)",
      "UPP('x')",      // shorter than four letters
      "UPPER()",
      "UPPER('a', 'b')",
      "SUBSTR('a')",
      "IIF(.T., 1)",
      "DATE(1)",
      "a b",
      "1 2",
      "G_LNAME->",
      "GUESTS->1",
      ".AND. .T.",
      ". 5",
      ".X.",
      "a ? b",
      "1 = = 2",
      "99999999999999999999999999999999999999999999999999999999999999999999999999999999"
      "99999999999999999999999999999999999999999999999999999999999999999999999999999999"
      "99999999999999999999999999999999999999999999999999999999999999999999999999999999"
      "99999999999999999999999999999999999999999999999999999999999999999999999999999999",
  };
  for (const char* text : compile_errors) {
    try {
      Expr::compile(text);
      // Reached only when compile() returned without throwing, which is the failure here.
      ADD_FAILURE() << "compiled: \"" << text << "\"";
    } catch (const ExprError& e) {
      // expr() must give back the text unchanged, blanks included, so the empty and the all-blank
      // expression are compared as they stand.
      EXPECT_EQ(e.expr(), text);
      // The message must hold the expression in double quotes.
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + text + "\""), std::string::npos)
          << e.what();
    }
  }

  // These parse correctly and fail only when values are known: wrong types, unknown names,
  // division by zero and results out of range. The nested REPLICATE asks for 60000 * 60000 = 3.6
  // billion characters, more than a signed 32-bit length can hold, and the sum of two SPACE(60000)
  // checks the joined length of 120000.
  const char* eval_errors[] = {
      "nosuchname",
      "OTHER->G_LNAME",
      "M->NOSUCH",
      "g_lname + 1",
      "1 + 'a'",
      "c_date + c_date",
      "g_lname * 2",
      "-g_lname",
      "'a' - 1",
      "g_lname = 3",
      "g_lname == 3",
      "c_date = 3",
      "g_lname .AND. .T.",
      ".NOT. 1",
      "1 $ 'abc'",
      "UPPER(3)",
      "SUBSTR('abc', 'x')",
      "STR('3')",
      "STR(3, 0)",
      "STR(3, 100000)",
      "DTOC('06/20/2026')",
      "CTOD(c_date)",
      "YEAR(3)",
      "IIF(1, 2, 3)",
      "1 / 0",
      "5 % 0",
      "10 ^ 400",
      "REPLICATE('x', 10^9)",
      "REPLICATE(REPLICATE('x', 60000), 60000)",
      "SPACE(100000)",
      "SPACE(60000) + SPACE(60000)",
      "CHR(256)",
      "MAX(1, 'a')",
      "PERMISSION + 1",
      "c_date + 10^9",
  };
  for (const char* text : eval_errors) {
    FixtureContext ctx;
    // Compiling stays outside the try on purpose: should one of these texts be refused already
    // here, the exception leaves the loop and fails the test, so the stage of the error is checked
    // too.
    Expr e = Expr::compile(text);
    try {
      e.eval(ctx);
      ADD_FAILURE() << "evaluated: \"" << text << "\"";
    } catch (const ExprError& err) {
      EXPECT_EQ(err.expr(), text) << err.what();
    }
  }
}

// eval_bool() accepts a logical value and reads Nil as false; a text is an error and is not
// converted to a truth value.
TEST(Expr, FilterThatIsNotLogicalIsAnError) {
  FixtureContext ctx;
  EXPECT_THROW(Expr::compile("g_lname").eval_bool(ctx), ExprError);
  EXPECT_FALSE(Expr::compile("PERMISSION").eval_bool(ctx));
  EXPECT_TRUE(Expr::compile("g_tblid = 'NONE'").eval_bool(ctx));
}

// A recursive parser uses stack for each level, so the nesting depth needs a limit that ends in
// ExprError before the stack runs out.
TEST(Expr, PathologicalNestingIsAnErrorNotACrash) {
  // Brackets, function calls and the prefix operators are separate ways to nest, so each of them
  // has to respect the limit.
  for (const std::string& open : {std::string("("), std::string("UPPER("), std::string("-"),
                                  std::string("!"), std::string(".NOT. ")}) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += open;
    // The operand and the closing brackets make the text well formed, so depth is the only reason
    // left to refuse it. Minus on .T. does not spoil this, as operand types are checked at
    // evaluation.
    text += open == "(" || open == "UPPER(" ? "'a'" : ".T.";
    if (open == "(" || open == "UPPER(") text += std::string(100000, ')');
    EXPECT_THROW(Expr::compile(text), ExprError) << open;
  }
  // This chain has no brackets at all, yet 100000 operators in a row must be refused as well.
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  EXPECT_THROW(Expr::compile(chain), ExprError);

  // Moderate nesting is fine.
  std::string ok = "1";
  // Each turn wraps the text and adds one: 1, (1+1), ((1+1)+1) and so on, so 200 turns give 201.
  // Any change of the limit must still let 200 levels through.
  for (int i = 0; i < 200; ++i) ok = "(" + ok + "+1)";
  FixtureContext ctx;
  EXPECT_EQ(Expr::compile(ok).eval(ctx).num, 201);
}

TEST(Expr, CompiledOnceEvaluatedManyTimes) {
  FixtureContext ctx;
  Expr e = Expr::compile("UPPER(g_lname + g_fname)");
  // The moved expression must carry all it needs with it, as only moved is used from here on.
  Expr moved = std::move(e);
  EXPECT_EQ(moved.text(), "UPPER(g_lname + g_fname)");
  for (int i = 0; i < 3; ++i) {
    // The field changes between evaluations, so a result or field value kept from the round before
    // would show up as a wrong name.
    ctx.fields[fld::G_LNAME] = Value::C(i == 1 ? "jones     " : "Smith     ");
    EXPECT_EQ(moved.eval(ctx).str, i == 1 ? "JONES     MR. JOHN  " : "SMITH     MR. JOHN  ");
  }
  // Two field lookups per evaluation, nothing re-parsed or repeated.
  EXPECT_EQ(ctx.field_calls, 6);
}

// A context that numbers its fields: each asks field_slot once per
// reference and then reads by number; two contexts that number the same
// names differently each get their own fields.
class SlotContext : public Context {
 public:
  // The offset makes slot numbers differ from positions, so an evaluator that reused the numbers
  // of another context would be caught.
  SlotContext(std::vector<std::pair<std::string, Value>> f, int offset) : fields_(std::move(f)), offset_(offset) {}
  // Counts lookups by name and finds nothing, so an evaluator that came this way would both raise
  // the counter and miss the field.
  std::optional<Value> field(std::string_view, std::string_view) override {
    ++by_name;
    return std::nullopt;
  }
  // A slot is the position in fields_ plus the offset. kNoField for a bare name lets the evaluator
  // go on to variable(), which is how LIMIT is found.
  int field_slot(std::string_view alias, std::string_view name) override {
    ++slot_calls;
    if (!alias.empty() && alias != "GUESTS") return kNoField;
    for (size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].first == name) return static_cast<int>(i) + offset_;
    return kNoField;
  }
  // The slot must be one that this context handed out. Slot 0 of the first context would give 0 -
  // 10 in the second, which as a size_t is far outside the vector.
  Value field_at(int slot) override { return fields_[static_cast<size_t>(slot - offset_)].second; }
  std::optional<Value> variable(std::string_view name) override {
    if (name == "LIMIT") return Value::N(4);
    return std::nullopt;
  }
  // The order of the entries fixes the slot numbers, so a test may change a value in place but
  // must not reorder the entries between evaluations.
  std::vector<std::pair<std::string, Value>> fields_;
  int offset_;
  int slot_calls = 0, by_name = 0;
};

TEST(Expr, FieldsFoundOncePerContextAndReadByNumber) {
  // For the first context this gives "Smith", "/", "Ann" and STR(1 + 4, 2), which is " 5" with its
  // leading blank.
  Expr e = Expr::compile("TRIM(G_LNAME) + '/' + GUESTS->G_FNAME + STR(G_NUMBER + LIMIT, 2)");
  SlotContext a(
      {{fld::G_LNAME, Value::C("Smith  ")}, {fld::G_FNAME, Value::C("Ann")}, {fld::G_NUMBER, Value::N(1)}},
      0);
  // The same names in another order: G_LNAME is slot 0 in the first context and slot 12 here.
  SlotContext b(
      {{fld::G_NUMBER, Value::N(2)}, {fld::G_FNAME, Value::C("Bob")}, {fld::G_LNAME, Value::C("Jones")}}, 10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e.eval(a).str, "Smith/Ann 5");
  // Four references (LIMIT is no field, so a variable), each asked once.
  EXPECT_EQ(a.slot_calls, 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e.eval(b).str, "Jones/Bob 6");
  EXPECT_EQ(b.slot_calls, 4);
  // Back to the first context: its own numbers again, found anew.
  a.fields_[0].second = Value::C("Brown ");
  // The new name appears because only the slot numbers may be remembered, never the values.
  EXPECT_EQ(e.eval(a).str, "Brown/Ann 5");
  EXPECT_EQ(e.eval(b).str, "Jones/Bob 6");
  // Zero lookups by name in both contexts proves that each field value came through field_at().
  EXPECT_EQ(a.by_name + b.by_name, 0);
  // A field the context does not have stays an error; a bare name that is
  // neither field nor variable too.
  EXPECT_THROW(Expr::compile("GUESTS->G_NONE").eval(a), ExprError);
  EXPECT_THROW(Expr::compile("WPARTY->G_LNAME").eval(a), ExprError);
  EXPECT_THROW(Expr::compile("G_NONE").eval(a), ExprError);
}

// STR() of whole numbers takes a quicker path than the formatter: the two
// give the same text, signs, blanks and asterisks included.
TEST(Expr, StrOfWholeNumbersAsTheFormatterWritesThem) {
  // The values sit on the edges: negative zero, halves of both signs, numbers that fill a width
  // exactly, and sizes around 1e15 and above.
  const double values[] = {0, -0.0, 1, -1, 0.4, -0.4, 0.5, -0.5, 2.5, -2.5, 9, 10, 99, -99, 12345,
                           -12345, 123456789012345.0, 999999999999999.0, 1e15, -1e15, 4e18};
  for (double v : values)
    for (int width : {1, 2, 3, 5, 10, 20}) {
      // Works out the expected rounding separately: printf alone would round 2.5 to the even 2,
      // while STR rounds halves away from zero and gives 3. Rounding the absolute value first
      // treats both signs alike.
      double r = std::round(std::fabs(v) + 1e-9);
      // Putting the sign back turns -0.4 into negative zero, which printf writes as "-0"; str_num
      // has to give the same, so width 1 shows an asterisk.
      if (v < 0) r = -r;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%*.0f", width, r);
      // The printf width is only a minimum, so a longer number is printed in full and must be
      // replaced: 12345 in width 3 becomes three asterisks.
      std::string want = static_cast<int>(std::strlen(buf)) > width ? std::string(static_cast<size_t>(width), '*') : buf;
      EXPECT_EQ(wp::str_num(v, width, 0), want) << v << " in " << width;
    }
}

// Bare overrides nothing but field(), so DATE() uses the today() that Context itself provides.
TEST(Expr, DefaultTodayIsTheSystemDate) {
  struct Bare : Context {
    std::optional<Value> field(std::string_view, std::string_view) override { return std::nullopt; }
  } bare;
  int32_t t = Expr::compile("DATE()").eval(bare).date;
  // The real day changes from run to run, so only a wide range can be checked; it still catches an
  // empty date or a count from the wrong starting day.
  EXPECT_GT(t, wp::date::from_ymd(2020, 1, 1));
  EXPECT_LT(t, wp::date::from_ymd(2200, 1, 1));
}

}  // namespace
