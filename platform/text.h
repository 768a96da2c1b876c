// Text helpers of the program: padding, trimming, ASCII case, and the
// program's own "begins with" comparison.
#pragma once
#include <string>
#include <string_view>

namespace wp {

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
