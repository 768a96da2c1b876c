// Code page 437 <-> Unicode.  Screen cells and table texts hold code page 437
// bytes; only the terminal backend and the keyboard decoder see Unicode.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wp::cp437 {

// Unicode code point of a code page 437 byte, with the glyphs of the PC
// screen for 0..31 and 127 (so code 18 shows as U+2195, code 29 as U+2194).
char32_t to_unicode(uint8_t c);

// Code page 437 byte of a code point, or nothing when it has no form there.
std::optional<uint8_t> from_unicode(char32_t u);

// The nearest code page 437 text for a character the code page does not
// hold: typographic punctuation as its plain form (’ as ', “ as ", – and
// — as -, … as ...), and a letter with marks as the letter with the marks
// the code page has (ễ as ê, ầ as â, ạ as a, Ł as L, ż as z); compatibility
// forms as their plain letters (ﬁ as fi).  "" when there is none (CJK,
// symbols).  Characters the code page holds are taken by from_unicode.
std::string nearest_text(char32_t u);
// nearest_text when it is one letter, for what is typed a key at a time.
std::optional<uint8_t> nearest_letter(char32_t u);
// from_unicode, else nearest_letter.
std::optional<uint8_t> from_unicode_or_nearest(char32_t u);

// The code points of a UTF-8 text in their composed form (Unicode NFC:
// "e" and a combining acute become é), or nothing when the text is not
// UTF-8.
std::optional<std::u32string> composed_utf8(std::string_view utf8);
std::u32string composed(std::u32string_view text);
// A combining mark (what composition leaves when its letter has no
// composed form; dropped when folding a text).
bool is_mark(char32_t u);

// Whole-text conversions.  from_utf8 refuses (returns nothing) when any
// character has no code page 437 form or the UTF-8 is malformed.
std::string to_utf8(std::string_view cp437_text);
std::optional<std::string> from_utf8(std::string_view utf8);
// The code point of the UTF-8 sequence that starts at utf8[i], i moved
// past it; nothing (i as it was) where no whole, shortest-form sequence of
// a Unicode scalar value starts (an over-long form, a surrogate, a value
// past U+10FFFF are no UTF-8).
std::optional<char32_t> next_utf8(std::string_view utf8, size_t& i);

// Append the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t u);

// Upper/lower case of a code page 437 byte (ASCII letters and the accented
// letters that have a case pair in the code page).
uint8_t upper(uint8_t c);
uint8_t lower(uint8_t c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
void upper_in_place(std::string& s);
void lower_in_place(std::string& s);
bool is_alpha(uint8_t c);

}  // namespace wp::cp437
