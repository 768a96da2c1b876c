// One-key index files of this program (extension ".idx") and the keys
// they hold.  The layout is written out at the top of index.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"

namespace wp::db::idx {

constexpr const char* kExtension = ".idx";

// A key value as bytes that sort in the key's own order when compared
// bytewise: texts as they are; dates as DTOS "YYYYMMDD" (blanks for the
// empty date, which sort first); numbers as 8 bytes of their IEEE-754 form
// with the sign bit flipped (all bits for negatives); logicals "T" / "F".
std::string encode_key(const Value& v);
std::string encode_key(Value&& v);  // takes a text's bytes over
// The key type letter of a value: C N D L.
char key_type(const Value& v);
// A SEEK text turned into key bytes for an index of this key type (a
// number's text is parsed; other types take the text as it is).
std::string seek_key(char type, std::string_view text);

struct Entry {
  std::string key;
  uint32_t recno = 0;
  bool operator<(const Entry& o) const {
    int c = key.compare(o.key);
    return c != 0 ? c < 0 : recno < o.recno;
  }
  bool operator==(const Entry& o) const = default;
};
using EntryList = std::vector<Entry>;  // sorted, each entry once

// The contents of an index file.
struct Contents {
  std::string key_text;  // the key expression as given
  char key_type = 'C';
  uint32_t table_count = 0;  // records in the table when written
  std::vector<Entry> entries;  // sorted by (key, recno)
};

std::string encode(const std::string& key_text, char key_type, uint32_t table_count,
                   const EntryList& entries);
// Parse and check every field, the order of the entries and the checksum;
// anything wrong throws FileError (DOS 13) naming `file`.  Record numbers
// must be 1..table_count, each exactly once.
Contents decode(std::string_view bytes, const std::string& file);
// The same checks without keeping the entries: `head` gets the fixed part
// (entries empty) before the first entry, then `each` every entry in the
// file's order, its key a view into `bytes`.  What `head` or `each` throws
// goes on.
void decode_each(std::string_view bytes, const std::string& file, const std::function<void(const Contents&)>& head,
                 const std::function<void(std::string_view key, uint32_t recno)>& each);

uint32_t crc32(std::string_view bytes, uint32_t crc = 0);

}  // namespace wp::db::idx
