// The columns of an import file: the headers each field is taken under
// (the labels the forms show, the field names, and a few words people
// write), ignoring case, blanks and punctuation; what each field holds;
// and the nearest accepted header for one that is not.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "data/recflow.h"
#include "data/tables.h"
#include "db/table.h"

namespace cli {

// The record flow whose forms add a table's records.
const app::RecordFlow& flow_of(app::TableId id);

struct ColumnWords {
  std::string field;                 // G_LNAME
  std::vector<std::string> headers;  // as shown: the form's label first, the field name last
  std::string picture;               // the form's mask, "" for none
  std::string holds;                 // "text, up to 20 characters"
  std::string example;               // "Nguyễn"
};

// For each field of `fields` (the table as it is), in their order.
std::vector<ColumnWords> column_words(app::TableId id, const std::vector<wp::db::FieldDef>& fields);

// A header as compared: upper-case letters and digits, the rest left out
// ("Formal name(s)" and "FORMAL NAME(S)" are both FORMALNAMES).
std::string header_key(std::string_view header);
// The same, written over `out` (whose memory it reuses).
void header_key(std::string_view header, std::string& out);

// The field a header names (an index into `words`), or -1.
int field_of_header(const std::vector<ColumnWords>& words, std::string_view header);

// The accepted header nearest to an unknown one (fewest letters to
// change), as shown.
std::string nearest_header(const std::vector<ColumnWords>& words, std::string_view header);

// A header line a file for this table may start with: each field's first
// header, joined by commas.
std::string header_line(const std::vector<ColumnWords>& words);

// The --columns listing: for each field the headers taken, what it holds
// and an example.
std::string columns_listing(const char* table, const std::vector<ColumnWords>& words);

}  // namespace cli
