// The wedding-party flows (add with memo window and guest copy, edit with
// F10 memo and the copy kept in step, selection list, deletion list,
// listing) driven with scripted keys on the headless backend.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "app_fixture.h"
#include "data/fields.h"
#include "data/openers.h"
#include "wparty/wparty.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;
using Row = std::map<std::string, std::string>;

// Fields that guests() compares. The 17 names here must be the same 17 keys that the expected Row
// in the first AddMember test holds, because comparing two maps compares their keys too. A guest
// field that is not listed is not checked by the whole-row comparisons.
const char* const kGuestFields[] = {
    fld::G_LNAME,  fld::G_FNAME,   fld::G_INAME,  fld::G_STREET,  fld::G_CITY,   fld::G_STATE,
    fld::G_ZIP,    fld::G_PHONE,   fld::GA_PHONE, fld::G_AFFIL,   fld::G_ACCEPT, fld::G_NUMBER,
    fld::G_S_GIFT, fld::G_S_GDESC, fld::G_W_GIFT, fld::G_W_GDESC, fld::G_TBLID};
// The party table shares the name, address and phone fields with the guest table, but has G_FUNC
// and G_MEMO in place of the gift, seating and count fields.
const char* const kMemberFields[] = {fld::G_LNAME,  fld::G_FNAME, fld::G_INAME, fld::G_STREET,
                                     fld::G_CITY,   fld::G_STATE, fld::G_ZIP,   fld::G_PHONE,
                                     fld::GA_PHONE, fld::G_FUNC,  fld::G_MEMO};

// Every record of a table as it is on disk (trimmed texts, numbers and
// logicals as text); records marked deleted fail the test.
template <size_t N>
std::vector<Row> on_disk(AppFixture& f, const std::string& file, const char* const (&fields)[N]) {
  // The app's tables are closed first, so the rows come from a newly opened table and not from one
  // the flow still holds. A table reference taken from db().table() before this call should not be
  // used after it.
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file(file), false);
  std::vector<Row> out;
  // No index is attached, so the rows come in record order, that is, in the order they were added.
  // Tests that use g[0] or compare name lists depend on this.
  for (t->go_top(); !t->eof(); t->skip(1)) {
    // EXPECT does not stop the loop, so a record marked deleted fails here and still adds its row
    // to the result.
    EXPECT_FALSE(t->deleted()) << "a record marked deleted was left in " << file;
    Row r;
    for (const char* name : fields) {
      wp::Value v = t->get(name);
      // Trimming removes the field padding, so a blank field reads as "" and compares equal to an
      // empty literal. Logicals become "T" or "F", and a number is written without decimals, so a
      // guest count of 1 reads as "1".
      r[name] = v.is_char() ? wp::trim_right(v.str) : v.is_logical() ? (v.log ? "T" : "F") : wp::str_num(v.num, 1, 0);
    }
    out.push_back(r);
  }
  return out;
}
std::vector<Row> guests(AppFixture& f) { return on_disk(f, "guests.dbf", kGuestFields); }
std::vector<Row> members(AppFixture& f) { return on_disk(f, "wparty.dbf", kMemberFields); }

// Joins last name and formal name as "Smith/Mr Smith" and keeps the row order, so one comparison
// checks who is present, how many there are and in which record order.
std::vector<std::string> names(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.at(fld::G_LNAME) + "/" + r.at(fld::G_FNAME));
  return out;
}

// Binary mode keeps line-end translation from altering the bytes. A file that cannot be opened
// gives an empty string, so two unreadable files would compare equal.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Append a member directly to the party table.
void add_member(AppFixture& f, const std::string& lname, const std::string& fname, const std::string& city = "",
                const std::string& memo = "", const std::string& func = "USHER") {
  std::vector<std::pair<const char*, wp::Value>> values = {{fld::G_LNAME, wp::Value::C(lname)},
                                                           {fld::G_FNAME, wp::Value::C(fname)},
                                                           {fld::G_CITY, wp::Value::C(city)},
                                                           {fld::G_FUNC, wp::Value::C(func)},
                                                           {fld::G_PHONE, wp::Value::C("(000)000-0000")},
                                                           {fld::GA_PHONE, wp::Value::C("(000)000-0000")}};
  // An empty memo is not put at all, so the field stays as the append left it.
  if (!memo.empty()) values.push_back({fld::G_MEMO, wp::Value::C(memo)});
  f.add_record(app::WPARTY, values);
}

// A member together with the guest copy the add flow would have made.
void add_member_with_copy(AppFixture& f, const std::string& lname, const std::string& fname,
                          const std::string& city = "") {
  // The member goes in first and the guest second. The city is then put straight into table 1,
  // which relies on add_guest leaving that table on the guest just added.
  add_member(f, lname, fname, city);
  f.add_guest(lname, fname, " ", 1);
  auto& g = *f.app().db().table(1);
  g.put(fld::G_CITY, wp::Value::C(city));
  g.flush();
}

// Called once the records are prepared, so that the flow under test starts with no table open and
// file_bytes reads a file that nobody is still writing.
void close_tables(AppFixture& f) { f.app().db().close_all(); }

// Checks the heading as well as the two name inputs, since an empty edit form would otherwise look
// the same. The inputs are 30 columns wide on row 6 and 40 columns wide on row 7.
bool add_form_is_blank(AppFixture& f) {
  return f.row(3, 27, 25) == " ADD TO THE WEDDING PARTY" && f.row(6, 28, 30) == std::string(30, ' ') &&
         f.row(7, 28, 40) == std::string(40, ' ');
}
bool memo_window_shown(AppFixture& f) { return f.row(1, 2, 19) == "MEMO EDITING WINDOW"; }

TEST(AddMember, MemoOnThreeLinesIsStoredAsOneLineAndTheGuestCopyIsMade) {
  AppFixture f;
  // Each Enter leaves one field. The ten phone digits are typed bare and the form's mask turns
  // them into (217)555-1234; the lone Enter after them passes GA_PHONE, which keeps its preset
  // (000)000-0000.
  f.be.keys("Smith\rMr John Smith\rJohn\r12 Elm St\rSpringfield\rIL\r62704\r2175551234\r\rBest man");
  f.be.key(key::CtrlW);
  // The script is queued in full before WPARTY_CHE is called. A then block runs when the queue
  // reaches it, inside that call, so it sees the screen of that moment. The blocks capture by
  // reference, so the locals they use must live until the call returns.
  f.be.then([&] {
    EXPECT_TRUE(memo_window_shown(f)) << f.be.dump();
    EXPECT_EQ(f.row(13, 16, 48), "FINISH ADDING A MEMO TO THIS RECORD-------Ctrl W");
    EXPECT_EQ(f.row(14, 16, 48), "ABORT ADDING A MEMO TO THIS RECORD-----------Esc");
    EXPECT_EQ(f.row(12, 16, 19), "CURSOR MOVEMENT--> ");
    EXPECT_EQ(f.shown().at(1, 2).attr, 0x1B);
  });
  f.be.keys("Rents the suit\rPicks up the rings\rGives the toast").key(key::CtrlW);
  // Saving the memo brings up an empty form for the next member, and Esc on that empty form is
  // what ends the flow.
  f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");

  auto m = members(f);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][fld::G_MEMO], "Rents the suit Picks up the rings Gives the toast");
  EXPECT_EQ(m[0][fld::G_FUNC], "Best man");
  auto g = guests(f);
  ASSERT_EQ(g.size(), 1u);
  // The copy takes the name, address and phone fields from the member. The fields that exist for
  // guests alone get starting values: count 1, no gifts, and "NONE" for the descriptions and the
  // table.
  const Row want = {{fld::G_LNAME, "Smith"},
                    {fld::G_FNAME, "Mr John Smith"},
                    {fld::G_INAME, "John"},
                    {fld::G_STREET, "12 Elm St"},
                    {fld::G_CITY, "Springfield"},
                    {fld::G_STATE, "IL"},
                    {fld::G_ZIP, "62704"},
                    {fld::G_PHONE, "(217)555-1234"},
                    {fld::GA_PHONE, "(000)000-0000"},
                    {fld::G_AFFIL, ""},
                    {fld::G_ACCEPT, "F"},
                    {fld::G_NUMBER, "1"},
                    {fld::G_S_GIFT, "F"},
                    {fld::G_S_GDESC, "NONE"},
                    {fld::G_W_GIFT, "F"},
                    {fld::G_W_GDESC, "NONE"},
                    {fld::G_TBLID, "NONE"}};
  EXPECT_EQ(g[0], want);
}

TEST(AddMember, AWrappedMemoLineKeepsOneBlankAtTheWrapPoint) {
  AppFixture f;
  // Nine repeats of 18 characters make 162, and trimming the last blank leaves 161. No Enter is
  // typed inside the text, so any line break in the window comes from wrapping and must not add or
  // swallow a blank when the memo is stored.
  std::string text;
  while (text.size() < 150) text += "lorem ipsum dolor ";
  text = wp::trim_right(text);
  f.be.keys("Smith\rMr Smith\r").key(key::CtrlW);
  f.be.keys(text).key(key::CtrlW);
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");
  EXPECT_EQ(members(f).at(0)[fld::G_MEMO], text);
}

TEST(AddMember, EscAfterBothNamesOpensTheMemoWindowAndEscThereStillMakesTheCopy) {
  AppFixture f;
  // Esc is sent three times with three effects: on a form with both names it goes on to the memo
  // window, in that window it drops the typed text, and on the blank form it ends the flow.
  f.be.keys("Smith\rMr Smith\r").key(key::Esc);
  f.be.then([&] { EXPECT_TRUE(memo_window_shown(f)) << f.be.dump(); });
  f.be.keys("not kept").key(key::Esc);
  f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");
  EXPECT_EQ(members(f).at(0)[fld::G_MEMO], "");
  EXPECT_EQ(names(guests(f)), std::vector<std::string>{"Smith/Mr Smith"});
}

TEST(AddMember, EscOnABlankFormLeavesBothTablesUnchanged) {
  AppFixture f;
  f.add_guest("JONES", "MS JONES");
  // The tables must be closed before the bytes are read, or the saved copy might miss data not yet
  // written to disk.
  close_tables(f);
  const std::string guests_before = file_bytes(f.dir.file("guests.dbf"));
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");
  // An empty script shows that the single Esc was taken by the flow and that nothing else was
  // waited for.
  EXPECT_TRUE(f.be.script_empty());
  close_tables(f);
  EXPECT_EQ(file_bytes(f.dir.file("guests.dbf")), guests_before);
  // A count of 0 means that not even a blank record was left behind by opening the form.
  EXPECT_EQ(wp::db::Table::open(f.dir.file("wparty.dbf"), false)->reccount(), 0u);
}

TEST(AddMember, LeavingWithoutAFormalNameShowsTheMessage) {
  // The same outcome is wanted for each key that leaves the form, so each one gets its own fixture
  // and starts with empty tables.
  for (int end_key : {key::CtrlW, key::PgDn, key::PgUp, key::F10}) {
    AppFixture f;
    f.be.keys("Smith\r").key(end_key);
    f.be.then([&] {
      EXPECT_EQ(f.row(12, 16, 49), "YOU MUST ENTER AT LEAST A LAST NAME, AND A FORMAL") << end_key;
      EXPECT_EQ(f.row(13, 16, 46), "NAME TO ADD A RECORD. PRESS ENTER TO CONTINUE.");
      EXPECT_EQ(f.shown().at(11, 14).ch, 0xC9);
    });
    f.be.key(key::Enter);
    f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
    f.be.key(key::Esc);
    app::WPARTY_CHE(f.app(), "A");
    // The last name was already typed, yet nothing may remain. Since on_disk also fails on records
    // marked deleted, the unfinished record must be gone from the file and not just flagged.
    EXPECT_TRUE(members(f).empty()) << end_key;
    EXPECT_TRUE(guests(f).empty()) << end_key;
  }
}

TEST(AddMember, AGuestNamedExactlyAsTheMemberIsTakenAsItsCopy) {
  AppFixture f;
  // The values "B" and 3 differ from those of a fresh copy, so overwriting this guest would show.
  // Smithson begins with Smith, so a match on the first letters alone would show as well.
  f.add_guest("Smith", "Mr Smith", "B", 3);
  f.add_guest("Smithson", "Mr Smith");
  close_tables(f);
  const auto before = guests(f);
  // Boston is typed for the member while the guest has no city. The guest must stay without one: a
  // guest taken as the copy is not updated by the add flow. The two Ctrl W leave the form and then
  // the memo window.
  f.be.keys("Smith\rMr Smith\r\r\rBoston\r").key(key::CtrlW).key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");
  EXPECT_EQ(guests(f), before) << "no second copy, the existing guest left as it is";
  // Another formal name is another person: a copy of its own.
  f.be.keys("Smith\rMrs Smith\r").key(key::CtrlW).key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");
  EXPECT_EQ(names(guests(f)), (std::vector<std::string>{"Smith/Mr Smith", "Smithson/Mr Smith", "Smith/Mrs Smith"}));
}

TEST(AddMember, F3ListsTheMembersAndTheReadGoesOnInTheSameField) {
  AppFixture f;
  add_member(f, "Adams", "Mr Adams", "", "", "BEST MAN");
  close_tables(f);
  f.be.keys("Clark\r").key(key::F3);
  f.be.then([&] {
    EXPECT_EQ(f.row(2, 0, 72), "GUESTS FORMAL NAME(S)                    PERSONS FUNCTION IN THE WEDDING");
    EXPECT_EQ(wp::trim_right(f.row(4)), wp::pad_right("Mr Adams", 40) + " BEST MAN");
    // The prompt follows directly on the row after Adams, so Clark, who has a last name but no
    // formal name yet, is not listed.
    EXPECT_EQ(wp::trim_right(f.row(5)), "Press Enter to continue");
  });
  f.be.key(key::Enter);
  f.be.keys("Dr Clark\r").key(key::CtrlW);  // the formal-name field again
  f.be.then([&] { EXPECT_TRUE(memo_window_shown(f)) << f.be.dump(); });
  f.be.key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");
  EXPECT_EQ(names(members(f)), (std::vector<std::string>{"Adams/Mr Adams", "Clark/Dr Clark"}));
}

TEST(AddMember, F2DeletesAnotherMemberWithItsCopyAndTheFormKeepsItsRecord) {
  AppFixture f;
  add_member_with_copy(f, "Adams", "Mr Adams");
  add_member_with_copy(f, "Clark", "Dr Clark");
  // Table 2 still stands on Clark, the member added last, so the memo goes into that record.
  f.app().db().table(2)->put(fld::G_MEMO, wp::Value::C("Clark's memo"));
  close_tables(f);
  // Both names typed and left, then F2: the record being added is listed.
  f.be.keys("Brown\rMs Brown\r").key(key::F2);
  f.be.then([&] { EXPECT_NE(f.be.dump().find("THERE ARE 3 MEMBERS IN THE WEDDING PARTY"), std::string::npos); });
  f.be.key(key::Enter);  // Adams
  f.be.then([&] { EXPECT_EQ(f.row(5, 1, 36), "GUEST CHOSEN FOR DELETION-> Mr Adams"); });
  f.be.keys("y");
  f.be.then([&] { EXPECT_NE(f.be.dump().find("THERE ARE 2 MEMBERS IN THE WEDDING PARTY"), std::string::npos); });
  // This Esc closes the deletion list. No further key is sent to the form before the memo window
  // is checked.
  f.be.key(key::Esc);
  // The party table was closed and reopened meanwhile; the memo window is
  // the one of the member being added.
  f.be.then([&] { EXPECT_TRUE(memo_window_shown(f)) << f.be.dump(); });
  f.be.keys("Brown's memo").key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");
  EXPECT_EQ(f.app().g.DELETE_WPA, 1);
  auto m = members(f);
  // Removing Adams, the first record, moves Clark from record 2 to 1 and Brown from 3 to 2. The
  // memo typed afterwards must still reach Brown, which a record number remembered from before the
  // deletion would not ensure.
  EXPECT_EQ(names(m), (std::vector<std::string>{"Clark/Dr Clark", "Brown/Ms Brown"}));
  EXPECT_EQ(m[0][fld::G_MEMO], "Clark's memo");
  EXPECT_EQ(m[1][fld::G_MEMO], "Brown's memo");
  EXPECT_EQ(names(guests(f)), (std::vector<std::string>{"Clark/Dr Clark", "Brown/Ms Brown"}));
}

TEST(AddMember, DeletingTheMemberBeingAddedGivesAFreshFormAndTouchesNoNeighbour) {
  AppFixture f;
  add_member(f, "Adams", "Mr Adams", "", "Adams memo");
  add_member(f, "Clark", "Dr Clark", "", "Clark memo");
  close_tables(f);
  // The formal name is still under the cursor: F2 writes it first.
  f.be.keys("Brown\rMs Brown").key(key::F2);
  f.be.then([&] { EXPECT_NE(f.be.dump().find("THERE ARE 3 MEMBERS IN THE WEDDING PARTY"), std::string::npos); });
  // The list is in name order: Brown was added last but stands between Adams and Clark, so one
  // Down reaches it.
  f.be.key(key::Down).key(key::Enter);  // Brown, the record on the form
  f.be.then([&] { EXPECT_EQ(f.row(5, 1, 36), "GUEST CHOSEN FOR DELETION-> Ms Brown"); });
  f.be.keys("y").key(key::Esc);
  f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << "no memo window:\n" << f.be.dump(); });
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "A");
  auto m = members(f);
  EXPECT_EQ(names(m), (std::vector<std::string>{"Adams/Mr Adams", "Clark/Dr Clark"}));
  // The neighbours' memos are checked because the record under the form has gone; a late write
  // from the form or the memo window would land in one of them.
  EXPECT_EQ(m[0][fld::G_MEMO], "Adams memo");
  EXPECT_EQ(m[1][fld::G_MEMO], "Clark memo");
  EXPECT_TRUE(guests(f).empty()) << "no copy of the deleted member";
}

TEST(EditMember, TheEditFormAsDrawn) {
  AppFixture f;
  add_member(f, "Adams", "Mr Adams");
  close_tables(f);
  // No key comes before this check: with a single member the edit flow shows the form at once,
  // without the selection list.
  f.be.then([&] {
    const auto& s = f.shown();
    EXPECT_EQ(f.row(3, 28, 23), " EDIT THE WEDDING PARTY");
    EXPECT_EQ(s.at(2, 27).ch, 0xDA);
    EXPECT_EQ(s.at(4, 52).ch, 0xD9);
    EXPECT_EQ(s.at(24, 78).ch, 0xD9);
    EXPECT_EQ(f.row(19, 3, 75), "MOVE TO THE NEXT RECORD-------PgDn     MOVE TO THE PREVIOUS RECORD-----PgUp");
    EXPECT_EQ(f.row(22, 3, 34), "ABORT THE EDIT OPERATION-------Esc");
    EXPECT_EQ(f.row(23, 24, 30), "EDIT THE MEMO FIELD--------F10");
    EXPECT_EQ(f.row(2, 5, 18), "F2 = DELETE GUESTS");
    EXPECT_EQ(f.row(4, 5, 18), "F4 = SELECT GUESTS");
    EXPECT_EQ(s.at(4, 5).attr, 0x1E);
    EXPECT_EQ(f.row(6, 28, 5), "Adams");
  });
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
}

TEST(EditMember, CtrlWUpdatesTheCopyAndMovesOnStayingOnTheLast) {
  AppFixture f;
  add_member_with_copy(f, "Adams", "Mr Adams", "Boston");
  add_member_with_copy(f, "Brown", "Ms Brown", "Denver");
  close_tables(f);
  f.be.key(key::Enter);  // Adams
  // Four Enters pass G_LNAME, G_FNAME, G_INAME and G_STREET to reach the city, and Ctrl Y empties
  // it before the new text is typed.
  f.be.keys("\r\r\r\r").key(key::CtrlY).keys("Austin").key(key::CtrlW);
  f.be.then([&] { EXPECT_EQ(f.row(6, 28, 5), "Brown"); });
  f.be.key(key::CtrlW);
  f.be.then([&] { EXPECT_EQ(f.row(6, 28, 5), "Brown") << "the last member shown again"; });
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  auto g = guests(f);
  EXPECT_EQ(g[0][fld::G_CITY], "Austin");
  // Brown was saved by the second Ctrl W, so Denver here shows that the update wrote Brown's own
  // data and not Adams's.
  EXPECT_EQ(g[1][fld::G_CITY], "Denver");
}

TEST(EditMember, PgDnKeepsTheCopyAsItWasUntilALaterCtrlW) {
  AppFixture f;
  add_member_with_copy(f, "Adams", "Mr Adams", "Boston");
  add_member_with_copy(f, "Brown", "Ms Brown");
  close_tables(f);
  f.be.key(key::Enter);
  // PgDn saves the member and moves on but leaves the guest copy alone, so the two differ
  // afterwards: Austin in the party table, Boston in the guest table.
  f.be.keys("\r\r\r\r").key(key::CtrlY).keys("Austin").key(key::PgDn);
  f.be.then([&] { EXPECT_EQ(f.row(6, 28, 5), "Brown"); });
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  EXPECT_EQ(members(f)[0][fld::G_CITY], "Austin");
  EXPECT_EQ(guests(f)[0][fld::G_CITY], "Boston");

  // Nothing is changed on the form this time. Ctrl W still brings the copy up to date, so the
  // update works from the member's stored fields and not from what was edited in this visit.
  f.be.key(key::Enter).key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  EXPECT_EQ(guests(f)[0][fld::G_CITY], "Austin");
}

TEST(EditMember, F10SavesTheMemoUpdatesTheCopyAndMovesOnEscKeepsBoth) {
  AppFixture f;
  add_member_with_copy(f, "Adams", "Mr Adams", "Boston");
  add_member_with_copy(f, "Brown", "Ms Brown");
  // Adding Brown left table 2 on Brown, so it has to go back to the top before the memo is put
  // into Adams.
  f.app().db().table(2)->go_top();
  f.app().db().table(2)->put(fld::G_MEMO, wp::Value::C("old"));
  close_tables(f);
  f.be.key(key::Enter);
  f.be.keys("\r\r\r\r").key(key::CtrlY).keys("Austin").key(key::F10);
  f.be.then([&] {
    EXPECT_TRUE(memo_window_shown(f)) << f.be.dump();
    EXPECT_EQ(f.row(13, 16, 48), "FINISH EDITING----------------------------Ctrl W");
    EXPECT_EQ(f.row(14, 16, 48), "ABORT THE EDIT OPERATION---------------------Esc");
    EXPECT_EQ(f.row(12, 16, 21), "CURSOR MOVEMENT----- ");
    EXPECT_EQ(f.row(2, 2, 3), "old");
  });
  // End moves behind the existing "old", and the Enter between the words is stored as a blank,
  // which gives "old and new".
  f.be.key(key::End).keys(" and\rnew").key(key::CtrlW);
  f.be.then([&] { EXPECT_EQ(f.row(6, 28, 5), "Brown"); });
  // PgUp returns from Brown to Adams. Leaving the memo window with Esc drops "lost" and stays on
  // Adams, whereas Ctrl W moved on to the next member.
  f.be.key(key::PgUp).key(key::F10).keys("lost").key(key::Esc);
  f.be.then([&] { EXPECT_EQ(f.row(6, 28, 5), "Adams"); });
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  EXPECT_EQ(members(f)[0][fld::G_MEMO], "old and new");
  EXPECT_EQ(guests(f)[0][fld::G_CITY], "Austin");
}

TEST(DeleteMember, DeletesExactlyTheGuestWithBothNamesAndSetsTheFlag) {
  AppFixture f;
  add_member(f, "Smith", "Mr John Smith");
  // Each of the other guests differs from the member in one way: another formal name, a longer
  // last name, or the same names in capitals. Only a case-sensitive match on both full names
  // leaves these three in place.
  f.add_guest("Smith", "Ms Jane Smith");
  f.add_guest("Smith", "Mr John Smith");
  f.add_guest("Smithson", "Mr John Smith");
  f.add_guest("SMITH", "MR JOHN SMITH");
  close_tables(f);
  f.be.key(key::F2);  // one member: straight to the question
  f.be.then([&] { EXPECT_EQ(f.row(5, 1, 41), "GUEST CHOSEN FOR DELETION-> Mr John Smith"); });
  f.be.keys("y");  // the last member: the edit flow ends
  app::WPARTY_CHE(f.app(), "E");
  // No Esc was scripted after the answer, so this also confirms that the flow ended by itself once
  // the party was empty.
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(f.app().g.DELETE_WPA, 1);
  EXPECT_TRUE(members(f).empty());
  EXPECT_EQ(names(guests(f)), (std::vector<std::string>{"Smith/Ms Jane Smith", "Smithson/Mr John Smith",
                                                        "SMITH/MR JOHN SMITH"}));
}

TEST(DeleteMember, NoAnswerButYDeletesNothing) {
  AppFixture f;
  add_member_with_copy(f, "Adams", "Mr Adams");
  add_member_with_copy(f, "Brown", "Ms Brown");
  close_tables(f);
  // Enter picks Adams for editing, F2 opens the deletion list, Enter picks Adams there and "n"
  // declines. The first Esc leaves the list and the second leaves the form.
  f.be.key(key::Enter).key(key::F2).key(key::Enter).keys("n").key(key::Esc).key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  EXPECT_EQ(members(f).size(), 2u);
  EXPECT_EQ(guests(f).size(), 2u);
  EXPECT_EQ(f.app().g.DELETE_WPA, 0);
}

// Guest copies matched by exact names: the update never touches another
// guest, follows a renamed member, and keeps siblings apart.
TEST(UpdateCopy, ASmithMemberLeavesTheSmithsonGuestsAlone) {
  AppFixture f;
  // This member has no guest copy, so the update finds nothing to write to. The comparison also
  // shows that the edit flow does not add a copy then.
  add_member(f, "Smith", "Mr Smith", "Boston");
  f.add_guest("Smithson", "Mr Smithson");
  f.add_guest("Smithson", "Mrs Smithson");
  close_tables(f);
  const auto before = guests(f);
  f.be.key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  EXPECT_EQ(guests(f), before);
}

TEST(UpdateCopy, RenamingAMemberRenamesItsOwnCopyAndTheSeatingIndexFollows) {
  AppFixture f;
  add_member_with_copy(f, "Smith", "Mr John Smith", "Boston");
  f.add_guest("Smith", "Ms Jane Smith");
  close_tables(f);
  // The last name changes before the update runs, so the copy has to be found by the name the
  // member had before the edit. The formal name is passed over unchanged.
  f.be.key(key::CtrlY).keys("Smyth\r\r\r\r").key(key::CtrlY).keys("Austin").key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  auto g = guests(f);
  EXPECT_EQ(names(g), (std::vector<std::string>{"Smyth/Mr John Smith", "Smith/Ms Jane Smith"}));
  EXPECT_EQ(g[0][fld::G_CITY], "Austin");
  EXPECT_EQ(g[0][fld::G_NUMBER], "1") << "the guest's own fields stay";
  // Both guest indexes were kept current: they attach without complaint
  // and the seating order holds the new name.
  auto t = wp::db::Table::open(f.dir.file("guests.dbf"), false);
  ASSERT_NO_THROW(t->set_index({f.dir.file("guests"), f.dir.file("tables")}));
  t->set_order(2);
  std::vector<std::string> by_table;
  for (t->go_top(); !t->eof(); t->skip(1)) by_table.push_back(wp::trim_right(t->get(fld::G_LNAME).str));
  // In the file Smyth comes before Smith. The opposite order here comes from the index, which
  // therefore holds the new name for the renamed guest.
  EXPECT_EQ(by_table, (std::vector<std::string>{"Smith", "Smyth"}));
}

TEST(UpdateCopy, TwoSmithMembersKeepTheirOwnCopies) {
  AppFixture f;
  add_member_with_copy(f, "Smith", "Mr John Smith", "Boston");
  add_member_with_copy(f, "Smith", "Ms Jane Smith", "Denver");
  close_tables(f);
  f.be.key(key::Down).key(key::Enter);  // Ms Jane Smith, second in name order
  f.be.keys("\r\r\r\r").key(key::CtrlY).keys("Austin").key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  auto g = guests(f);
  EXPECT_EQ(names(g), (std::vector<std::string>{"Smith/Mr John Smith", "Smith/Ms Jane Smith"}));
  // Both members share a last name, so an update that matched on it alone could have changed this
  // first guest instead.
  EXPECT_EQ(g[0][fld::G_CITY], "Boston");
  EXPECT_EQ(g[1][fld::G_CITY], "Austin");
}

TEST(UpdateCopy, AMemberWithoutItsFormalNameWritesNothing) {
  AppFixture f;
  add_member_with_copy(f, "Smith", "Mr Smith", "Boston");
  add_member_with_copy(f, "Jones", "Ms Jones");
  close_tables(f);
  const auto before = guests(f);
  f.be.key(key::Down).key(key::Enter);  // Smith
  // Enter moves to the formal name, Ctrl Y empties it and Ctrl W saves. The guest must keep its
  // formal name and city, as there is no complete name to write.
  f.be.keys("\r").key(key::CtrlY).key(key::CtrlW).key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
  EXPECT_EQ(guests(f), before);
}

// Expected screen rows for one party size. The list rows are inclusive, so the list has room for
// list_bottom - list_top + 1 names.
struct LayoutCase {
  int n;
  int top, bottom;  // outer box rows
  int list_top, list_bottom;
  bool bar;
};

TEST(MemberList, LayoutByNumberOfMembers) {
  // In each case the list starts three rows below the top of the box and ends one row above its
  // bottom. The sizes 13 and 14 sit on either side of the change: 13 names fill rows 6 to 18
  // exactly, while 14 get the tallest box, 15 list rows and the bar.
  const LayoutCase cases[] = {{2, 9, 14, 12, 13, false}, {13, 3, 19, 6, 18, false}, {14, 1, 19, 4, 18, true}};
  for (const auto& c : cases) {
    AppFixture f;
    for (int i = 0; i < c.n; ++i) {
      char name[16];
      // The number is padded to two digits so that name order equals number order and M01 is the
      // first row.
      std::snprintf(name, sizeof name, "M%02d", i + 1);
      add_member(f, name, std::string("MR ") + name);
    }
    close_tables(f);
    f.be.then([&] {
      const auto& s = f.shown();
      EXPECT_EQ(s.at(c.top, 3).ch, 0xC9) << c.n;
      EXPECT_EQ(s.at(c.bottom, 76).ch, 0xBC) << c.n;
      EXPECT_EQ(s.at(c.top + 2, 4).ch, 0xCD) << c.n;
      std::string count = "THERE ARE " + std::to_string(c.n) + " MEMBERS IN THE WEDDING PARTY";
      EXPECT_EQ(f.row(c.bottom, 20, static_cast<int>(count.size())), count) << c.n;
      const std::string heading = "  GUESTS FORMAL NAME(S)               PERSONS FUNCTION IN THE WEDDING";
      EXPECT_EQ(f.row(c.top + 1, 4, static_cast<int>(heading.size())), heading) << c.n;
      EXPECT_EQ(wp::trim_right(f.row(c.list_top, 4, 72)), wp::pad_right("MR M01", 40) + "   USHER") << c.n;
      EXPECT_EQ(s.at(c.list_top, 4).attr, 0x70) << c.n;
      // With 14 members there are 15 list rows, so the smaller number, 14, counts and M14 is
      // expected on row 4 + 14 - 1 = 17.
      int last_shown = std::min(c.n, c.list_bottom - c.list_top + 1);
      char last[16];
      std::snprintf(last, sizeof last, "MR M%02d", last_shown);
      EXPECT_EQ(f.row(c.list_top + last_shown - 1, 4, 6), last) << c.n;
      EXPECT_EQ(s.at(c.list_top, 76).ch, c.bar ? 0x18 : 0xBA) << c.n;
      // A hex escape takes in any hex digits that follow it, so the blank after \x19 also ends
      // that escape.
      const std::string prompt = "USE THE \x18\x19 PgUp PgDn KEYS THEN PRESS ENTER TO SELECT A NAME, OR PRESS Esc";
      EXPECT_EQ(f.row(22, 4, static_cast<int>(prompt.size())), prompt);
    });
    // Esc in the selection list ends the edit flow without a form being opened, so one key uses up
    // the script.
    f.be.key(key::Esc);
    app::WPARTY_CHE(f.app(), "E");
    EXPECT_TRUE(f.be.script_empty());
  }
}

TEST(ListMembers, EighteenPerPageFromRowFour) {
  AppFixture f;
  // The names run from M10 to M28, 19 in all, which is one more than a page holds.
  for (int i = 0; i < 19; ++i) add_member(f, "M" + std::to_string(10 + i), "MR M" + std::to_string(10 + i));
  // This name sorts before M10 but has a blank formal name. It must appear neither in the listing
  // nor as the first choice of the selection list, where Enter picks M10.
  add_member(f, "INCOMPLETE", " ");
  close_tables(f);
  f.be.key(key::Enter).key(key::F3);
  f.be.then([&] {
    EXPECT_EQ(f.shown().at(2, 0).attr, 0x1B);
    EXPECT_TRUE(f.row(3).find_first_not_of(' ') == std::string::npos);
    EXPECT_EQ(wp::trim_right(f.row(4)), wp::pad_right("MR M10", 40) + " USHER");
    // Rows 4 to 21 hold the 18 names M10 to M27, which leaves M28 for the second page.
    EXPECT_EQ(f.row(21, 0, 6), "MR M27");
    EXPECT_EQ(f.row(22, 0, 46), "Press Enter to continue or Press Esc to cancel");
  });
  f.be.key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(4, 0, 6), "MR M28");
    // The prompt directly below M28 shows that the listing ends there, and on the last page it no
    // longer offers Esc.
    EXPECT_EQ(wp::trim_right(f.row(5)), "Press Enter to continue");
  });
  f.be.key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(6, 28, 3), "M10") << "back on the form's member"; });
  f.be.key(key::Esc);
  app::WPARTY_CHE(f.app(), "E");
}

}  // namespace
