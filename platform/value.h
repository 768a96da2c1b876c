// Values of the xBase world: character, numeric, date, logical, or nil (a
// variable declared without a value).  Dates are julian day numbers as the
// .MEM files store them; 0 is the empty date.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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

// Pad with blanks or cut to exactly width characters.
std::string pad_right(std::string_view s, size_t width);
std::string trim_right(std::string_view s);
std::string trim_left(std::string_view s);
std::string trim_both(std::string_view s);
// The same without copying: blanks off both ends.
std::string_view trim_view(std::string_view s);
// ASCII letters upper-cased (names of fields, aliases, functions, files).
std::string upper_ascii(std::string_view s);
// Equal ignoring the case of ASCII letters.
bool iequal_ascii(std::string_view a, std::string_view b);

// The text comparison of the program: a equals b when a begins with b (b's
// length, trailing blanks included, decides); an empty b always matches.
bool text_equal(std::string_view a, std::string_view b);
// Empty in the program's sense: the first character is a blank (or none).
inline bool text_empty(std::string_view s) { return s.empty() || s[0] == ' '; }

}  // namespace wp
