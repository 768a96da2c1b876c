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
// Added after the guest list's own: the reply declined (with G_ACCEPT and
// G_DECLINED both false the reply is still open), the e-mail address, and
// the days the thank-you notes for the shower and the wedding gift went out.
inline constexpr const char G_DECLINED[] = "G_DECLINED";
inline constexpr const char G_EMAIL[] = "G_EMAIL";
inline constexpr const char G_THANKS_S[] = "G_THANKS_S";
inline constexpr const char G_THANKS_W[] = "G_THANKS_W";

// The persons of a household: the household's guest by its last and formal
// name, the name on the place card, the meal, the diet, a child or not.
inline constexpr const char P_LNAME[] = "P_LNAME";
inline constexpr const char P_FNAME[] = "P_FNAME";
inline constexpr const char P_NAME[] = "P_NAME";
inline constexpr const char P_MEAL[] = "P_MEAL";
inline constexpr const char P_DIET[] = "P_DIET";
inline constexpr const char P_CHILD[] = "P_CHILD";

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

// The reception tables: the id guests carry in G_TBLID, the seats, a note.
inline constexpr const char T_ID[] = "T_ID";
inline constexpr const char T_SEATS[] = "T_SEATS";
inline constexpr const char T_NOTE[] = "T_NOTE";

}  // namespace app::fld
