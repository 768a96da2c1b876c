/*
 * Builds the sixteen report layouts of the program as data: page settings, columns and the
 * dBASE-style expressions that fill them. make_forms assembles the list from a few helpers that
 * hold what several reports share, and shipped_forms builds it on first use and then hands out
 * that one list. report_title is a separate lookup from the same short form names to a readable
 * title. A new form therefore needs an entry in both places, under exactly the same name.
 */
#include "print/report_defs.h"

#include "data/fields.h"

namespace app {
namespace {

// A line break inside a column: the rest goes on the column's next line.
const std::string kNewLine = "+CHR(13)+CHR(10)+";

// With street 12 ELM ST, city SALEM, state OR and zip 97301 this gives "12 ELM ST" over "SALEM, OR
// 97301"; with no city the second line is "OR 97301", without a stray comma. The field names are
// spelled out here, so renaming a field means changing this text too. It must stay below kNewLine,
// which has to be constructed first.
const std::string kAddress = "TRIM(G_STREET)" + kNewLine + "IIF(EMPTY(G_CITY), '', TRIM(G_CITY)+', ')+TRIM(G_STATE)+' '+G_ZIP";
// An alternate phone still holding the blank pattern '(000)000-0000' counts as no number and
// leaves the second line empty.
const std::string kPhones = fld::G_PHONE + kNewLine + "IIF(GA_PHONE='(000)000-0000', '', GA_PHONE)";

// Column widths have to fit the 80 characters set here. The widest form, thanks, uses 26 + 28 + 24
// = 78 before any gap between columns.
Frm page(std::string title, std::vector<FrmColumn> columns, bool double_space) {
  Frm f;
  f.title = std::move(title);
  f.page_width = 80;
  f.lines_per_page = 58;
  f.left_margin = 0;
  f.right_margin = 0;
  f.double_space = double_space;
  f.options = kFrmEjectAfter;
  f.columns = std::move(columns);
  return f;
}

// Names, addresses, phones and the persons each guest brings.
Frm guest_list(std::string title) {
  return page(std::move(title),
              {{26, 0, false, fld::G_FNAME, "NAME"},
               {28, 0, false, kAddress, "ADDRESS"},
               {13, 0, false, kPhones, "PHONE;ALT. PHONE"},
               {7, 0, true, fld::G_NUMBER, "PERSONS"}},
              true);
}

Frm gift_list(std::string title, const std::string& desc) {
  // The THANK YOU column is a constant, so it needs its own quotes inside the expression. The box
  // prints empty on every row, whether or not a note is recorded as sent.
  return page(std::move(title),
              {{26, 0, false, fld::G_FNAME, "NAME"},
               {18, 0, false, kAddress, "ADDRESS"},
               {23, 0, false, desc, "GIFT"},
               {9, 0, false, "'  [   ]'", "THANK YOU;NOTE SENT"}},
              true);
}

// Takes a finished form by value and returns it with the group expression added; forms that skip
// this step keep the default group.
Frm grouped(Frm f, std::string group) {
  f.group = std::move(group);
  return f;
}

// A gift received (its description given) whose thank-you note is not sent.
std::string pending(const char* desc, const char* sent) {
  // The outer parentheses let the result be joined to another condition with .AND. as one unit.
  // TRIM drops the field's padding before the exact comparison: "None" in any case counts as no
  // gift, while "NONESUCH VASE" still counts as one.
  return std::string("(.NOT. EMPTY(") + desc + ") .AND. .NOT. UPPER(TRIM(" + desc + ")) == 'NONE' .AND. EMPTY(" +
         sent + "))";
}

std::vector<ShippedForm> make_forms() {
  std::vector<ShippedForm> v;
  v.push_back({"aguests", guest_list("LIST OF ALL WEDDING GUESTS")});
  // The form carries no row condition: a guest who has not accepted shows NO, and his persons
  // enter the total if the row is supplied.
  v.push_back({"rguests", page("WEDDING GUESTS",
                               {{30, 0, false, fld::G_FNAME, "NAME"},
                                {13, 0, false, fld::G_PHONE, "PHONE"},
                                {4, 0, false, "IIF(G_ACCEPT, 'YES', 'NO')", "RSVP"},
                                {9, 0, true, fld::G_NUMBER, "PERSONS;ATTENDING"}},
                               false)});
  v.push_back({"bguests", guest_list("GUESTS OF THE BRIDE")});
  v.push_back({"gguests", guest_list("GUESTS OF THE GROOM")});
  v.push_back({"wparty", page("THE WEDDING PARTY",
                              {{24, 0, false, fld::G_FNAME, "NAME"},
                               {18, 0, false, fld::G_FUNC, "FUNCTION"},
                               {20, 0, false, kAddress, "ADDRESS"},
                               {13, 0, false, kPhones, "PHONE;ALT. PHONE"}},
                              true)});
  v.push_back({"wcosts", page("WEDDING COSTS",
                              {{25, 0, false, fld::C_ITEM, "ITEM"},
                               {26, 0, false, fld::C_BNAME, "BUSINESS"},
                               {10, 0, false, "DTOC(C_DATE)", "DATE"},
                               {11, 2, true, fld::C_COST, "COST"}},
                              false)});
  v.push_back({"wgifts", gift_list("WEDDING GIFTS RECEIVED", fld::G_W_GDESC)});
  v.push_back({"sgifts", gift_list("SHOWER GIFTS RECEIVED", fld::G_S_GDESC)});
  // The day column is exactly as wide as the longest weekday name, Wednesday, with 9 letters.
  v.push_back({"dates", page("CALENDAR OF IMPORTANT EVENTS",
                             {{10, 0, false, "DTOC(D_DATE)", "DATE"},
                              {9, 0, false, "CDOW(D_DATE)", "DAY"},
                              {58, 0, false, fld::D_MEMO, "EVENT"}},
                             true)});
  v.push_back({"tables", page("RECEPTION SEATING ASSIGNMENTS",
                              {{24, 0, false, fld::G_LNAME, "LAST NAME"},
                               {32, 0, false, fld::G_FNAME, "NAME"},
                               {10, 0, false, fld::G_TBLID, "TABLE"},
                               {7, 0, true, fld::G_NUMBER, "PERSONS"}},
                              false)});
  // Built from the guests and their persons by the program: the fields
  // the rows carry are named in the expressions.
  v.push_back({"meals", grouped(page("MEALS FOR THE CATERER;ACCEPTED HOUSEHOLDS",
                                     {{15, 0, false, "MEAL", "MEAL"},
                                      {8, 0, false, "ADULTS", "ADULTS"},
                                      {8, 0, false, "CHILDREN", "CHILDREN"},
                                      {8, 0, false, "PERSONS", "PERSONS"}},
                                     false),
                                "SECTION")});
  v.push_back({"diets", page("DIETS FOR THE KITCHEN",
                             {{10, 0, false, fld::G_TBLID, "TABLE"},
                              {22, 0, false, fld::G_FNAME, "HOUSEHOLD"},
                              {20, 0, false, fld::P_NAME, "NAME"},
                              {24, 0, false, fld::P_DIET, "DIET"}},
                             false)});
  v.push_back({"replies", grouped(page("REPLIES STILL OPEN;THEN THE DECLINED",
                                       {{26, 0, false, fld::G_FNAME, "NAME"},
                                        {13, 0, false, kPhones, "PHONE;ALT. PHONE"},
                                        {28, 0, false, fld::G_EMAIL, "E-MAIL"},
                                        {8, 0, false, "PERSONS", "PERSONS"}},
                                       false),
                                  "SECTION")});
  // Each condition is used twice in the GIFT expression below, for its own text and for the line
  // break. The break appears only when both notes are owed, so a single gift leaves no blank line.
  const std::string shower = pending(fld::G_S_GDESC, fld::G_THANKS_S);
  const std::string wedding = pending(fld::G_W_GDESC, fld::G_THANKS_W);
  v.push_back({"thanks", page("THANK-YOU NOTES STILL OWED",
                              {{26, 0, false, fld::G_FNAME, "NAME"},
                               {28, 0, false, kAddress, "ADDRESS"},
                               {24, 0, false,
                                "IIF(" + shower + ", 'SHOWER: ' + TRIM(G_S_GDESC), '')" +
                                    "+IIF(" + shower + " .AND. " + wedding + ", CHR(13)+CHR(10), '')+" + "IIF(" +
                                    wedding + ", 'WEDDING: ' + TRIM(G_W_GDESC), '')",
                                "GIFT"}},
                              true)});
  // OVER needs a budget above 0: budget 500 and cost 650 is marked, cost 500 is not, and neither
  // is any cost without a budget. BALANCE goes negative when more was paid than the cost.
  v.push_back({"budget", page("WEDDING BUDGET",
                              {{25, 0, false, fld::C_ITEM, "ITEM"},
                               {11, 2, true, fld::C_BUDGET, "BUDGET"},
                               {11, 2, true, fld::C_COST, "COST"},
                               {11, 2, true, fld::C_PAID, "PAID"},
                               {11, 2, true, "C_COST - C_PAID", "BALANCE"},
                               {4, 0, false, "IIF(C_BUDGET > 0 .AND. C_COST > C_BUDGET, 'OVER', '')", "OVER"}},
                              false)});
  v.push_back({"payments", page("PAYMENTS STILL OWED",
                                {{10, 0, false, "DTOC(C_DUE)", "DUE"},
                                 {17, 0, false, fld::C_ITEM, "ITEM"},
                                 {26, 0, false, std::string(fld::C_BNAME) + kNewLine + fld::C_BCONTACT,
                                  "BUSINESS;CONTACT"},
                                 {13, 0, false, fld::C_BPHONE, "PHONE"},
                                 {10, 2, true, "C_COST - C_PAID", "OWED"}},
                                false)});
  return v;
}

}  // namespace

// The match is exact, including case. An unknown name is no error: "xyz" gives "Wedding report
// xyz".
std::string report_title(const std::string& form) {
  static const std::pair<const char*, const char*> kTitles[] = {
      {"aguests", "List of all wedding guests"},
      {"rguests", "Guests who have sent an RSVP"},
      {"bguests", "Guests of the bride"},
      {"gguests", "Guests of the groom"},
      {"wparty", "The wedding party"},
      {"wcosts", "Wedding costs"},
      {"wgifts", "Wedding gifts received"},
      {"sgifts", "Shower gifts received"},
      {"dates", "Calendar of important events"},
      {"tables", "Reception seating assignments"},
      {"meals", "Meals for the caterer"},
      {"diets", "Diets for the kitchen"},
      {"replies", "Replies still open"},
      {"thanks", "Thank-you notes still owed"},
      {"budget", "Wedding budget"},
      {"payments", "Payments still owed"},
  };
  for (const auto& [name, title] : kTitles)
    if (form == name) return title;
  return "Wedding report " + form;
}

const std::vector<ShippedForm>& shipped_forms() {
  // Built once, so the returned reference stays valid until the program ends. The first call must
  // come after this file's string constants are constructed, not from another file's static
  // initialiser.
  static const std::vector<ShippedForm> forms = make_forms();
  return forms;
}

}  // namespace app
