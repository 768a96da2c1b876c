// Values of the xBase world: character, numeric, date, logical, or nil (a
// variable declared without a value).  Dates are julian day numbers as the
// .MEM files store them; 0 is the empty date.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace wp {

struct Value {
  enum class Type : uint8_t { Nil, Char, Num, Date, Logical };
  Type type = Type::Nil;
  std::string str;   // Char: code page 437 text
  double num = 0;    // Num
  int32_t date = 0;  // Date: julian day number, 0 = empty
  bool log = false;  // Logical

  static Value C(std::string s) { Value v; v.type = Type::Char; v.str = std::move(s); return v; }
  static Value N(double n) { Value v; v.type = Type::Num; v.num = n; return v; }
  static Value D(int32_t jd) { Value v; v.type = Type::Date; v.date = jd; return v; }
  static Value L(bool b) { Value v; v.type = Type::Logical; v.log = b; return v; }

  bool is_nil() const { return type == Type::Nil; }
  bool is_char() const { return type == Type::Char; }
  bool is_num() const { return type == Type::Num; }
  bool is_date() const { return type == Type::Date; }
  bool is_logical() const { return type == Type::Logical; }
  // A nil variable reads as logical false.
  bool truthy() const { return type == Type::Logical ? log : false; }
  bool operator==(const Value&) const = default;
};

// xBase STR(n, width, decimals): right-aligned, rounded; a value that does
// not fit shows as width asterisks ("**" for a 2-wide overflow).
std::string str_num(double n, int width = 10, int decimals = 0);

// Whole number as decimal text without blanks ("-" before a negative).
std::string int_text(long long n);

}  // namespace wp
