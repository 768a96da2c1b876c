// The code pages of tables saved by other programs.  Header byte 29 of a
// .dbf (the language driver) names the code page of its texts; the table
// layer reads such a table in that code page, or as UTF-8 when byte 29 is
// 0 and the texts hold UTF-8 (what LibreOffice writes), and gives the
// program code page 437 letters, the missing ones as their nearest letter.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wp::db::codepage {

// The character set (iconv's name) of a language-driver byte, or nothing
// for code page 437 itself and for bytes the table does not know.
std::optional<std::string> charset_of(uint8_t mark);

// Does the text hold UTF-8 multi-byte sequences, all of them valid?
// -1: it holds bytes above 127 that are not valid UTF-8; 0: no byte above
// 127; 1: valid UTF-8 with at least one multi-byte sequence.
int utf8_kind(std::string_view text);

// Texts of one character set to code page 437.
class Converter {
 public:
  // Nothing when iconv cannot convert from this character set.
  static std::unique_ptr<Converter> make(const std::string& charset);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  const std::string& charset() const { return charset_; }
  // The text as code page 437: control characters (line breaks) kept,
  // letters composed with their marks, a character the code page lacks as
  // its nearest text (cp437::nearest_text: ễ as ê, ’ as '), anything else
  // as '?'; a byte that is not valid in the character set is taken as a code
  // page 437 byte; a sequence cut short at the end is dropped.
  std::string to_cp437(std::string_view text) const;

 private:
  Converter() = default;
  std::string charset_;
  void* cd_ = nullptr;  // iconv_t
};

// The lines of a text file typed in an editor, as code page 437: UTF-8
// when the text reads as UTF-8 (letters the code page lacks as their
// nearest letter), else code page 437 byte for byte.  Split at line feeds
// (no line after a last one); tabs, carriage returns and form feeds become
// blanks.
std::vector<std::string> typed_lines(std::string_view bytes);

}  // namespace wp::db::codepage
