// xBase expression compiler and evaluator.
//
// Grammar, lowest precedence first (all binary operators associate left to
// right, as xBase evaluates them):
//   or      := and { .OR. and }
//   and     := not { .AND. not }
//   not     := ( .NOT. | ! ) not | rel
//   rel     := sum [ ( = == <> # != < > <= >= $ ) sum ]...
//   sum     := prod { ( + | - ) prod }
//   prod    := power { ( * | / | % ) power }
//   power   := unary { ( ^ | ** ) unary }
//   unary   := ( - | + ) unary | primary
//   primary := number | string | .T. .F. .Y. .N. | {mm/dd/yyyy} | ( or )
//            | NAME ( args ) | ALIAS->NAME | NAME
// Names and function names ignore case; names reach the Context upper
// cased.  A function name may be shortened to its first four or more
// letters when that leaves no doubt (SUBS, ALLT, REPL).
//
// The text is parsed once into a tree; evaluation walks the tree and makes
// no decision that parsing could have made.  Types are only known at
// evaluation (fields come from the Context), so type errors surface there.
#include "db/expr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/date.h"

namespace wp::expr {

int32_t Context::today() { return SystemClock().today(); }

// Hands out 1, 2, 3 and so on. 0 is not given out, which lets Node::bound_to use 0 for a node that
// has looked up no slot yet.
uint64_t Context::next_id() {
  static uint64_t last = 0;
  return ++last;
}

namespace {

// Longest text an expression may build (the xBase string limit).
constexpr size_t kMaxText = 65535;
// Deepest tree accepted; keeps evaluation's recursion far from the stack's end.
constexpr int kMaxDepth = 400;

// Evaluator::eval treats the leaves, Call, Neg, Not, And and Or one by one and takes whatever is
// left as having exactly two operands. A new operator with another operand count needs its own
// case there.
enum class Op : uint8_t {
  Lit, Name, Field, Var, Call,
  Neg, Not, And, Or,
  Add, Sub, Mul, Div, Mod, Pow,
  Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains,
};

enum class Fn : uint8_t {
  Upper, Lower, Trim, Rtrim, Ltrim, Alltrim, Substr, Left, Right, Len, Space, Replicate, Str, Val,
  Dtoc, Ctod, Dtos, Date, Day, Month, Year, Cmonth, Cdow, Dow, Iif, Empty, Deleted, Recno, At,
  Round, Int, Abs, Max, Min, Chr, Asc,
};

// Parser::name enforces min_args and max_args, so Evaluator::call can index the arguments without
// checking how many there are.
struct FnInfo {
  const char* name;
  Fn fn;
  uint8_t min_args, max_args;
};

// A new entry needs a case in Evaluator::call, and if its result depends on the Context it must
// also be excluded in fold_constants. It can also make a shortened name ambiguous that was
// accepted before. IF and IIF share one Fn.
constexpr FnInfo kFunctions[] = {
    {"UPPER", Fn::Upper, 1, 1},     {"LOWER", Fn::Lower, 1, 1},
    {"TRIM", Fn::Trim, 1, 1},       {"RTRIM", Fn::Rtrim, 1, 1},
    {"LTRIM", Fn::Ltrim, 1, 1},     {"ALLTRIM", Fn::Alltrim, 1, 1},
    {"SUBSTR", Fn::Substr, 2, 3},   {"LEFT", Fn::Left, 2, 2},
    {"RIGHT", Fn::Right, 2, 2},     {"LEN", Fn::Len, 1, 1},
    {"SPACE", Fn::Space, 1, 1},     {"REPLICATE", Fn::Replicate, 2, 2},
    {"STR", Fn::Str, 1, 3},         {"VAL", Fn::Val, 1, 1},
    {"DTOC", Fn::Dtoc, 1, 1},       {"CTOD", Fn::Ctod, 1, 1},
    {"DTOS", Fn::Dtos, 1, 1},       {"DATE", Fn::Date, 0, 0},
    {"DAY", Fn::Day, 1, 1},         {"MONTH", Fn::Month, 1, 1},
    {"YEAR", Fn::Year, 1, 1},       {"CMONTH", Fn::Cmonth, 1, 1},
    {"CDOW", Fn::Cdow, 1, 1},       {"DOW", Fn::Dow, 1, 1},
    {"IIF", Fn::Iif, 3, 3},         {"IF", Fn::Iif, 3, 3},
    {"EMPTY", Fn::Empty, 1, 1},     {"DELETED", Fn::Deleted, 0, 0},
    {"RECNO", Fn::Recno, 0, 0},     {"AT", Fn::At, 2, 2},
    {"ROUND", Fn::Round, 2, 2},     {"INT", Fn::Int, 1, 1},
    {"ABS", Fn::Abs, 1, 1},         {"MAX", Fn::Max, 2, 2},
    {"MIN", Fn::Min, 2, 2},         {"CHR", Fn::Chr, 1, 1},
    {"ASC", Fn::Asc, 1, 1},
};

}  // namespace

// One tree node, owning its operands through kids. After compiling, only bound_to and slot change;
// they are a lookup cache and are mutable because evaluation sees the tree as const.
struct Expr::Node {
  Op op = Op::Lit;
  Fn fn = Fn::Upper;
  // Height of the subtree: 1 for a leaf, otherwise one more than the deepest kid.
  int depth = 1;
  Value lit;          // Lit
  std::string alias;  // Field
  // A Call node keeps the function's full table name here too, for error messages, even when the
  // text used a shortened one.
  std::string name;   // Name, Field, Var
  std::vector<std::unique_ptr<Node>> kids;
  // Name, Field: the field's number in the context `bound_to` (0: none yet).
  mutable uint64_t bound_to = 0;
  // 0 or more is a field number for field_at; kByName means the context is asked by name each
  // time; any other negative value means there is no such field.
  mutable int slot = Context::kByName;
};

using Node = Expr::Node;
using NodeP = std::unique_ptr<Node>;

namespace {

// ---------------------------------------------------------------- lexer

enum class Tok : uint8_t {
  // Different spellings share a kind, so the parser sees no difference between ^ and **, or
  // between #, <> and !=.
  End, Num, Str, Logic, Date, Ident, Arrow, LParen, RParen, Comma,
  Plus, Minus, Star, Slash, Percent, Pow,
  Eq, EqEq, Ne, Lt, Gt, Le, Ge, Dollar, And, Or, Not,
};

// Only the member that suits the kind is filled in. pos counts from 0, while error messages add 1.
struct Token {
  Tok kind = Tok::End;
  size_t pos = 0;
  std::string text;  // Str contents, Ident name (upper case)
  double num = 0;
  bool log = false;
  int32_t date = 0;
};

// Plain ASCII ranges, independent of the locale. An accented letter outside quotes therefore ends
// in the "unexpected character" error.
bool is_ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Cuts the whole text into tokens before parsing starts. The list ends with an End token, and the
// parser steps only over tokens of other kinds, so it can look at the current token without a
// bounds check.
class Lexer {
 public:
  // Both the view and the reference must outlive the lexer; the tokens hold copies and do not
  // depend on them.
  Lexer(std::string_view src, const std::string& text) : s_(src), text_(text) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    for (;;) {
      Token t = next();
      bool end = t.kind == Tok::End;
      out.push_back(std::move(t));
      if (end) return out;
    }
  }

 private:
  [[noreturn]] void fail(const std::string& msg) const { throw ExprError(text_, msg); }

  // `word` is upper case; true when it follows at i, ignoring case.
  bool at_word(size_t i, const char* word) const {
    size_t n = std::strlen(word);
    // Checked first so that the loop below cannot read past the end of the text.
    if (i + n > s_.size()) return false;
    for (size_t k = 0; k < n; ++k) {
      char c = s_[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != word[k]) return false;
    }
    return true;
  }

  // Returns the token at i_ and moves i_ past it. Only spaces and tabs are skipped, so a line
  // break outside quotes is an unexpected character.
  Token next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    Token t;
    t.pos = i_;
    if (i_ >= s_.size()) return t;
    char c = s_[i_];
    // Returns a copy of t, as the lambda captures it by reference.
    auto one = [&](Tok k, size_t len) { t.kind = k; i_ += len; return t; };
    // Gives NUL past the end, which equals none of the characters looked for, so the two-character
    // tests need no bounds check.
    auto peek = [&](size_t off) { return i_ + off < s_.size() ? s_[i_ + off] : '\0'; };

    // Tested before the dotted words, so .5 is a number while .AND. goes on to the table below.
    if (is_digit(c) || (c == '.' && is_digit(peek(1)))) return number(t);
    if (c == '.') {
      static const struct { const char* w; Tok k; int v; } dotted[] = {
          {".AND.", Tok::And, 0}, {".OR.", Tok::Or, 0}, {".NOT.", Tok::Not, 0},
          {".T.", Tok::Logic, 1}, {".F.", Tok::Logic, 0}, {".Y.", Tok::Logic, 1},
          {".N.", Tok::Logic, 0},
      };
      // The closing dot is part of each word and no blanks are allowed inside: ".AND" and ". AND."
      // both fail.
      for (const auto& d : dotted)
        if (at_word(i_, d.w)) {
          t.log = d.v != 0;
          return one(d.k, std::strlen(d.w));
        }
      fail("unexpected \".\" at position " + std::to_string(i_ + 1));
    }
    if (is_ident_start(c)) {
      size_t b = i_;
      while (i_ < s_.size() && is_ident_char(s_[i_])) ++i_;
      t.kind = Tok::Ident;
      t.text = upper_ascii(s_.substr(b, i_ - b));
      return t;
    }
    // There is no escape character. A text holding one kind of quote has to be enclosed in
    // another, as in "it's" or [it's].
    if (c == '"' || c == '\'' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t e = s_.find(close, i_ + 1);
      if (e == std::string_view::npos)
        fail("text not closed (opened at position " + std::to_string(i_ + 1) + ")");
      t.kind = Tok::Str;
      t.text = std::string(s_.substr(i_ + 1, e - i_ - 1));
      i_ = e + 1;
      return t;
    }
    if (c == '{') {
      size_t e = s_.find('}', i_ + 1);
      if (e == std::string_view::npos) fail("date not closed");
      std::string_view body = s_.substr(i_ + 1, e - i_ - 1);
      t.kind = Tok::Date;
      t.date = date::ctod(body);
      // A date of 0 is the empty date, so it is accepted only if valid_text agrees that the braces
      // held acceptable text. Otherwise a mistyped date would silently become empty.
      if (t.date == 0 && !date::valid_text(body)) fail("invalid date {" + std::string(body) + "}");
      i_ = e + 1;
      return t;
    }
    switch (c) {
      case '(': return one(Tok::LParen, 1);
      case ')': return one(Tok::RParen, 1);
      case ',': return one(Tok::Comma, 1);
      case '+': return one(Tok::Plus, 1);
      // Two characters are tried before one here and in the cases below, so A->B is read as an
      // alias and a field, not as a minus followed by a greater-than sign.
      case '-': return peek(1) == '>' ? one(Tok::Arrow, 2) : one(Tok::Minus, 1);
      case '*': return peek(1) == '*' ? one(Tok::Pow, 2) : one(Tok::Star, 1);
      case '/': return one(Tok::Slash, 1);
      case '%': return one(Tok::Percent, 1);
      case '^': return one(Tok::Pow, 1);
      case '$': return one(Tok::Dollar, 1);
      case '#': return one(Tok::Ne, 1);
      case '=': return peek(1) == '=' ? one(Tok::EqEq, 2) : one(Tok::Eq, 1);
      case '!': return peek(1) == '=' ? one(Tok::Ne, 2) : one(Tok::Not, 1);
      case '<':
        if (peek(1) == '=') return one(Tok::Le, 2);
        if (peek(1) == '>') return one(Tok::Ne, 2);
        return one(Tok::Lt, 1);
      case '>': return peek(1) == '=' ? one(Tok::Ge, 2) : one(Tok::Gt, 1);
      default: break;
    }
    fail("unexpected character at position " + std::to_string(i_ + 1));
  }

  // Reads digits with an optional fraction; a sign belongs to the parser and there is no exponent
  // form. 1E5 becomes the number 1 and the name E5, which the parser then rejects.
  Token number(Token& t) {
    size_t b = i_;
    while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
    // "5.AND." must stay a number followed by an operator.
    if (i_ + 1 < s_.size() && s_[i_] == '.' && is_digit(s_[i_ + 1])) {
      ++i_;
      while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
    } else if (i_ < s_.size() && s_[i_] == '.' && b == i_) {
      ++i_;  // ".5"
      while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
    }
    std::string digits(s_.substr(b, i_ - b));
    t.kind = Tok::Num;
    t.num = std::strtod(digits.c_str(), nullptr);
    // strtod gives infinity for a run of digits beyond the range of a double.
    if (!std::isfinite(t.num)) fail("number too large at position " + std::to_string(b + 1));
    return t;
  }

  std::string_view s_;
  const std::string& text_;
  size_t i_ = 0;
};

// ---------------------------------------------------------------- parser

class Parser {
 public:
  // Recursive descent with one method per grammar level, each calling the next tighter one for its
  // operands. The text is kept by reference, for error messages only.
  Parser(std::vector<Token> toks, const std::string& text) : t_(std::move(toks)), text_(text) {}

  NodeP parse() {
    // The lexer delivers at least the End token, so front() exists even for an empty text.
    if (t_.front().kind == Tok::End) fail("empty expression");
    NodeP n = or_();
    // A complete expression followed by more tokens is an error: "A B" stops at position 3.
    if (cur().kind != Tok::End) fail("unexpected text at position " + std::to_string(cur().pos + 1));
    return n;
  }

 private:
  [[noreturn]] void fail(const std::string& msg) const { throw ExprError(text_, msg); }
  const Token& cur() const { return t_[k_]; }
  // Steps over the current token only if it is of this kind, so callers can try alternatives one
  // after another.
  bool take(Tok kind) {
    if (cur().kind != kind) return false;
    ++k_;
    return true;
  }

  // Joins one or two operands under an operator. The depth test is needed besides Guard because a
  // long chain such as 1+1+1 is parsed in a loop, yet its tree leans left and grows by one level
  // per operator: 400 terms pass and 401 fail.
  NodeP make(Op op, NodeP a, NodeP b = nullptr) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->depth = 1 + std::max(a->depth, b ? b->depth : 0);
    if (n->depth > kMaxDepth) fail("expression too deeply nested");
    n->kids.push_back(std::move(a));
    if (b) n->kids.push_back(std::move(b));
    return n;
  }

  // Recursion guard for the descent itself ("((((...", "!!!!...").
  struct Guard {
    // When this throws, the destructor does not run and nest_ stays raised, which does not matter
    // because the exception ends the whole parse.
    explicit Guard(Parser& p) : p_(p) {
      if (++p_.nest_ > kMaxDepth) p_.fail("expression too deeply nested");
    }
    ~Guard() { --p_.nest_; }
    Parser& p_;
  };

  // Looping and making the tree so far the left operand gives left-to-right order: A .OR. B .OR. C
  // becomes (A .OR. B) .OR. C. The other binary levels work the same way.
  NodeP or_() {
    NodeP a = and_();
    while (take(Tok::Or)) a = make(Op::Or, std::move(a), and_());
    return a;
  }
  NodeP and_() {
    NodeP a = not_();
    while (take(Tok::And)) a = make(Op::And, std::move(a), not_());
    return a;
  }
  NodeP not_() {
    // The operand is again a whole not_ level, which includes comparisons, so .NOT. A = B negates
    // the result of A = B.
    if (take(Tok::Not)) {
      Guard g(*this);
      return make(Op::Not, not_());
    }
    return rel();
  }
  // Comparisons may be chained but compare the previous result: 1 < 2 < 3 becomes (1 < 2) < 3 and
  // fails at evaluation, since a logical meets a number.
  NodeP rel() {
    NodeP a = sum();
    for (;;) {
      Op op;
      switch (cur().kind) {
        case Tok::Eq: op = Op::Eq; break;
        case Tok::EqEq: op = Op::ExactEq; break;
        case Tok::Ne: op = Op::Ne; break;
        case Tok::Lt: op = Op::Lt; break;
        case Tok::Gt: op = Op::Gt; break;
        case Tok::Le: op = Op::Le; break;
        case Tok::Ge: op = Op::Ge; break;
        case Tok::Dollar: op = Op::Contains; break;
        default: return a;
      }
      // The switch only looked at the operator, so it is stepped over here.
      ++k_;
      a = make(op, std::move(a), sum());
    }
  }
  NodeP sum() {
    NodeP a = prod();
    for (;;) {
      if (take(Tok::Plus)) a = make(Op::Add, std::move(a), prod());
      else if (take(Tok::Minus)) a = make(Op::Sub, std::move(a), prod());
      else return a;
    }
  }
  NodeP prod() {
    NodeP a = power();
    for (;;) {
      if (take(Tok::Star)) a = make(Op::Mul, std::move(a), power());
      else if (take(Tok::Slash)) a = make(Op::Div, std::move(a), power());
      else if (take(Tok::Percent)) a = make(Op::Mod, std::move(a), power());
      else return a;
    }
  }
  NodeP power() {
    // Operands are unary expressions, so a sign binds tighter than the power: -2^2 gives 4. Chains
    // go left to right: 2^3^2 is (2^3)^2, or 64.
    NodeP a = unary();
    while (take(Tok::Pow)) a = make(Op::Pow, std::move(a), unary());
    return a;
  }
  NodeP unary() {
    if (cur().kind == Tok::Minus || cur().kind == Tok::Plus) {
      Guard g(*this);
      if (take(Tok::Minus)) return make(Op::Neg, unary());
      // A unary plus leaves no node behind, so evaluation does not check the type of its operand.
      ++k_;
      return unary();
    }
    return primary();
  }

  // Also steps over the token, so callers must not do it again.
  NodeP literal(Value v) {
    auto n = std::make_unique<Node>();
    n->op = Op::Lit;
    n->lit = std::move(v);
    ++k_;
    return n;
  }

  NodeP primary() {
    // Parentheses and function arguments both come back through primary, so this one count limits
    // their nesting.
    Guard g(*this);
    const Token& t = cur();
    switch (t.kind) {
      case Tok::Num: return literal(Value::N(t.num));
      case Tok::Str: return literal(Value::C(t.text));
      case Tok::Logic: return literal(Value::L(t.log));
      case Tok::Date: return literal(Value::D(t.date));
      case Tok::LParen: {
        ++k_;
        NodeP n = or_();
        if (!take(Tok::RParen)) fail("\")\" missing at position " + std::to_string(cur().pos + 1));
        return n;
      }
      case Tok::Ident: return name();
      case Tok::End: fail("expression ends too early");
      default: fail("unexpected operator at position " + std::to_string(t.pos + 1));
    }
  }

  // Exact names win, which also covers those too short to abbreviate, such as AT and IF. After
  // that, four or more letters may match the start of a name: SUBS finds SUBSTR. Extra letters do
  // not match, so SUBSTRING is unknown.
  static const FnInfo* find_function(const std::string& name) {
    for (const auto& f : kFunctions)
      if (name == f.name) return &f;
    if (name.size() < 4) return nullptr;
    const FnInfo* found = nullptr;
    for (const auto& f : kFunctions)
      if (std::strncmp(f.name, name.c_str(), name.size()) == 0) {
        // Two matching entries with the same Fn are no conflict, as either gives the same call.
        if (found && found->fn != f.fn) return nullptr;  // ambiguous
        found = &f;
      }
    return found;
  }

  // What follows the name decides: "(" makes a call, "->" a field or memory variable, anything
  // else a bare name. Blanks are gone by now, so "LEN (A)" is a call too.
  NodeP name() {
    std::string id = cur().text;
    ++k_;
    auto n = std::make_unique<Node>();
    if (take(Tok::LParen)) {
      const FnInfo* f = find_function(id);
      if (!f) fail("unknown function " + id + "()");
      n->op = Op::Call;
      n->fn = f->fn;
      n->name = f->name;
      // Without an immediate ")" at least one argument is required, and another after each comma,
      // so "LEFT(A,)" fails.
      if (!take(Tok::RParen)) {
        do {
          n->kids.push_back(or_());
          n->depth = std::max(n->depth, n->kids.back()->depth + 1);
        } while (take(Tok::Comma));
        if (!take(Tok::RParen)) fail("\")\" missing after the arguments of " + id + "()");
        // Call nodes are not built by make, so the depth limit is repeated here.
        if (n->depth > kMaxDepth) fail("expression too deeply nested");
      }
      size_t argc = n->kids.size();
      // The wrong number of arguments is reported at compile time, even in a branch that would not
      // be evaluated: LEN() gives "LEN() takes 1 argument, not 0".
      if (argc < f->min_args || argc > f->max_args) {
        std::string want = f->min_args == f->max_args
                               ? std::to_string(f->min_args)
                               : std::to_string(f->min_args) + " to " + std::to_string(f->max_args);
        fail(std::string(f->name) + "() takes " + want + " argument" +
             (f->max_args == 1 ? "" : "s") + ", not " + std::to_string(argc));
      }
      return n;
    }
    if (take(Tok::Arrow)) {
      if (cur().kind != Tok::Ident) fail("field name missing after " + id + "->");
      n->name = cur().text;
      ++k_;
      if (id == "M") {  // M->NAME: the memory variable, never a field
        n->op = Op::Var;
      } else {
        n->op = Op::Field;
        n->alias = id;
      }
      return n;
    }
    // Whether a bare name is a field or a variable is left open until a Context is at hand.
    n->op = Op::Name;
    n->name = std::move(id);
    return n;
  }

  std::vector<Token> t_;
  const std::string& text_;
  size_t k_ = 0;
  int nest_ = 0;
};

// ------------------------------------------------------------- evaluation

const char* type_name(Value::Type t) {
  switch (t) {
    case Value::Type::Char: return "text";
    case Value::Type::Num: return "number";
    case Value::Type::Date: return "date";
    case Value::Type::Logical: return "logical";
    case Value::Type::Nil: break;
  }
  return "undefined value";
}

const char* op_name(Op op) {
  switch (op) {
    case Op::Neg: return "unary -";
    case Op::Not: return ".NOT.";
    case Op::And: return ".AND.";
    case Op::Or: return ".OR.";
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Pow: return "^";
    case Op::Eq: return "=";
    case Op::ExactEq: return "==";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
    case Op::Contains: return "$";
    default: return "?";
  }
}

// Three-way text comparison with exact off: when one text is a prefix of
// the other and the right one is not longer, they are equal.
int compare_text(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  // memcmp compares unsigned bytes, so the order is that of the character codes: upper case before
  // lower case, and codes above 127 last. Empty texts skip the call.
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  // The result depends on the order of the operands: 'ABC' = 'AB' is true, but 'AB' = 'ABC' is
  // false, with the left one counted as less. An empty right text equals any left text.
  if (a.size() >= b.size()) return 0;
  return -1;
}

// Tabs and line ends count as blank too, and an empty text is blank.
bool blank_text(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// VAL(): leading blanks, a sign, digits with one point; stops at anything else.
double val(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string num;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) num.push_back(s[i++]);
  bool point = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) num.push_back(s[i]);
    else if (s[i] == '.' && !point) { point = true; num.push_back('.'); }
    else break;
  }
  // "12.5kg" gives 12.5 and "1.2.3" gives 1.2. With no digits collected strtod returns 0, so "abc"
  // is 0 and not an error.
  double v = std::strtod(num.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

// Walks the tree recursively for one Context, with recursion bounded by the parser's depth limit.
// Failures leave as ExprError carrying the expression's text.
class Evaluator {
 public:
  Evaluator(Context& ctx, const std::string& text) : ctx_(ctx), text_(text) {}

  Value eval(const Node& n) {
    switch (n.op) {
      case Op::Lit: return n.lit;
      case Op::Name:
      case Op::Field: {
        // The field number is looked up once per context and kept in the node, so going through
        // many records does not repeat the name search. Another context has another id, which
        // forces a new lookup.
        if (n.bound_to != ctx_.id()) {
          n.slot = ctx_.field_slot(n.alias, n.name);
          n.bound_to = ctx_.id();
        }
        if (n.slot >= 0) return ctx_.field_at(n.slot);
        if (n.slot == Context::kByName)
          if (auto v = ctx_.field(n.alias, n.name)) return std::move(*v);
        // An alias admits only a field, so the search ends here. A bare name goes on to the
        // variables, which means a field hides a variable of the same name.
        if (n.op == Op::Field) fail("unknown field " + n.alias + "->" + n.name);
        if (auto v = ctx_.variable(n.name)) return std::move(*v);
        fail("unknown name " + n.name);
      }
      case Op::Var: {
        if (auto v = ctx_.variable(n.name)) return std::move(*v);
        fail("unknown variable M->" + n.name);
      }
      case Op::Call: return call(n);
      case Op::Neg: {
        Value v = eval(*n.kids[0]);
        // Only numbers can be negated; text, dates and logicals are a type mismatch.
        if (!v.is_num()) mismatch(n.op, v);
        v.num = -v.num;
        return v;
      }
      case Op::Not: return Value::L(!logical(n.op, eval(*n.kids[0])));
      case Op::And:
        // The right side is not evaluated once the left is false, so errors there stay hidden: .F.
        // .AND. 1/0 = 1 is simply false.
        if (!logical(n.op, eval(*n.kids[0]))) return Value::L(false);
        return Value::L(logical(n.op, eval(*n.kids[1])));
      case Op::Or:
        // Likewise, a true left side settles the result and the right side is neither evaluated
        // nor checked for its type.
        if (logical(n.op, eval(*n.kids[0]))) return Value::L(true);
        return Value::L(logical(n.op, eval(*n.kids[1])));
      default: break;
    }
    // The operators still left have two operands, evaluated left to right, so when both would fail
    // the error of the left one is reported.
    Value a = eval(*n.kids[0]);
    Value b = eval(*n.kids[1]);
    switch (n.op) {
      case Op::Add: return add(std::move(a), b);
      case Op::Sub: return sub(std::move(a), b);
      case Op::Mul: case Op::Div: case Op::Mod: case Op::Pow: return arith(n.op, a, b);
      case Op::Contains:
        if (!a.is_char() || !b.is_char()) mismatch(n.op, a, b);
        // True when the left text occurs in the right one, with case respected. An empty left text
        // is not contained in anything, although find would report a match at 0.
        return Value::L(!a.str.empty() && b.str.find(a.str) != std::string::npos);
      case Op::ExactEq: return Value::L(exact_equal(a, b));
      default: return Value::L(relation(n.op, a, b));
    }
  }

 private:
  [[noreturn]] void fail(const std::string& msg) const { throw ExprError(text_, msg); }
  [[noreturn]] void mismatch(Op op, const Value& a) const {
    fail(std::string("type mismatch: ") + op_name(op) + " on a " + type_name(a.type));
  }
  [[noreturn]] void mismatch(Op op, const Value& a, const Value& b) const {
    fail(std::string("type mismatch: ") + type_name(a.type) + " " + op_name(op) + " " +
         type_name(b.type));
  }
  [[noreturn]] void arg_error(const Node& n, size_t k, const char* want) const {
    fail(n.name + "() argument " + std::to_string(k + 1) + " must be a " + want);
  }

  // A variable declared without a value reads as false.
  bool logical(Op op, const Value& v) const {
    if (v.is_logical()) return v.log;
    if (v.is_nil()) return false;
    mismatch(op, v);
  }

  double number(double d) const {
    // Catches NaN as well as infinity, so a fractional power of a negative number also ends with
    // this message.
    if (!std::isfinite(d)) fail("numeric overflow");
    return d;
  }

  void check_len(size_t n) const {
    if (n > kMaxText) fail("text longer than " + std::to_string(kMaxText) + " characters");
  }

  Value add(Value a, const Value& b) {
    if (a.is_char() && b.is_char()) {
      // Checked before joining, so an oversized text is not built first.
      check_len(a.str.size() + b.str.size());
      a.str += b.str;
      return a;
    }
    if (a.is_num() && b.is_num()) return Value::N(number(a.num + b.num));
    // A date and a number may be added in either order; two dates may not.
    if (a.is_date() && b.is_num()) return shift(a.date, b.num);
    if (a.is_num() && b.is_date()) return shift(b.date, a.num);
    mismatch(Op::Add, a, b);
  }

  Value sub(Value a, const Value& b) {
    // On texts, minus joins them and moves the trailing blanks of the left one to the end, keeping
    // the total length. 'AB  ' - 'CD': len is 4, kept is 2, the joined text is 'ABCD', and the
    // last resize makes it 'ABCD  ', 6 characters.
    if (a.is_char() && b.is_char()) {
      check_len(a.str.size() + b.str.size());
      size_t len = a.str.size();
      size_t kept = a.str.find_last_not_of(' ');
      // An all-blank left text has no last non-blank, so nothing of it is kept in front.
      kept = kept == std::string::npos ? 0 : kept + 1;
      a.str.resize(kept);
      a.str += b.str;
      a.str.resize(len + b.str.size(), ' ');
      return a;
    }
    if (a.is_num() && b.is_num()) return Value::N(number(a.num - b.num));
    if (a.is_date() && b.is_num()) return shift(a.date, -b.num);
    if (a.is_date() && b.is_date()) {
      // 0 is the empty date, not a day number, so a difference with it would be meaningless; the
      // result is 0 days instead.
      if (a.date == 0 || b.date == 0) return Value::N(0);
      return Value::N(static_cast<double>(a.date) - b.date);
    }
    mismatch(Op::Sub, a, b);
  }

  // Date plus days; the empty date stays empty.
  Value shift(int32_t jd, double days) {
    if (jd == 0) return Value::D(0);
    // Part days round down: a date plus 1.5 moves one day on, and minus 0.5 moves to the day
    // before. The range is tested as a double because a large count of days would not fit the
    // int32_t below.
    double r = std::floor(jd + days);
    if (r < date::from_ymd(1, 1, 1) || r > date::from_ymd(9999, 12, 31)) fail("date out of range");
    return Value::D(static_cast<int32_t>(r));
  }

  Value arith(Op op, const Value& a, const Value& b) {
    if (!a.is_num() || !b.is_num()) mismatch(op, a, b);
    switch (op) {
      case Op::Mul: return Value::N(number(a.num * b.num));
      case Op::Div:
        if (b.num == 0) fail("division by zero");
        return Value::N(number(a.num / b.num));
      case Op::Mod:
        if (b.num == 0) fail("division by zero");
        // fmod keeps the sign of the left operand, so -7 % 3 is -1.
        return Value::N(number(std::fmod(a.num, b.num)));
      default: return Value::N(number(std::pow(a.num, b.num)));
    }
  }

  // Differs from relation for texts, where length and trailing blanks count: 'AB ' == 'AB' is
  // false. Values without a type are a mismatch even with each other.
  bool exact_equal(const Value& a, const Value& b) {
    if (a.type != b.type) mismatch(Op::ExactEq, a, b);
    switch (a.type) {
      case Value::Type::Char: return a.str == b.str;
      case Value::Type::Num: return a.num == b.num;
      case Value::Type::Date: return a.date == b.date;
      case Value::Type::Logical: return a.log == b.log;
      case Value::Type::Nil: break;
    }
    mismatch(Op::ExactEq, a, b);
  }

  // Reduces both values to a three-way result and then applies the operator to it. The types must
  // be the same; no conversion is made. MAX() and MIN() use it as well.
  bool relation(Op op, const Value& a, const Value& b) {
    if (a.type != b.type || a.is_nil()) mismatch(op, a, b);
    int c = 0;
    switch (a.type) {
      case Value::Type::Char: c = compare_text(a.str, b.str); break;
      case Value::Type::Num: c = a.num < b.num ? -1 : a.num > b.num ? 1 : 0; break;
      case Value::Type::Date: c = a.date < b.date ? -1 : a.date > b.date ? 1 : 0; break;
      // False sorts before true.
      case Value::Type::Logical: c = static_cast<int>(a.log) - static_cast<int>(b.log); break;
      case Value::Type::Nil: break;
    }
    switch (op) {
      case Op::Eq: return c == 0;
      case Op::Ne: return c != 0;
      case Op::Lt: return c < 0;
      case Op::Gt: return c > 0;
      case Op::Le: return c <= 0;
      default: return c >= 0;
    }
  }

  // Evaluate argument k and check its type.
  Value arg(const Node& n, size_t k, Value::Type want) {
    // The argument exists because the parser checked the count. An undefined value does not pass
    // the type test below.
    Value v = eval(*n.kids[k]);
    if (v.type != want) arg_error(n, k, type_name(want));
    return v;
  }
  std::string text_arg(const Node& n, size_t k) { return std::move(arg(n, k, Value::Type::Char).str); }
  double num_arg(const Node& n, size_t k) { return arg(n, k, Value::Type::Num).num; }
  int32_t date_arg(const Node& n, size_t k) { return arg(n, k, Value::Type::Date).date; }
  // A count or position: whole, clamped into a range that cannot overflow.
  long long int_arg(const Node& n, size_t k) {
    double d = num_arg(n, k);
    if (std::isnan(d)) arg_error(n, k, "number");
    // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. The limits leave room for
    // callers to add a text length without overflow.
    d = std::trunc(std::clamp(d, -1e15, 1e15));
    return static_cast<long long>(d);
  }

  Value call(const Node& n) {
    switch (n.fn) {
      case Fn::Upper: {
        Value v = arg(n, 0, Value::Type::Char);
        cp437::upper_in_place(v.str);
        return v;
      }
      case Fn::Lower: {
        Value v = arg(n, 0, Value::Type::Char);
        cp437::lower_in_place(v.str);
        return v;
      }
      case Fn::Trim: case Fn::Rtrim: {
        Value v = arg(n, 0, Value::Type::Char);
        v.str.erase(v.str.find_last_not_of(' ') + 1);  // npos + 1: all of it
        return v;
      }
      case Fn::Ltrim: {
        Value v = arg(n, 0, Value::Type::Char);
        // For an all-blank or empty text the search gives npos; min turns that into the full size,
        // so everything goes.
        v.str.erase(0, std::min(v.str.find_first_not_of(' '), v.str.size()));
        return v;
      }
      case Fn::Alltrim: {
        Value v = arg(n, 0, Value::Type::Char);
        v.str.erase(v.str.find_last_not_of(' ') + 1);
        v.str.erase(0, std::min(v.str.find_first_not_of(' '), v.str.size()));
        return v;
      }
      case Fn::Substr: {
        std::string s = text_arg(n, 0);
        long long len = static_cast<long long>(s.size());
        long long start = int_arg(n, 1);
        // SUBSTR('ABCDE', -2) starts at 5 - 2 + 1 = 4 and gives 'DE'. A start before the
        // beginning, such as -9, is raised to 1.
        if (start < 0) start = std::max(1LL, len + start + 1);  // counts from the end
        if (start == 0) start = 1;
        long long count = n.kids.size() > 2 ? int_arg(n, 2) : len;
        // A start past the end gives an empty text, and it must be caught here because
        // std::string::substr throws for a position beyond the size.
        if (start > len || count <= 0) return Value::C("");
        // Cut to what remains from start: with length 5 and start 4, at most 2 characters.
        count = std::min(count, len - start + 1);
        return Value::C(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
      }
      case Fn::Left: {
        std::string s = text_arg(n, 0);
        long long k = int_arg(n, 1);
        if (k <= 0) return Value::C("");
        // A count longer than the text returns it unpadded.
        if (static_cast<size_t>(k) < s.size()) s.resize(static_cast<size_t>(k));
        return Value::C(std::move(s));
      }
      case Fn::Right: {
        std::string s = text_arg(n, 0);
        long long k = int_arg(n, 1);
        if (k <= 0) return Value::C("");
        if (static_cast<size_t>(k) >= s.size()) return Value::C(std::move(s));
        return Value::C(s.substr(s.size() - static_cast<size_t>(k)));
      }
      case Fn::Len: return Value::N(static_cast<double>(text_arg(n, 0).size()));
      case Fn::Space: {
        long long k = int_arg(n, 0);
        if (k <= 0) return Value::C("");
        check_len(static_cast<size_t>(k));
        return Value::C(std::string(static_cast<size_t>(k), ' '));
      }
      case Fn::Replicate: {
        std::string s = text_arg(n, 0);
        long long k = int_arg(n, 1);
        if (k <= 0 || s.empty()) return Value::C("");
        // Dividing avoids a product that could overflow, and s is known not to be empty. For 10
        // characters up to 6553 copies fit; beyond that the call is given a length over the limit
        // so that it throws.
        if (static_cast<unsigned long long>(k) > kMaxText / s.size()) check_len(kMaxText + 1);
        std::string out;
        out.reserve(s.size() * static_cast<size_t>(k));
        for (long long i = 0; i < k; ++i) out += s;
        return Value::C(std::move(out));
      }
      case Fn::Str: {
        double v = num_arg(n, 0);
        // STR(x) alone means width 10 and no decimals.
        long long width = n.kids.size() > 1 ? int_arg(n, 1) : 10;
        long long dec = n.kids.size() > 2 ? int_arg(n, 2) : 0;
        if (width < 1 || width > 60) fail("STR() width must be 1 to 60");
        // Decimals out of range are pulled into 0 to width, unlike a bad width, which is an error.
        dec = std::clamp(dec, 0LL, width);
        return Value::C(str_num(v, static_cast<int>(width), static_cast<int>(dec)));
      }
      case Fn::Val: return Value::N(val(text_arg(n, 0)));
      case Fn::Dtoc: return Value::C(date::dtoc(date_arg(n, 0)));
      // Unlike a {mm/dd/yyyy} literal, the text is not put through valid_text here, so this code
      // raises no error for a mistyped date.
      case Fn::Ctod: return Value::D(date::ctod(text_arg(n, 0)));
      case Fn::Dtos: return Value::C(date::dtos(date_arg(n, 0)));
      // Asked of the context, so the context decides which day it is.
      case Fn::Date: return Value::D(ctx_.today());
      case Fn::Day: return Value::N(date::day(date_arg(n, 0)));
      case Fn::Month: return Value::N(date::month(date_arg(n, 0)));
      case Fn::Year: return Value::N(date::year(date_arg(n, 0)));
      case Fn::Cmonth: return Value::C(date::month_name(date::month(date_arg(n, 0))));
      case Fn::Cdow: return Value::C(date::day_name(date::dow(date_arg(n, 0))));
      case Fn::Dow: return Value::N(date::dow(date_arg(n, 0)));
      case Fn::Iif: {
        Value c = eval(*n.kids[0]);
        if (!c.is_logical() && !c.is_nil()) arg_error(n, 0, "logical");
        // Only the chosen branch is evaluated, so IIF(B = 0, 0, A / B) does not divide by zero.
        // The two branches may give different types.
        return eval(*n.kids[c.truthy() ? 1 : 2]);
      }
      case Fn::Empty: {
        Value v = eval(*n.kids[0]);
        switch (v.type) {
          case Value::Type::Char: return Value::L(blank_text(v.str));
          case Value::Type::Num: return Value::L(v.num == 0);
          case Value::Type::Date: return Value::L(v.date == 0);
          case Value::Type::Logical: return Value::L(!v.log);
          case Value::Type::Nil: break;
        }
        // An undefined value counts as empty.
        return Value::L(true);
      }
      case Fn::Deleted: return Value::L(ctx_.deleted());
      case Fn::Recno: return Value::N(ctx_.recno());
      case Fn::At: {
        std::string needle = text_arg(n, 0);
        std::string hay = text_arg(n, 1);
        // find would report an empty text at the very start, giving 1; the result here is 0, not
        // found.
        if (needle.empty()) return Value::N(0);
        size_t p = hay.find(needle);
        return Value::N(p == std::string::npos ? 0 : static_cast<double>(p + 1));
      }
      case Fn::Round: {
        double v = num_arg(n, 0);
        // The limit keeps the power of ten within the range of a double.
        long long d = std::clamp(int_arg(n, 1), -15LL, 15LL);
        double scale = std::pow(10.0, static_cast<double>(d));
        // Works on the absolute value, so halves go away from zero. The small addition lifts
        // products that fall just short of a half: 1.005 * 100 is 100.49999999999999, becomes 101
        // after rounding, and gives 1.01. Negative places round before the point: ROUND(1234, -2)
        // is 1200.
        double r = std::round(std::fabs(v) * scale + 1e-9) / scale;  // as STR() rounds
        return Value::N(number(v < 0 ? -r : r));
      }
      case Fn::Int: return Value::N(std::trunc(num_arg(n, 0)));
      case Fn::Abs: return Value::N(std::fabs(num_arg(n, 0)));
      case Fn::Max: case Fn::Min: {
        Value a = eval(*n.kids[0]);
        Value b = eval(*n.kids[1]);
        if (a.type != b.type || a.is_nil() || a.is_logical())
          fail(n.name + "() needs two numbers, dates or texts");
        // Texts follow the prefix rule of compare_text, so equal does not mean identical. MAX()
        // returns the first value when the two compare equal and MIN() the second: with 'ABC' and
        // 'AB' they give 'ABC' and 'AB'.
        bool less = relation(Op::Lt, a, b);
        bool take_a = n.fn == Fn::Max ? !less : less;
        return take_a ? a : b;
      }
      case Fn::Chr: {
        long long c = int_arg(n, 0);
        if (c < 0 || c > 255) fail("CHR() needs a code from 0 to 255");
        return Value::C(std::string(1, static_cast<char>(c)));
      }
      case Fn::Asc: {
        std::string s = text_arg(n, 0);
        // char may be signed, so without the cast codes above 127 could come out negative. An
        // empty text gives 0.
        return Value::N(s.empty() ? 0 : static_cast<uint8_t>(s[0]));
      }
    }
    fail("unknown function " + n.name + "()");
  }

  Context& ctx_;
  const std::string& text_;
};

}  // namespace

// Defaulted here rather than in the header because destroying the root needs the complete Node
// type, which is defined in this file.
Expr::Expr() = default;
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;
Expr::~Expr() = default;

namespace {

// Parts made of literals only (CHR(13), 'a' + 'b') are worked out once at
// compiling; one that fails (1/0) is left to fail where it is evaluated.
void fold_constants(NodeP& n, const std::string& text) {
  // Operands first, so nested constants collapse from the bottom up: CHR(13) + CHR(10) turns into
  // two literals and then into one. In NAME + 'a' + 'b' nothing is joined, because the tree is
  // (NAME + 'a') + 'b'.
  for (auto& k : n->kids) fold_constants(k, text);
  switch (n->op) {
    case Op::Lit: case Op::Name: case Op::Field: case Op::Var: return;
    default: break;
  }
  // A call without arguments would pass the all-literal test below, though its result depends on
  // the context and must be taken anew at each evaluation.
  if (n->op == Op::Call && (n->kids.empty() || n->fn == Fn::Date || n->fn == Fn::Deleted || n->fn == Fn::Recno))
    return;
  for (const auto& k : n->kids)
    if (k->op != Op::Lit) return;
  struct NoRecord : Context {
    std::optional<Value> field(std::string_view, std::string_view) override { return std::nullopt; }
  } none;
  try {
    // The node is replaced only after evaluation succeeds; an exception leaves the original
    // subtree in place.
    Value v = Evaluator(none, text).eval(*n);
    auto lit = std::make_unique<Node>();
    lit->op = Op::Lit;
    lit->lit = std::move(v);
    n = std::move(lit);
  } catch (const ExprError&) {
  }
}

}  // namespace

Expr Expr::compile(std::string_view text) {
  Expr e;
  // The copy is made first because the lexer and parser refer to e.text_, and the caller's text
  // need not outlive this call. Lexing, parsing and folding then follow in that order, and a
  // syntax error leaves as ExprError with no Expr returned.
  e.text_ = std::string(text);
  std::vector<Token> toks = Lexer(e.text_, e.text_).run();
  e.root_ = Parser(std::move(toks), e.text_).parse();
  fold_constants(e.root_, e.text_);
  return e;
}

Value Expr::eval(Context& ctx) const {
  // An Expr that was default-constructed, or moved from, has no tree.
  if (!root_) throw ExprError(text_, "expression not compiled");
  // Although const, this may update the slot cache in the nodes, so one Expr must not be evaluated
  // on two threads at once.
  return Evaluator(ctx, text_).eval(*root_);
}

bool Expr::eval_bool(Context& ctx) const {
  Value v = eval(ctx);
  // An undefined value is accepted as a condition, but other types are not converted: a number is
  // an error, whatever its value.
  if (v.is_logical() || v.is_nil()) return v.truthy();
  throw ExprError(text_, std::string("condition gives a ") + type_name(v.type) + ", not a logical");
}

const std::string& Expr::text() const { return text_; }

// Collects bare names joined by +, left to right. Anything else, such as a literal, a call or
// ALIAS->NAME, gives false, and out may then hold part of the names.
static bool collect_names(const Node& n, std::vector<std::string>& out) {
  if (n.op == Op::Name) {
    out.push_back(n.name);
    return true;
  }
  return n.op == Op::Add && n.kids.size() == 2 && collect_names(*n.kids[0], out) && collect_names(*n.kids[1], out);
}

// Recognizes plain joins such as LAST + FIRST, optionally inside one UPPER(), which gives LAST and
// FIRST with upper set. The names are not looked up, so they may be fields or variables. upper can
// be true even when nothing is returned, so it counts only together with a result.
std::optional<std::vector<std::string>> Expr::joined_names(bool& upper) const {
  upper = false;
  const Node* n = root_.get();
  if (!n) return std::nullopt;
  if (n->op == Op::Call && n->fn == Fn::Upper && n->kids.size() == 1) {
    upper = true;
    n = n->kids[0].get();
  }
  std::vector<std::string> names;
  if (!collect_names(*n, names)) return std::nullopt;
  return names;
}

}  // namespace wp::expr
