// The names of the tables' fields, each spelled once, here beside the
// table definitions (tables.cpp): the definitions and every screen, report,
// command and test name a field through these.  dBASE expressions (index
// keys, filters, report and label forms) name fields inside their own text.
#pragma once

namespace app::fld {

// The names, address and phones of a person: the guest list, the wedding
// party and the custom mailing list (which has no phones).
inline constexpr const char G_LNAME[] = "G_LNAME";
inline constexpr const char G_FNAME[] = "G_FNAME";
inline constexpr const char G_INAME[] = "G_INAME";
inline constexpr const char G_STREET[] = "G_STREET";
inline constexpr const char G_CITY[] = "G_CITY";
inline constexpr const char G_STATE[] = "G_STATE";
inline constexpr const char G_ZIP[] = "G_ZIP";
inline constexpr const char G_PHONE[] = "G_PHONE";
inline constexpr const char GA_PHONE[] = "GA_PHONE";

// The guest list's own.
inline constexpr const char G_AFFIL[] = "G_AFFIL";
inline constexpr const char G_ACCEPT[] = "G_ACCEPT";
inline constexpr const char G_NUMBER[] = "G_NUMBER";
inline constexpr const char G_S_GIFT[] = "G_S_GIFT";
inline constexpr const char G_S_GDESC[] = "G_S_GDESC";
inline constexpr const char G_W_GIFT[] = "G_W_GIFT";
inline constexpr const char G_W_GDESC[] = "G_W_GDESC";
inline constexpr const char G_TBLID[] = "G_TBLID";

// The wedding party's own; the memo of the party and of the custom list.
inline constexpr const char G_FUNC[] = "G_FUNC";
inline constexpr const char G_MEMO[] = "G_MEMO";

// The costs.
inline constexpr const char C_ITEM[] = "C_ITEM";
inline constexpr const char C_COST[] = "C_COST";
inline constexpr const char C_BNAME[] = "C_BNAME";
inline constexpr const char C_BCONTACT[] = "C_BCONTACT";
inline constexpr const char C_DATE[] = "C_DATE";
inline constexpr const char C_BSTREET[] = "C_BSTREET";
inline constexpr const char C_BCITY[] = "C_BCITY";
inline constexpr const char C_BSTATE[] = "C_BSTATE";
inline constexpr const char C_BZIP[] = "C_BZIP";
inline constexpr const char C_BPHONE[] = "C_BPHONE";
inline constexpr const char C_MEMO[] = "C_MEMO";
// Appended after the costs' own: the item's budget, what is paid of it so
// far, and when the next payment is due.
inline constexpr const char C_BUDGET[] = "C_BUDGET";
inline constexpr const char C_PAID[] = "C_PAID";
inline constexpr const char C_DUE[] = "C_DUE";

// The important dates.
inline constexpr const char D_DATE[] = "D_DATE";
inline constexpr const char D_MEMO[] = "D_MEMO";

}  // namespace app::fld
