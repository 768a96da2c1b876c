// The field editor: one entry field (a GET) with its input mask, edit
// buffer, cursor and undo.  The form reader (form.h) drives it; it knows
// nothing about forms, levels or the mouse.
//
// Picture syntax (xBase PICTURE): an optional function part "@<letters>"
// ended by a blank, then a template.  Functions: "!" upper-cases every
// character.  Template characters:
//   9    a digit                              A  a letter
//   #    a digit, a blank or a sign
//   N    a letter or a digit                   X  any character
//   !    any character, upper-cased            L  T, F, Y or N (upper-cased)
//   Y    Y or N (upper-cased)
// Every other template character is a literal: shown, stored with a text
// value, skipped by the cursor and never typed over.  In a number "." marks
// the decimal position and "$" is a literal.  Typed into a number with a
// decimal position, "." (and "," before any digit of the whole part) moves
// to the decimals, "," after a digit of the whole part groups thousands and
// is skipped, and once the whole part is full a digit is refused until the
// point is typed.  Without a template the field's type decides: text at
// its width, a number at width/decimals (which also takes a sign), a date
// as 99/99/9999 (99/99/99 with the century off), a logical as one L
// position.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "db/value.h"

namespace wi {

struct Field {                      // one entry field (a GET)
  int row = 0, col = 0;
  std::string picture;              // "" free text, "(999)999-9999", "$99999.99", "@!", "!", "@! A", "Y", ...
  char type = 'C';                  // type of the bound value: 'C' text, 'N' number, 'D' date, 'L' logical
  int width = 10, decimals = 0;     // C: width; N: width and decimals
  std::function<wp::Value()> get;   // read the bound variable / table field
  std::function<void(const wp::Value&)> set;  // store into it
  std::string name;                 // upper-case variable name shown to hot-key handlers ("G_LNAME")
  // An empty value is refused when the field is left (except with Esc),
  // as an invalid date is: the cursor stays in the field.
  bool required = false;
};

class FieldEditor {
 public:
  // What a key did to the field.
  enum class Result {
    Done,      // applied
    Refused,   // the field does not take it (the caller sounds the bell)
    Full,      // typed into the last position: the field is now full
    NotMine,   // not an editing key
  };

  FieldEditor() = default;
  // Take the field and fill the buffer from its variable.  `century`
  // chooses the date template when the picture gives none.
  FieldEditor(const Field& f, bool century);

  // --- buffer ------------------------------------------------------------
  // Reload the buffer from the variable (after a store, or a hot key that
  // may have changed the variable); clears the changed flag.
  void reset();
  // The value the buffer stands for (numbers parsed, dates read as
  // mm/dd/yyyy, a year of one or two digits as 20yy; logicals from Y/T).
  wp::Value value() const;
  // Store the buffer into the variable and reload it from there.
  void store();
  bool changed() const { return changed_; }
  const std::string& buffer() const { return buf_; }
  // The field's length on the screen (the formatted value's length).
  int length() const { return static_cast<int>(buf_.size()); }
  // A date field whose buffer is neither a valid date nor the empty date.
  bool bad_date() const;
  // The buffer cannot be stored: a bad date, or an empty value in a
  // required field.
  bool refused() const;
  // Nothing can be typed into the field.
  bool takes_no_input() const { return first_pos() < 0; }
  bool is_number() const { return type_ == 'N'; }
  bool is_date() const { return type_ == 'D'; }

  // --- cursor ------------------------------------------------------------
  int pos() const { return pos_; }
  bool past_end() const { return past_end_; }
  // Start editing: cursor to the first position, "first key" state armed.
  void focus();
  void home();
  void end();
  // One editable position left / right; false when it did not move.
  bool left();
  bool right();
  void word_left();
  void word_right();
  // Index of the decimal point of a numeric template, -1 when none.
  int decimal_pos() const { return dec_; }

  // --- editing -----------------------------------------------------------
  void undo();
  Result backspace();
  Result del();
  Result delete_word_right();
  Result delete_word_left();
  Result delete_to_end();
  // A character 32..255; `insert` is the reader's insert mode.
  Result type_char(int ch, bool insert);
  // Apply one editing or cursor key (Home, End, Left, Right, word moves,
  // Backspace, Del, Ctrl+T/Y/U, Ctrl+Backspace, characters).  Keys that end
  // the field (Enter, Esc, arrows up/down ...) are NotMine.
  Result apply(int key, bool insert);

  const Field& field() const { return f_; }

 private:
  bool editable(int i) const;
  bool accepts(int i, uint8_t ch) const;
  uint8_t shape(int i, uint8_t ch) const;  // upper-casing of ! / @! / Y / L
  int first_pos() const;
  int last_pos() const;
  int next_pos(int i) const;  // next editable position after i, -1 when none
  int prev_pos(int i) const;
  // Editable positions of the run (between literals) that holds i.
  void run_of(int i, int& first, int& last) const;
  // Delete the editable characters [from, to) of one run, closing the gap.
  void remove_range(int from, int to);
  std::string format(const wp::Value& v) const;
  void blank_number();
  void to_decimal();
  // A comma typed now follows a digit of a number's whole part.
  bool digit_before_in_whole_part() const;

  Field f_;
  char type_ = 'C';
  std::string tmpl_;   // one template character per buffer position
  bool upper_all_ = false;
  bool signed_ = false;  // a number without a picture takes a sign
  int dec_ = -1;
  std::string buf_;
  std::string original_;
  int pos_ = 0;
  bool changed_ = false;
  bool first_key_ = false;  // numbers: the first typed character starts a new number
  // Typed into the last position (of the field, or of a number's whole
  // part); the cursor stands after it.
  bool past_end_ = false;
};

// The text a value shows in a field with this picture (what GET draws).
std::string format_field(const Field& f, bool century);

}  // namespace wi
