// The xBase expressions of index keys, record filters and report
// definitions: fields (bare or ALIAS->FIELD), memory variables, literals
// ("text", 'text', [text], numbers, .T. .F.), + and - on texts (- moves the
// left text's trailing blanks to the end), arithmetic, comparisons ("=" is
// the program's prefix comparison, "==" exact), $, .AND. .OR. .NOT. (and
// !), and the common functions.  A text is compiled once and evaluated per
// record.  A bad expression is an ExprError naming it, never a crash.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace wp::expr {

class ExprError : public std::runtime_error {
 public:
  ExprError(std::string expr_text, const std::string& message)
      : std::runtime_error("bad expression \"" + expr_text + "\": " + message),
        expr_(std::move(expr_text)) {}
  const std::string& expr() const { return expr_; }

 private:
  std::string expr_;
};

// Where an expression finds its names.  Aliases and names arrive upper
// case, as written in the expression otherwise ("g_lname" asks for
// "G_LNAME"); a bare name is tried as a field first, then as a variable,
// and M->NAME asks for the variable only.
class Context {
 public:
  virtual ~Context() = default;
  // A field of the record of `alias` (empty: the selected table); nothing
  // when there is no such field.
  virtual std::optional<Value> field(std::string_view alias, std::string_view name) = 0;
  virtual std::optional<Value> variable(std::string_view /*name*/) { return std::nullopt; }
  virtual uint32_t recno() { return 0; }
  virtual bool deleted() { return false; }
  virtual int32_t today();  // julian day of the system clock

  // Fields found once.  A context that can read a field by a number gives
  // that number for `alias`->`name` here (kNoField: no such field, so a
  // bare name is a variable) and reads it by field_at(); an expression
  // asks once per context and keeps the answer.  kByName, the default:
  // field() is asked by name every time.
  static constexpr int kByName = -2;
  static constexpr int kNoField = -1;
  virtual int field_slot(std::string_view /*alias*/, std::string_view /*name*/) { return kByName; }
  virtual Value field_at(int /*slot*/) { return {}; }
  // Tells one context from another for the numbers above.
  uint64_t id() const { return id_; }

 private:
  uint64_t id_ = next_id();
  static uint64_t next_id();
};

class Expr {
 public:
  // Throws ExprError for a syntax error or an unknown function.
  static Expr compile(std::string_view text);
  Expr(Expr&&) noexcept;
  Expr& operator=(Expr&&) noexcept;
  ~Expr();
  // Throws ExprError for an unknown name or a type mismatch.
  Value eval(Context& ctx) const;
  // For record filters and conditions: the value as a logical (an unset
  // variable reads false).  Throws ExprError when it is not logical.
  bool eval_bool(Context& ctx) const;
  const std::string& text() const;
  // When the expression is bare names joined by +, alone or inside one
  // UPPER() ("UPPER(g_lname + g_fname)"), the names in order (upper case)
  // and whether UPPER applies; otherwise nothing.  Lets a table build keys
  // of plain text fields straight from the record bytes.
  std::optional<std::vector<std::string>> joined_names(bool& upper) const;

  struct Node;

 private:
  Expr();
  std::string text_;
  std::unique_ptr<Node> root_;
};

}  // namespace wp::expr
