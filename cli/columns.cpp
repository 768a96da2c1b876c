/*
 * Works out which spreadsheet headers name which field of a table, and explains those columns to
 * the user. column_words builds one ColumnWords for each field from the add form, the list in
 * extras and the field's own name, and settles which field gets a shared word. The other functions
 * work on that result: field_of_header looks a header up, nearest_header suggests one for a header
 * that was not found, and header_line and columns_listing print them. Headers are compared through
 * header_key, so both sides are always reduced the same way.
 */
#include "cli/columns.h"

#include <algorithm>
#include <map>
#include <set>

#include "costs/costs.h"
#include "data/fields.h"
#include "data/payments.h"
#include "dates/dates.h"
#include "guests/guests.h"
#include "guests/persons.h"
#include "labels/custom.h"
#include "seating/rtables.h"
#include "wparty/wparty.h"

namespace fld = app::fld;

namespace cli {
namespace {

// Words people write in a spreadsheet's first row besides the forms'
// labels, and an example of what each field holds.  A label the form
// shows twice (GIFT DESCRIPTION) names no field by itself; the words here
// say which.
struct Extra {
  // Matched against a field's name in column_words. The words keep their order, which decides the
  // one shown first when the form gives no usable label.
  const char* field;
  std::vector<const char*> words;
  const char* example;
};
// Built once, at the first call. The same word may stand under several fields, as ADDRESS does for
// guests and for suppliers, since only entries for the fields passed to column_words are used.
const std::vector<Extra>& extras() {
  static const std::vector<Extra> all = {
      {fld::G_LNAME, {"LAST NAME", "SURNAME", "FAMILY NAME"}, "Nguyễn"},
      {fld::G_FNAME, {"FORMAL NAME", "FIRST NAME", "FIRST NAMES"}, "Mr. and Mrs. Minh"},
      {fld::G_INAME, {"INFORMAL NAME", "NICKNAME"}, "Minh and Lan"},
      {fld::G_STREET, {"ADDRESS", "STREET ADDRESS"}, "12 Elm Street"},
      {fld::G_CITY, {}, "Boston"},
      {fld::G_STATE, {}, "MA"},
      {fld::G_ZIP, {"ZIP", "POSTAL CODE"}, "02134"},
      {fld::G_PHONE, {"PHONE", "HOME PHONE", "TELEPHONE"}, "617-555-1234"},
      {fld::GA_PHONE, {"ALT PHONE", "ALTERNATE PHONE", "OTHER PHONE"}, "617.555.9876"},
      {fld::G_AFFIL, {"AFFILIATION", "SIDE"}, "Bride"},
      {fld::G_ACCEPT, {"RSVP"}, "Y"},
      {fld::G_NUMBER, {"NO. OF PERSONS ATTENDING", "PERSONS ATTENDING", "PERSONS"}, "2"},
      {fld::G_S_GIFT, {}, "N"},
      {fld::G_S_GDESC, {"SHOWER GIFT DESCRIPTION"}, "Towels"},
      {fld::G_W_GIFT, {}, "Y"},
      {fld::G_W_GDESC, {"WEDDING GIFT DESCRIPTION"}, "Toaster"},
      {fld::G_TBLID, {"TABLE", "TABLE ID"}, "T1"},
      {fld::G_FUNC, {"FUNCTION", "FUNCTION IN THE WEDDING", "ROLE"}, "Maid of honour"},
      {fld::G_MEMO, {"NOTES", "MEMO"}, "Arrives Friday"},
      {fld::G_DECLINED, {"DECLINED"}, "N"},
      {fld::G_EMAIL, {"E-MAIL", "EMAIL", "E-MAIL ADDRESS"}, "minh@example.com"},
      {fld::G_THANKS_S, {"SHOWER THANK-YOU SENT", "SHOWER THANKS"}, "2027-07-02"},
      {fld::G_THANKS_W, {"WEDDING THANK-YOU SENT", "WEDDING THANKS"}, "2027-07-20"},
      {fld::P_LNAME, {"GUEST LAST NAME", "HOUSEHOLD LAST NAME"}, "Nguyễn"},
      {fld::P_FNAME, {"GUEST FORMAL NAME", "HOUSEHOLD FORMAL NAME"}, "Mr. and Mrs. Minh"},
      {fld::P_NAME, {"NAME ON THE PLACE CARD", "NAME", "PERSON"}, "Lan Nguyễn"},
      {fld::P_MEAL, {"MEAL"}, "FISH"},
      {fld::P_DIET, {"DIET", "DIETARY NEEDS"}, "no nuts"},
      {fld::P_CHILD, {"CHILD"}, "N"},
      {fld::C_ITEM, {"ITEM", "ITEMS"}, "Cake"},
      {fld::C_COST, {"COST", "AMOUNT", "PRICE"}, "1250.00"},
      {fld::C_BNAME, {"SUPPLIER", "VENDOR", "BUSINESS"}, "Sweet Things"},
      {fld::C_BCONTACT, {"CONTACT", "SALES PERSON"}, "Ann Lee"},
      {fld::C_DATE, {"DATE"}, "2027-06-12"},
      {fld::C_BSTREET, {"ADDRESS"}, "3 Main Street"},
      {fld::C_BCITY, {}, "Boston"},
      {fld::C_BSTATE, {}, "MA"},
      {fld::C_BZIP, {"ZIP"}, "02110"},
      {fld::C_BPHONE, {"PHONE"}, "(617)555-4321"},
      {fld::C_MEMO, {"NOTES", "MEMO"}, "three tiers"},
      {fld::C_BUDGET, {"BUDGET"}, "1500.00"},
      {fld::C_PAID, {"PAID", "PAID SO FAR", "DEPOSIT"}, "500.00"},
      {fld::C_DUE, {"DUE", "DUE DATE", "NEXT PAYMENT"}, "2027-05-01"},
      {fld::D_DATE, {"DATE"}, "6/1/2027"},
      {fld::D_MEMO, {"MEMO", "NOTES", "EVENT"}, "Book the hall"},
  };
  return all;
}

// A form label as a header: without the arrow some labels end in.
std::string label_header(std::string label) {
  while (!label.empty() && (label.back() == '>' || label.back() == '-' || label.back() == ' ')) label.pop_back();
  // "CITY ->" comes out as "CITY"; a label made of nothing but these characters comes out empty.
  return label;
}

// The affiliation is answered by name before the type is looked at, because its type alone would
// not tell the user which values are taken.
std::string holds_text(const wp::db::FieldDef& f, const std::string& picture) {
  if (f.name == fld::G_AFFIL) return "B for the bride's side or G for the groom's (Bride and Groom are taken)";
  switch (f.type) {
    case 'D': return "a date: YYYY-MM-DD, mm/dd/yyyy or mm/dd/yy (20yy)";
    case 'L': return "Y or N (also T/F, yes/no, true/false, 1/0)";
    case 'M': return "text of any length, line breaks kept";
    case 'N': {
      // The field's width counts the decimal point as well as the decimals, so a width of 9 with 2
      // decimals leaves 9 - 3 = 6 digits before the point. Without decimals there is no point and
      // the full width counts.
      std::string t = "a number, up to " + std::to_string(f.width - (f.decimals ? f.decimals + 1 : 0)) +
                      " digits";
      if (f.decimals) t += " and " + std::to_string(f.decimals) + " decimals";
      if (!picture.empty()) t += ", no sign (the form's mask " + picture + ")";
      return t;
    }
    default:
      if (picture == "(999)999-9999") return "a ten-digit North American phone number, stored (617)555-1234";
      return "text, up to " + std::to_string(f.width) + " characters";
  }
}

// Letters to change, add, drop or swap to make one text the other.
size_t distance(const std::string& a, const std::string& b) {
  // d[i][j] is the cost of turning the first i characters of a into the first j of b, so the
  // answer stands in the last corner.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  // Against an empty text, each character costs one step.
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours in swapped order cost one step instead of two: for "ZPI" and "ZIP", d[3][3]
      // becomes d[1][1] + 1 = 1. The bounds keep i - 2 and j - 2 from going below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// A header as compared for nearness: whole, and each of its words.
std::vector<std::string> near_keys(const std::string& header) {
  // The whole header must stay first, since nearest_header takes the front entry as the whole.
  std::vector<std::string> out = {header_key(header)};
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(' ', start);
    if (end == std::string::npos) end = header.size();
    std::string w = header_key(header.substr(start, end - start));
    // Short words would lie close to almost anything. "NO. OF PERSONS ATTENDING" gives its whole
    // key, PERSONS and ATTENDING, while NO and OF are dropped, as are the empty pieces between
    // double blanks.
    if (w.size() >= 3) out.push_back(w);
    start = end + 1;
  }
  return out;
}

}  // namespace

const app::RecordFlow& flow_of(app::TableId id) {
  // Without a default label a compiler can warn about an enumerator that has no case; the return
  // after the switch serves values outside the list.
  switch (id) {
    case app::GUESTS: return app::guest_flow();
    case app::WPARTY: return app::wparty_flow();
    case app::COSTS: return app::costs_flow();
    case app::DATES: return app::date_flow();
    case app::CUSTOM: return app::custom_flow();
    case app::RTABLES: return app::rtables_flow();
    case app::PERSONS: return app::person_flow();
  }
  return app::custom_flow();
}

// Keeps only ASCII letters and digits, so "E-Mail" and "EMAIL" both give EMAIL, and a header with
// none of these gives an empty key. The caller's string is reused to save allocations; it is
// cleared first, so header must not point into it.
void header_key(std::string_view header, std::string& out) {
  out.clear();
  for (char c : header) {
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
}

std::string header_key(std::string_view header) {
  std::string out;
  header_key(header, out);
  return out;
}

// The result has one entry for each field, in the order of `fields`. Within an entry the headers
// run from the form's label through the extra words to the field name, and that order matters
// because header_line prints the front one.
std::vector<ColumnWords> column_words(app::TableId id, const std::vector<wp::db::FieldDef>& fields) {
  const auto& form = flow_of(id).add_form.fields;
  // Labels the form shows once name their field.
  std::map<std::string, int> label_count;
  for (const auto& ff : form)
    if (!ff.label.empty()) ++label_count[header_key(ff.label)];
  std::vector<ColumnWords> out;
  for (const auto& f : fields) {
    ColumnWords c;
    c.field = f.name;
    for (const auto& ff : form) {
      if (ff.field != f.name) continue;
      c.picture = ff.picture;
      // A label shown twice, such as GIFT DESCRIPTION, has a count of 2 and is given to neither
      // field; the extra words tell them apart.
      if (!ff.label.empty() && label_count[header_key(ff.label)] == 1) c.headers.push_back(label_header(ff.label));
    }
    // The fields of the costs' PAYMENTS window, held to its masks.
    if (id == app::COSTS)
      if (auto it = app::payment_pictures().find(f.name); it != app::payment_pictures().end()) c.picture = it->second;
    for (const auto& e : extras()) {
      if (f.name != e.field) continue;
      for (const char* w : e.words) c.headers.emplace_back(w);
      c.example = e.example;
    }
    c.headers.push_back(f.name);
    // Has to follow the lookups above, because the description depends on the final picture.
    c.holds = holds_text(f, c.picture);
    out.push_back(std::move(c));
  }
  // A word two fields would take (STREET of the business and the table's
  // own) goes to neither but the first that has it as its form's label.
  std::map<std::string, std::vector<size_t>> owners;
  // Each list of owners is in field order. The set counts a field once for a key even if two of
  // its headers reduce to it, so a list longer than one means that different fields claim the
  // word.
  for (size_t i = 0; i < out.size(); ++i) {
    std::set<std::string> keys;
    for (const auto& h : out[i].headers)
      if (keys.insert(header_key(h)).second) owners[header_key(h)].push_back(i);
  }
  for (auto& c : out) {
    std::vector<std::string> kept;
    std::set<std::string> seen;
    for (const auto& h : c.headers) {
      const auto& o = owners[header_key(h)];
      // The earliest field in the list keeps a shared word, whichever source it came from.
      // Comparing addresses works because c refers into out, which does not grow during this loop.
      if (o.size() > 1 && &out[o.front()] != &c) continue;
      // Of two spellings with one key, such as E-MAIL and EMAIL, the earlier is kept.
      if (seen.insert(header_key(h)).second) kept.push_back(h);
    }
    c.headers = std::move(kept);
  }
  return out;
}

// Returns a position in words, which for column_words' result is also the position in its
// `fields`, or -1. A blank or punctuation-only header is refused at once, so it cannot match
// anything by its empty key.
int field_of_header(const std::vector<ColumnWords>& words, std::string_view header) {
  const std::string key = header_key(header);
  if (key.empty()) return -1;
  for (size_t i = 0; i < words.size(); ++i)
    for (const auto& h : words[i].headers)
      if (header_key(h) == key) return static_cast<int>(i);
  return -1;
}

// There is no limit on the distance, so even a very different header gets a suggestion; the result
// is empty only when there are no headers to choose from.
std::string nearest_header(const std::vector<ColumnWords>& words, std::string_view header) {
  const std::string key = header_key(header);
  std::string best;
  size_t best_d = std::string::npos;
  for (const auto& c : words)
    for (const auto& h : c.headers)
      for (const auto& k : near_keys(h)) {
        // A whole header before one of its words, at the same distance.
        size_t d = 2 * distance(key, k) + (k == near_keys(h).front() ? 0 : 1);
        // Strictly less, so among equals the earliest header stays.
        if (d < best_d) {
          best_d = d;
          best = h;
        }
      }
  return best;
}

std::string header_line(const std::vector<ColumnWords>& words) {
  std::string out;
  for (const auto& c : words) {
    if (!out.empty()) out += ',';
    // Needs at least one header in each entry.
    const std::string& h = c.headers.front();
    // A comma inside a header would otherwise split it into two columns.
    out += h.find_first_of(",\"") == std::string::npos ? h : "\"" + h + "\"";
  }
  return out;
}

std::string columns_listing(const char* table, const std::vector<ColumnWords>& words) {
  std::string out = std::string("The columns of the ") + table +
                    " table, each taken under any of its headers (ignoring case, blanks and punctuation):\n";
  for (const auto& c : words) {
    out += "\n" + c.field + "\n  headers: ";
    for (size_t i = 0; i < c.headers.size(); ++i) out += (i ? ", " : "") + c.headers[i];
    out += "\n  holds:   " + c.holds + "\n";
    // Only fields listed in extras have an example.
    if (!c.example.empty()) out += "  example: " + c.example + "\n";
  }
  out += "\nA header line to start from:\n" + header_line(words) + "\n";
  return out;
}

}  // namespace cli
