#include "data/tables.h"

#include <algorithm>

#include "data/fields.h"
#include "platform/text.h"

namespace app {
namespace {

using wp::db::FieldDef;

// Character widths.  Bounds: each must fit the room its entry form leaves;
// a guest's formal name is at most 44 (the seating list line) and the list
// headings line up with 40; a cost's item and business name together at
// most 51 (the cost list line); every wedding-party field that is copied
// into the guest list is no wider than the guest field.
constexpr int kLastName = 30;
constexpr int kFormalName = 40;
constexpr int kInformalName = 40;
constexpr int kStreet = 35;
constexpr int kCity = 20;
constexpr int kState = 8;
constexpr int kZip = 10;   // character, so leading zeros and ZIP+4 stay as typed
constexpr int kPhone = 13; // "(999)999-9999"
constexpr int kGiftDesc = 23;
constexpr int kPersons = 3;
constexpr int kTableId = 10;
constexpr int kFunction = 25;
constexpr int kItem = 25;
constexpr int kBusiness = 26;
constexpr int kContact = 30;
constexpr int kBStreet = 30;
constexpr int kBCity = 20;
constexpr int kBState = 8;
constexpr int kEmail = 50;
constexpr int kPlaceCard = 30;  // a person's name as on the place card
constexpr int kMeal = 15;
constexpr int kDiet = 40;
constexpr int kSeats = 3;
constexpr int kTableNote = 30;
// Money as the cost is written: dollars and cents.
constexpr int kMoney = 9;
constexpr int kCents = 2;
constexpr int kDate = 8;

// The names, address and phones that a wedding-party member and the
// member's guest copy share, in form order.
std::vector<FieldDef> person_fields() {
  return {
      FieldDef{fld::G_LNAME, 'C', kLastName, 0},
      FieldDef{fld::G_FNAME, 'C', kFormalName, 0},
      FieldDef{fld::G_INAME, 'C', kInformalName, 0},
      FieldDef{fld::G_STREET, 'C', kStreet, 0},
      FieldDef{fld::G_CITY, 'C', kCity, 0},
      FieldDef{fld::G_STATE, 'C', kState, 0},
      FieldDef{fld::G_ZIP, 'C', kZip, 0},
      FieldDef{fld::G_PHONE, 'C', kPhone, 0},
      FieldDef{fld::GA_PHONE, 'C', kPhone, 0},
  };
}

std::vector<FieldDef> with_person(std::vector<FieldDef> rest) {
  std::vector<FieldDef> all = person_fields();
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

std::vector<TableDef> make_tables() {
  std::vector<TableDef> t;
  t.push_back(
      TableDef{1,
               "GUESTS",
               "guests.dbf",
               "",
               with_person({
                   FieldDef{fld::G_AFFIL, 'C', 1, 0},
                   FieldDef{fld::G_ACCEPT, 'L', 1, 0},
                   FieldDef{fld::G_NUMBER, 'N', kPersons, 0},
                   FieldDef{fld::G_S_GIFT, 'L', 1, 0},
                   FieldDef{fld::G_S_GDESC, 'C', kGiftDesc, 0},
                   FieldDef{fld::G_W_GIFT, 'L', 1, 0},
                   FieldDef{fld::G_W_GDESC, 'C', kGiftDesc, 0},
                   FieldDef{fld::G_TBLID, 'C', kTableId, 0},
                   FieldDef{fld::G_DECLINED, 'L', 1, 0},
                   FieldDef{fld::G_EMAIL, 'C', kEmail, 0},
                   FieldDef{fld::G_THANKS_S, 'D', 8, 0},
                   FieldDef{fld::G_THANKS_W, 'D', 8, 0},
               }),
               {{"guests", "UPPER(g_lname + g_fname)"}, {"tables", "UPPER(g_tblid + g_lname + g_fname)"}},
               2,
               4});
  t.push_back(TableDef{2,
                       "WPARTY",
                       "wparty.dbf",
                       "wparty.dbt",
                       with_person({
                           FieldDef{fld::G_FUNC, 'C', kFunction, 0},
                           FieldDef{fld::G_MEMO, 'M', 10, 0},
                       }),
                       {{"wparty", "UPPER(g_lname + g_fname)"}},
                       1});
  t.push_back(TableDef{3,
                       "COSTS",
                       "costs.dbf",
                       "costs.dbt",
                       {
                           FieldDef{fld::C_ITEM, 'C', kItem, 0},
                           FieldDef{fld::C_COST, 'N', 9, 2},
                           FieldDef{fld::C_BNAME, 'C', kBusiness, 0},
                           FieldDef{fld::C_BCONTACT, 'C', kContact, 0},
                           FieldDef{fld::C_DATE, 'D', 8, 0},
                           FieldDef{fld::C_BSTREET, 'C', kBStreet, 0},
                           FieldDef{fld::C_BCITY, 'C', kBCity, 0},
                           FieldDef{fld::C_BSTATE, 'C', kBState, 0},
                           FieldDef{fld::C_BZIP, 'C', kZip, 0},
                           FieldDef{fld::C_BPHONE, 'C', kPhone, 0},
                           FieldDef{fld::C_MEMO, 'M', 10, 0},
                           // The payments, set in their window over the cost forms.
                           FieldDef{fld::C_BUDGET, 'N', kMoney, kCents},
                           FieldDef{fld::C_PAID, 'N', kMoney, kCents},
                           FieldDef{fld::C_DUE, 'D', kDate, 0},
                       },
                       // dcosts is rebuilt with the others but not kept attached: the costs
                       // report builds it again before it uses it.
                       {{"costs", "UPPER(c_item)"}, {"dcosts", "c_date"}},
                       1,
                       /*appended=*/3});
  t.push_back(TableDef{4,
                       "DATES",
                       "dates.dbf",
                       "dates.dbt",
                       {
                           FieldDef{fld::D_DATE, 'D', 8, 0},
                           FieldDef{fld::D_MEMO, 'M', 10, 0},
                       },
                       {{"dates", "d_date"}},
                       1});
  // The custom mailing list: the names and address of a guest record, and
  // notes.
  std::vector<FieldDef> custom;
  for (const FieldDef& f : person_fields())
    if (f.name != fld::G_PHONE && f.name != fld::GA_PHONE) custom.push_back(f);
  custom.push_back(FieldDef{fld::G_MEMO, 'M', 10, 0});
  t.push_back(TableDef{5, "CUSTOM", "custom.dbf", "custom.dbt", custom, {{"custom", "UPPER(g_lname + g_fname)"}}, 1});
  // The persons of the guests' households, each filed under its guest's
  // last and formal name.
  t.push_back(TableDef{6,
                       "PERSONS",
                       "persons.dbf",
                       "",
                       {
                           FieldDef{fld::P_LNAME, 'C', kLastName, 0},
                           FieldDef{fld::P_FNAME, 'C', kFormalName, 0},
                           FieldDef{fld::P_NAME, 'C', kPlaceCard, 0},
                           FieldDef{fld::P_MEAL, 'C', kMeal, 0},
                           FieldDef{fld::P_DIET, 'C', kDiet, 0},
                           FieldDef{fld::P_CHILD, 'L', 1, 0},
                       },
                       {{"persons", "UPPER(p_lname + p_fname)"}},
                       1,
                       0,
                       true});
  // The reception tables, by the id their guests carry.
  t.push_back(TableDef{7,
                       "RTABLES",
                       "rtables.dbf",
                       "",
                       {
                           FieldDef{fld::T_ID, 'C', kTableId, 0},
                           FieldDef{fld::T_SEATS, 'N', kSeats, 0},
                           FieldDef{fld::T_NOTE, 'C', kTableNote, 0},
                       },
                       {{"rtables", "UPPER(t_id)"}},
                       1,
                       0,
                       true});
  return t;
}

const char* type_name(char type) {
  switch (type) {
    case 'C': return "character";
    case 'N': return "numeric";
    case 'D': return "date";
    case 'L': return "logical";
    case 'M': return "memo";
  }
  return "of an unknown type";
}

}  // namespace

namespace {

const FieldDef* field_named(const std::vector<FieldDef>& fields, const std::string& name) {
  for (const FieldDef& f : fields)
    if (wp::iequal_ascii(f.name, name)) return &f;
  return nullptr;
}

}  // namespace

std::vector<FieldDef> missing_appended(const TableDef& def, const std::vector<FieldDef>& fields) {
  std::vector<FieldDef> out;
  for (size_t i = def.fields.size() - std::min(def.appended, def.fields.size()); i < def.fields.size(); ++i)
    if (!field_named(fields, def.fields[i].name)) out.push_back(def.fields[i]);
  return out;
}

std::string field_mismatch(const TableDef& def, const std::vector<FieldDef>& fields, Appended appended) {
  const size_t own = def.fields.size() - std::min(def.appended, def.fields.size());
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& want = def.fields[i];
    const FieldDef* have = field_named(fields, want.name);
    if (!have && appended == Appended::MayLack && i >= own) continue;
    if (!have) return def.alias + " has no field " + want.name;
    const std::string of = want.name + " of " + def.alias;
    if (have->type != want.type)
      return of + " is " + type_name(have->type) + ", not " + type_name(want.type);
    // Dates, logicals and memos have one width each, which the file layer
    // has checked.
    if (want.type != 'C' && want.type != 'N') continue;
    if (have->width != want.width)
      return of + " is " + std::to_string(have->width) + " wide, not " + std::to_string(want.width);
    if (have->decimals != want.decimals)
      return of + " has " + std::to_string(have->decimals) + " decimals, not " + std::to_string(want.decimals);
  }
  return "";
}

const std::vector<TableDef>& all_tables() {
  static const std::vector<TableDef> tables = make_tables();
  return tables;
}

const TableDef& table_def(TableId id) { return all_tables()[static_cast<size_t>(id)]; }

bool is_seated(const std::string& tblid) {
  return !wp::text_empty(tblid) && tblid.compare(0, 4, "NONE") != 0;
}

int field_width(TableId id, const std::string& field) {
  for (const auto& f : table_def(id).fields)
    if (f.name == field) return f.width;
  return 0;
}

}  // namespace app
