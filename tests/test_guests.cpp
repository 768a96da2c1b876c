// The guest flows (add, edit, selection list, deletion list, listing)
// driven with scripted keys on the headless backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include "app_fixture.h"
#include "data/fields.h"
#include "data/openers.h"
#include "db/index.h"
#include "guests/guests.h"
#include "input/picklist.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace fld = app::fld;

namespace {

using fixture::AppFixture;
namespace key = wp::key;

// The live guests, reopened from disk: (last name, formal name).
std::vector<std::pair<std::string, std::string>> guests_on_disk(AppFixture& f) {
  // The app's tables are closed before the file is opened a second time, so that what is read here
  // is what the flow left on disk. A test that goes on with the app afterwards has to open them
  // again.
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file("guests.dbf"), false);
  std::vector<std::pair<std::string, std::string>> out;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    EXPECT_FALSE(t->deleted()) << "a record marked deleted was left in the file";
    // Names are padded to the field width in the file; trimming lets the tests compare plain text.
    out.emplace_back(wp::trim_right(t->get(fld::G_LNAME).str), wp::trim_right(t->get(fld::G_FNAME).str));
  }
  return out;
}

uint32_t records_on_disk(AppFixture& f) {
  // Closes first for the same reason, then takes the table's own record count. That makes it the
  // check for a blank record left behind by the add form.
  f.app().db().close_all();
  return wp::db::Table::open(f.dir.file("guests.dbf"), false)->reccount();
}

bool add_form_is_blank(AppFixture& f) {
  // The title alone would not do, since it also stands over a form that still shows the guest just
  // added. Both names, 30 and 40 columns wide, have to be empty too.
  return f.row(1, 31, 19) == " ADD WEDDING GUESTS" && f.row(4, 28, 30) == std::string(30, ' ') &&
         f.row(5, 28, 40) == std::string(40, ' ');
}

TEST(AddGuest, EscAtOnceLeavesTheTableUnchanged) {
  AppFixture f;
  // One Esc has to be enough: on an untouched form there is nothing to ask, and the count of 0
  // shows that the offered blank record is gone.
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "A");
  EXPECT_EQ(records_on_disk(f), 0u);
}

// Leaving a flow rewrites the guest table (the pack) only when a record is
// marked deleted; the blank record the add form offers last is simply taken
// back.  A rewritten table is a new file.
TEST(GuestFlows, LeavingRewritesTheTableOnlyWhenThereIsSomethingToRemove) {
  struct Case {
    const char* what;
    const char* mode;
    // A function and not a list of keys, because the script has to be queued on the fixture that
    // each row creates anew.
    std::function<void(AppFixture&)> keys;
    bool rewritten;
    std::vector<std::string> last_names;
  };
  // In the deletion row, Enter chooses ADAMS for the form, F2 opens the deletion list, Enter picks
  // the same guest and Y confirms. The first Esc leaves the rebuilt list, the second the form. In
  // the row that adds DOE, the first Esc completes the guest and the second leaves the next blank
  // form.
  const Case cases[] = {
      {"edit, unchanged form", "E", [](AppFixture& f) { f.be.key(key::Enter).key(key::Esc); }, false,
       {"ADAMS", "BROWN", "CLARK"}},
      {"add, Esc at once", "A", [](AppFixture& f) { f.be.key(key::Esc); }, false, {"ADAMS", "BROWN", "CLARK"}},
      {"add, one guest", "A", [](AppFixture& f) { f.be.keys("DOE\rMR DOE\r").key(key::Esc).key(key::Esc); },
       false, {"ADAMS", "BROWN", "CLARK", "DOE"}},
      {"edit, one guest deleted", "E",
       [](AppFixture& f) { f.be.key(key::Enter).key(key::F2).key(key::Enter).keys("Y").key(key::Esc).key(key::Esc); },
       true, {"BROWN", "CLARK"}},
  };
  for (const Case& c : cases) {
    AppFixture f;
    f.add_guest("ADAMS", "MR ADAMS");
    f.add_guest("BROWN", "MS BROWN");
    f.add_guest("CLARK", "DR CLARK");
    // Brings the three guests to disk before the first stat, so that the two looks at the file
    // differ only by what the flow did.
    f.app().db().close_all();
    struct stat before {}, after {};
    ASSERT_EQ(::stat(f.dir.file("guests.dbf").c_str(), &before), 0);
    c.keys(f);
    app::GUESTS_CHE(f.app(), c.mode);
    // Keys left over would mean that the flow ended earlier than the row describes, and the checks
    // below would then judge another path.
    EXPECT_TRUE(f.be.script_empty()) << c.what;
    ASSERT_EQ(::stat(f.dir.file("guests.dbf").c_str(), &after), 0);
    // Compares inode numbers: a table changed in place keeps its number, while one written as a
    // new file and put in its place gets another.
    EXPECT_EQ(before.st_ino != after.st_ino, c.rewritten) << c.what;
    std::vector<std::string> names;
    for (const auto& g : guests_on_disk(f)) names.push_back(g.first);
    EXPECT_EQ(names, c.last_names) << c.what;
    EXPECT_EQ(records_on_disk(f), c.last_names.size()) << c.what << ": no record left behind";
  }
}

TEST(AddGuest, BothNamesThenEscKeepsTheGuestAndASecondEscEnds) {
  AppFixture f;
  // Each \r is an Enter, so the cursor is in the third field when Esc comes. Both names are stored
  // by then, and Esc ends the form without dropping the guest.
  f.be.keys("SMITH\rMR AND MRS SMITH\r");
  f.be.key(key::Esc);
  f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "A");
  EXPECT_EQ(guests_on_disk(f), (std::vector<std::pair<std::string, std::string>>{{"SMITH", "MR AND MRS SMITH"}}));
}

// The program killed after a guest was added (the form done, the next blank
// form up), before the index files were written: the next start finds the
// guest in the name order and in the table order.
TEST(AddGuest, KillAfterAnAddLeavesTheGuestInBothOrdersAtTheNextStart) {
  AppFixture f;
  // The two guests are chosen so that the orders differ: by name ADAMS comes first, by table YOUNG
  // at T1 comes before ADAMS at T9.
  f.add_guest("YOUNG", "MR YOUNG", " ", 1, "T1");
  f.add_guest("ADAMS", "MS ADAMS", " ", 1, "T9");
  f.app().db().close_all();
  // The child works on its own copy of the app and the script but on the same files. What it
  // queues and opens is unknown to the parent, which sees only what reached the disk.
  pid_t pid = ::fork();
  if (pid == 0) {
    app::prepare_run(f.app());
    f.be.keys("MILLER\rMR AND MRS MILLER\r");
    f.be.key(key::Esc);  // the formal name is the last field to be read
    // SIGKILL cannot be caught, so no destructor or closing code runs in the child and nothing
    // gets written on the way out.
    f.be.then([] { ::kill(::getpid(), SIGKILL); });
    f.be.key(key::Esc);
    app::GUESTS_CHE(f.app(), "A");
    ::_exit(3);  // not reached
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Stops here if the child ended in any other way, such as reaching its _exit(3). The files would
  // then not show an interrupted run.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  // The index files are the ones the killed run built when it opened the table.
  for (const char* file : {"guests.idx", "tables.idx"})
    EXPECT_EQ(wp::db::idx::decode(wp::fs::read_all(f.dir.file(file)), file).entries.size(), 2u) << file;

  // At this point the index files list two guests while the table already holds MILLER, so this
  // start has to bring them into line again. The parent's script is empty, so the "O" call below
  // has to do its work without waiting for a key.
  app::prepare_run(f.app());
  app::GUESTS_CHE(f.app(), "O");
  auto& t = app::table_of(f.app(), app::GUESTS);
  // Walks the table in whichever order is set at the moment of the call. Records without a last
  // name are passed over, so a blank record offered by the killed form does not disturb the
  // comparison.
  auto names = [&] {
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip(1))
      if (!wp::text_empty(t.get(fld::G_LNAME).str)) out.push_back(wp::trim_right(t.get(fld::G_LNAME).str));
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"ADAMS", "MILLER", "YOUNG"}));
  // Order 2 sorts by table: MILLER was added without one and has NONE, which comes before T1 and
  // T9.
  t.set_order(2);
  EXPECT_EQ(names(), (std::vector<std::string>{"MILLER", "YOUNG", "ADAMS"})) << "NONE sorts among the N's";
}

TEST(AddGuest, EscInTheFormalNameFieldDropsTheRecordWithoutAMessage) {
  AppFixture f;
  // Esc is pressed inside the formal name, so the text typed there is not stored. The record has a
  // last name only and is incomplete.
  f.be.keys("SMITH\rMR SMITH").key(key::Esc);
  app::GUESTS_CHE(f.app(), "A");
  // That one Esc ended the whole flow. A message or a further blank form would have needed another
  // key.
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(records_on_disk(f), 0u);
}

TEST(AddGuest, LeavingWithAnEmptyFormalNameShowsTheMessage) {
  // All three keys end the form with a store, unlike Esc, so an incomplete record is answered with
  // the message instead of being dropped quietly.
  for (int end_key : {key::CtrlW, key::PgDn, key::PgUp}) {
    AppFixture f;
    f.be.keys("SMITH\r").key(end_key);
    f.be.then([&] {
      EXPECT_EQ(f.row(12, 16, 49), "YOU MUST ENTER AT LEAST A LAST NAME, AND A FORMAL") << end_key;
      EXPECT_EQ(f.row(13, 16, 46), "NAME TO ADD A RECORD. PRESS ENTER TO CONTINUE.");
      // Two opposite corners of the message box, which fix its size and place around the text on
      // rows 12 and 13.
      EXPECT_EQ(f.shown().at(11, 14).ch, 0xC9);
      EXPECT_EQ(f.shown().at(14, 66).ch, 0xBC);
    });
    // Answers the message only. A new blank form follows and takes an Esc of its own.
    f.be.key(key::Enter);
    f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
    f.be.key(key::Esc);
    app::GUESTS_CHE(f.app(), "A");
    EXPECT_EQ(records_on_disk(f), 0u) << end_key;
  }
}

TEST(AddGuest, AFormalNameBeginningWithABlankIsIncomplete) {
  AppFixture f;
  // The formal name has text, but its first character is a blank, and that is enough for the
  // record to count as incomplete.
  f.be.keys("SMITH\r MR SMITH\r").key(key::CtrlW);
  f.be.then([&] { EXPECT_EQ(f.row(12, 16, 8), "YOU MUST"); });
  f.be.key(key::Enter).key(key::Esc);
  app::GUESTS_CHE(f.app(), "A");
  EXPECT_EQ(records_on_disk(f), 0u);
}

TEST(AddGuest, NewRecordValuesAndTypedFields) {
  AppFixture f;
  // Last, formal, informal, street, city, state, zip, phone, alt phone,
  // affiliation, RSVP, persons, shower gift, desc, wedding gift, desc.
  f.be.keys("Smith\rMr and Mrs Smith\rBob and Jane\r12 Elm St\rSpringfield\rIL\r62704\r2175551234\r\rx\ry\r");
  // Pressed in the persons field, before the gifts are reached. So the 0 persons, the false shower
  // gift and the NONE texts checked below are values the new record began with. The alternate
  // phone was passed with a bare Enter and keeps its zeros.
  f.be.key(key::CtrlW);
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "A");
  f.app().db().close_all();
  auto t = wp::db::Table::open(f.dir.file("guests.dbf"), false);
  ASSERT_EQ(t->reccount(), 1u);
  t->go_top();
  auto s = [&](const char* n) { return wp::trim_right(t->get(n).str); };
  EXPECT_EQ(s(fld::G_LNAME), "Smith");
  EXPECT_EQ(s(fld::G_INAME), "Bob and Jane");
  EXPECT_EQ(s(fld::G_ZIP), "62704");
  EXPECT_EQ(s(fld::G_PHONE), "(217)555-1234");
  EXPECT_EQ(s(fld::GA_PHONE), "(000)000-0000");
  // Typed as a small x; the field turned it into a capital.
  EXPECT_EQ(s(fld::G_AFFIL), "X");
  EXPECT_TRUE(t->get(fld::G_ACCEPT).log);
  EXPECT_EQ(t->get(fld::G_NUMBER).num, 0);
  EXPECT_FALSE(t->get(fld::G_S_GIFT).log);
  EXPECT_EQ(s(fld::G_S_GDESC), "NONE");
  EXPECT_EQ(s(fld::G_W_GDESC), "NONE");
  EXPECT_EQ(s(fld::G_TBLID), "NONE");
}

// The number of persons attending is 0 or more: a sign, before or after
// the digits, is refused with the bell and what is stored is the count.
TEST(AddGuest, ThePersonsFieldTakesNoSign) {
  const struct {
    const char* typed;
    const char* shown;
    double stored;
    int bells;
  } cases[] = {
      {"-2", "  2", 2, 1}, {"2-", "  2", 2, 1}, {"+3", "  3", 3, 1}, {"12", " 12", 12, 0}, {"0", "  0", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    AppFixture f;
    // The names, then Enter through the fields up to the persons.
    f.be.keys("Smith\rMr Smith\r").keys(std::string(9, '\r')).keys(c.typed).key(key::Enter);
    f.be.then([&] { EXPECT_EQ(f.row(14, 70, 3), c.shown) << f.be.dump(); });
    f.be.key(key::CtrlW).key(key::Esc);
    app::GUESTS_CHE(f.app(), "A");
    EXPECT_TRUE(f.be.script_empty());
    EXPECT_EQ(f.be.bells(), c.bells);
    f.app().db().close_all();
    auto t = wp::db::Table::open(f.dir.file("guests.dbf"), false);
    ASSERT_EQ(t->reccount(), 1u);
    t->go_top();
    EXPECT_EQ(t->get(fld::G_NUMBER).num, c.stored);
  }
}

TEST(GuestLines, AffiliationWords) {
  // Only B and G have words of their own here. Another letter and a blank both give NONE, so a
  // guest without an affiliation needs no separate case.
  const std::pair<const char*, const char*> cases[] = {{"B", "BRIDE"}, {"G", "GROOM"}, {"X", "NONE"}, {" ", "NONE"}};
  for (auto [code, word] : cases) EXPECT_EQ(app::affiliation_word(code), word);
}

TEST(AddGuest, F2ThenEscAlwaysLeadsToAFreshForm) {
  // Run once with a complete record and once with the formal name missing, because the deletion
  // list treats the form's record differently in the two cases.
  for (bool names_filled : {true, false}) {
    AppFixture f;
    f.add_guest("ADAMS", "MR ADAMS");
    f.add_guest("BROWN", "MS BROWN");
    f.app().db().close_all();
    if (names_filled)
      f.be.keys("CLARK\rMR CLARK\r");
    else
      f.be.keys("CLARK\r");
    // Leaves the form with its record as it stands. With ADAMS and BROWN in the table, a complete
    // CLARK makes three; without the formal name the list stays at two.
    f.be.key(key::F2);
    // The form's own record is listed when it is complete.
    std::string count = names_filled ? "THERE ARE 3 GUEST RECORDS" : "THERE ARE 2 GUEST RECORDS";
    f.be.then([&, count] { EXPECT_NE(f.be.dump().find(count), std::string::npos) << f.be.dump(); });
    f.be.key(key::Esc);
    f.be.then([&] { EXPECT_TRUE(add_form_is_blank(f)) << f.be.dump(); });
    f.be.key(key::Esc);
    app::GUESTS_CHE(f.app(), "A");
    // The count on disk agrees with the list: the complete CLARK is kept, the incomplete one is
    // not.
    EXPECT_EQ(guests_on_disk(f).size(), names_filled ? 3u : 2u);
  }
}

TEST(EditGuest, OneCompleteGuestOpensWithoutAList) {
  AppFixture f;
  f.add_guest("SMITH", "MR SMITH");
  f.app().db().close_all();
  // This is the flow's first wait and no key comes before it, so the form must already be up
  // without a choice from a list.
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 31, 20), " EDIT WEDDING GUESTS");
    EXPECT_EQ(f.row(4, 28, 5), "SMITH");
    EXPECT_EQ(f.row(2, 2, 18), "F4 = SELECT GUESTS");
  });
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
}

TEST(EditGuest, EmptyTableReturnsAtOnce) {
  AppFixture f;
  app::GUESTS_CHE(f.app(), "E");  // no key is read
  EXPECT_TRUE(f.be.script_empty());
}

struct LayoutCase {
  int n;
  int top, bottom;  // outer box rows
  // First and last row of the names, both included, so the number of rows is bottom minus top plus
  // one.
  int list_top, list_bottom;
  bool bar;
};

TEST(GuestList, LayoutByNumberOfGuests) {
  // The names begin four rows below the top of the box and end one row above its bottom: two
  // guests take rows 12 and 13 in a box from 8 to 14. Thirteen still fit without a bar. At
  // fourteen the list grows to rows 5 to 18 and the bar appears, although all fourteen names are
  // visible.
  const LayoutCase cases[] = {{2, 8, 14, 12, 13, false}, {13, 3, 20, 7, 19, false}, {14, 1, 19, 5, 18, true}};
  for (const auto& c : cases) {
    AppFixture f;
    for (int i = 0; i < c.n; ++i) {
      char name[16];
      // Two digits keep the order by name equal to the order of numbers; without the zero GUEST10
      // would come before GUEST2.
      std::snprintf(name, sizeof name, "GUEST%02d", i + 1);
      f.add_guest(name, std::string("MR ") + name);
    }
    f.app().db().close_all();
    f.be.then([&] {
      const auto& s = f.shown();
      EXPECT_EQ(s.at(c.top, 6).ch, 0xC9) << c.n;
      EXPECT_EQ(s.at(c.bottom, 6).ch, 0xC8) << c.n;
      std::string count = "THERE ARE " + std::to_string(c.n) + " GUEST RECORDS";
      EXPECT_EQ(f.row(c.bottom, 27, static_cast<int>(count.size())), count) << c.n;
      EXPECT_EQ(f.row(c.top + 2, 7, 23), "  GUESTS FORMAL NAME(S)") << c.n;
      EXPECT_EQ(f.row(c.list_top, 7, 10), "MR GUEST01") << c.n;
      EXPECT_EQ(s.at(c.list_top, 7).attr, 0x70) << c.n;
      // The smaller of the guests and the rows available. For two guests that is min(2, 13 - 12 +
      // 1) = 2, so the last row has to show MR GUEST02.
      int last_shown = std::min(c.n, c.list_bottom - c.list_top + 1);
      char last[16];
      std::snprintf(last, sizeof last, "MR GUEST%02d", last_shown);
      EXPECT_EQ(f.row(c.list_bottom, 7, 10), last) << c.n;
      // The right edge in the first list row tells the two layouts apart: the arrow of the bar or
      // the plain side of the box.
      EXPECT_EQ(s.at(c.list_top, 74).ch, c.bar ? 0x18 : 0xBA) << c.n;
      EXPECT_EQ(f.row(22, 3, 8), "USE THE ");
      EXPECT_EQ(s.at(22, 11).ch, 0x18);
      EXPECT_EQ(s.at(0, 0).ch, 0xC9);
    });
    f.be.key(key::Esc);
    app::GUESTS_CHE(f.app(), "E");
  }
}

TEST(GuestList, SelectionLineLayout) {
  AppFixture f;
  // SMITH is added first but is expected on the second row, since the list follows the last names.
  f.add_guest("SMITH", "MR SMITH", "B", 2);
  f.add_guest("JONES", "MS JONES", "x", 12);
  f.app().db().close_all();
  f.be.then([&] {
    // The number is right-aligned, so 2 and 12 end in the same column. The x of JONES has no word
    // and shows as NONE.
    std::string smith = wp::pad_right("MR SMITH", 40) + "      2          BRIDE";
    std::string jones = wp::pad_right("MS JONES", 40) + "     12          NONE";
    EXPECT_EQ(wp::trim_right(f.row(12, 7, 66)), jones);
    EXPECT_EQ(wp::trim_right(f.row(13, 7, 66)), smith);
  });
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
}

TEST(EditGuest, PgDnAndPgUpStopAtTheEnds) {
  AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.add_guest("BROWN", "MS BROWN");
  f.app().db().close_all();
  f.be.key(key::Enter);  // choose ADAMS
  // ADAMS is first, so there is no guest before it and the form has to stay on it. The second PgDn
  // below tests the other end in the same way with BROWN.
  f.be.key(key::PgUp);
  f.be.then([&] { EXPECT_EQ(f.row(4, 28, 5), "ADAMS"); });
  f.be.key(key::PgDn);
  f.be.then([&] { EXPECT_EQ(f.row(4, 28, 5), "BROWN"); });
  f.be.key(key::PgDn);
  f.be.then([&] { EXPECT_EQ(f.row(4, 28, 5), "BROWN"); });
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
}

TEST(EditGuest, ChangedFieldIsStoredWithPgDn) {
  AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.add_guest("BROWN", "MS BROWN");
  f.app().db().close_all();
  f.be.key(key::Enter);
  // The \r passes the last name. The new text is typed over "MR ADAMS" and is longer, so nothing
  // of the old name remains; a shorter one would leave its tail.
  f.be.keys("\r").keys("MR AND MRS ADAMS").key(key::PgDn);
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
  auto g = guests_on_disk(f);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].second, "MR AND MRS ADAMS");
}

TEST(DeleteGuests, DeletingTheGuestOnTheFormMovesToTheNextOrThePrevious) {
  // `choose` counts from 1 in the list, so the loop below presses Down once less than that.
  struct Case { int choose; const char* expect_on_form; };
  // Guests ADAMS, BROWN, CLARK; the form shows the chosen one; F2 deletes it.
  const Case cases[] = {{1, "BROWN"}, {2, "CLARK"}, {3, "BROWN"}};
  for (const auto& c : cases) {
    AppFixture f;
    f.add_guest("ADAMS", "MR ADAMS");
    f.add_guest("BROWN", "MS BROWN");
    f.add_guest("CLARK", "DR CLARK");
    f.app().db().close_all();
    for (int i = 1; i < c.choose; ++i) f.be.key(key::Down);
    f.be.key(key::Enter);
    // Asks for the deletion from the form. No Down is needed afterwards, because the list's bar
    // already stands on the guest shown there.
    f.be.key(key::F2);
    f.be.key(key::Enter);  // the list opens on the guest of the form
    f.be.then([&] {
      EXPECT_EQ(f.row(5, 1, 28), "GUEST CHOSEN FOR DELETION-> ");
      EXPECT_EQ(f.row(12, 4, 20), "ARE YOU SURE YOU WAN");
    });
    f.be.keys("Y");
    f.be.key(key::Esc);  // leaves the rebuilt list
    f.be.then([&] { EXPECT_EQ(f.row(4, 28, 5), c.expect_on_form) << c.choose << "\n" << f.be.dump(); });
    f.be.key(key::Esc);
    app::GUESTS_CHE(f.app(), "E");
    EXPECT_EQ(guests_on_disk(f).size(), 2u);
  }
}

TEST(DeleteGuests, AnswersOtherThanYDeleteNothing) {
  // Letters are cast to int so that they can share one list with key::Enter. Enter is among the
  // answers because a hasty confirmation must not delete either.
  for (int answer : {int('N'), int('n'), int('x'), key::Enter}) {
    AppFixture f;
    f.add_guest("ADAMS", "MR ADAMS");
    f.add_guest("BROWN", "MS BROWN");
    f.app().db().close_all();
    // Choose ADAMS, open the deletion list, pick ADAMS, answer. The first Esc then leaves the list
    // and the second the form.
    f.be.key(key::Enter).key(key::F2).key(key::Enter).key(answer).key(key::Esc).key(key::Esc);
    app::GUESTS_CHE(f.app(), "E");
    EXPECT_EQ(guests_on_disk(f).size(), 2u) << answer;
  }
}

TEST(DeleteGuests, DeletingTheOnlyGuestEndsTheEditFlow) {
  AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.app().db().close_all();
  // With a single guest both lists are skipped: the form opens at once, and F2 leads straight to
  // the question without an Enter to choose.
  f.be.key(key::F2);
  f.be.then([&] { EXPECT_EQ(f.row(5, 1, 36), "GUEST CHOSEN FOR DELETION-> MR ADAMS"); });
  // A small y confirms as well. No key follows, so the flow has to end by itself once no guest is
  // left to show.
  f.be.keys("y");
  app::GUESTS_CHE(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
  EXPECT_EQ(records_on_disk(f), 0u);
}

TEST(SelectGuests, BlankedFormalNameIsDroppedWhenTheListIsBuilt) {
  AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.add_guest("BROWN", "MS BROWN");
  f.add_guest("CLARK", "DR CLARK");
  f.app().db().close_all();
  f.be.key(key::Enter);                 // ADAMS on the form
  f.be.key(key::Down).key(key::CtrlY);  // blank the formal name
  f.be.key(key::F4);                    // list built: ADAMS is marked deleted
  f.be.then([&] { EXPECT_NE(f.be.dump().find("THERE ARE 2 GUEST RECORDS"), std::string::npos) << f.be.dump(); });
  f.be.key(key::Esc);
  // Leaving the list without a choice returns to the guest that was on the form, even though ADAMS
  // is now marked deleted. The record goes from the file only when the flow is left, which the
  // last check confirms.
  f.be.then([&] { EXPECT_EQ(f.row(4, 28, 5), "ADAMS"); });
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
  EXPECT_EQ(guests_on_disk(f),
            (std::vector<std::pair<std::string, std::string>>{{"BROWN", "MS BROWN"}, {"CLARK", "DR CLARK"}}));
}

TEST(SelectGuests, F4WithOneGuestTakesItWithoutAList) {
  AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.app().db().close_all();
  // A list would take the Esc below for itself and leave the form waiting with no key. The script
  // running empty shows that F4 went straight back to the form.
  f.be.key(key::F4);
  f.be.then([&] { EXPECT_EQ(f.row(1, 31, 20), " EDIT WEDDING GUESTS"); });
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
  EXPECT_TRUE(f.be.script_empty());
}

TEST(ListGuests, ThirtySixGuestsPageAsEighteenAndEighteen) {
  AppFixture f;
  for (int i = 0; i < 36; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "G%02d", i + 1);
    f.add_guest(name, std::string("MR ") + name, "G", 1);
  }
  // Has no formal name and must not be printed. Counted in, it would be a 37th line and force a
  // third page.
  f.add_guest("INCOMPLETE", " ");
  f.app().db().close_all();
  f.be.key(key::Enter);
  f.be.key(key::F3);
  f.be.then([&] {
    EXPECT_EQ(f.row(2, 1, 21), "GUESTS FORMAL NAME(S)");
    // Rows 5 to 22 hold 18 lines, so 36 guests fill exactly two pages. The second page has to know
    // that it is the last: its prompt offers no Esc, and no empty page follows.
    EXPECT_EQ(f.row(5, 0, 7), "MR G01 ");
    EXPECT_EQ(f.row(22, 0, 7), "MR G18 ");
    EXPECT_EQ(f.row(23, 0, 46), "Press Enter to continue or Press Esc to cancel");
    std::string line = wp::pad_right("MR G01", 40) + " " + wp::pad_right("NONE", 10) + "     1" + "         GROOM";
    EXPECT_EQ(wp::trim_right(f.row(5)), line);
  });
  f.be.key(key::Enter);
  f.be.then([&] {
    EXPECT_EQ(f.row(5, 0, 7), "MR G19 ");
    EXPECT_EQ(f.row(22, 0, 7), "MR G36 ");
    EXPECT_EQ(wp::trim_right(f.row(23)), "Press Enter to continue");
  });
  f.be.key(key::Enter);
  f.be.then([&] { EXPECT_EQ(f.row(1, 31, 20), " EDIT WEDDING GUESTS"); });  // back on the form
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
}

TEST(ListGuests, EscOnTheFirstPageEndsAndTheFormKeepsItsRecord) {
  AppFixture f;
  // Twenty guests are more than the 18 of one page, so there is a first page to break off at. The
  // names run from G10 to G29.
  for (int i = 0; i < 20; ++i) f.add_guest("G" + std::to_string(10 + i), "MR G" + std::to_string(10 + i));
  f.app().db().close_all();
  for (int i = 0; i < 6; ++i) f.be.key(key::Down);
  f.be.key(key::Enter);  // the 7th guest in name order
  f.be.key(key::F3).key(key::Esc);
  // Six Downs from G10 chose G16. The listing has to go through the guests, so the form's place
  // must be found again afterwards, also when Esc cuts the listing short.
  f.be.then([&] { EXPECT_EQ(f.row(4, 28, 3), "G16"); });
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
}

}  // namespace

namespace {

// The main screen's F9 (the dates due soon) does nothing in the guest
// forms and lists, and is there again once the flow is left.
TEST(GuestFlows, TheMainScreensF9WaitsOutTheFlow) {
  AppFixture f;
  int reminders = 0;
  f.app().con().bind(key::F9, [&](const wp::HotKeyCall&) { ++reminders; });
  // F9 is pressed in the last name and again in the formal name, to cover more than the first
  // field. The Esc leaves an incomplete record, which is dropped without a message and ends the
  // flow.
  f.be.key(key::F9).keys("SMITH").key(key::Enter).key(key::F9).key(key::Esc);
  app::GUESTS_CHE(f.app(), "A");
  EXPECT_EQ(reminders, 0);
  ASSERT_TRUE(f.app().con().is_bound(key::F9));
  // Calls what is bound to F9 directly, with an empty call. The counter reaching 1 proves that it
  // is the handler bound above and not some other one.
  f.app().con().binding(key::F9)({});
  EXPECT_EQ(reminders, 1);
  EXPECT_TRUE(f.be.script_empty());
}

// A write error that ends a flow (a full disk as the blank record is
// appended) leaves no flow key bound: F2 on the menu must not open the
// guest deletion list afterwards.
TEST(GuestFlows, AnErrorLeavingAFlowTakesItsKeysAlong) {
  AppFixture f;
  // The fault function answers with an error number for a file that is to fail and 0 for the
  // others; here just the .dbf tables fail. The length is tested first, because size() - 4 would
  // wrap around for a shorter name.
  wp::fs::set_write_fault([](const std::string& file) {
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".dbf") == 0 ? ENOSPC : 0;
  });
  // No key is queued: the error has to come while the blank record is being added, before the form
  // waits for the first time.
  EXPECT_THROW(app::GUESTS_CHE(f.app(), "A"), wp::FileError);
  // The fault is set through a free function and not on the fixture, so it has to be taken away
  // here or later writes would fail too.
  wp::fs::set_write_fault(nullptr);
  for (int k : {key::F2, key::F3, key::F4})
    EXPECT_FALSE(f.app().con().is_bound(k)) << k;
}

}  // namespace

namespace {

// A guest list of `n` households in no order, three of them SMITH among
// neighbours that start alike (SMALL, SIMMS, SMITHERS).
void add_many_guests(AppFixture& f, int n) {
  const char* const others[] = {"SMALL", "SIMMS", "SMITHERS", "ADAMS", "TAYLOR", "BROWN", "ZIMMER", "YOUNG"};
  for (int i = 0; i < n; ++i) {
    char fname[40];
    std::string last;
    if (i == 500) last = "SMITH", std::snprintf(fname, sizeof fname, "MR AND MRS PAUL SMITH");
    else if (i == 300) last = "SMITH", std::snprintf(fname, sizeof fname, "MR AND MRS ADAM SMITH");
    else if (i == 700) last = "SMITH", std::snprintf(fname, sizeof fname, "MS CAROL SMITH");
    else {
      last = std::string(others[i % 8]) + static_cast<char>('A' + (i / 8) % 26);
      if (i % 8 == 2) last = "SMITHERS";
      std::snprintf(fname, sizeof fname, "MR %s %04d", last.c_str(), i);
    }
    f.add_guest(last, fname);
  }
  f.app().db().close_all();
}

}  // namespace

// Typing in the selection list finds a guest by the last name the list is
// ordered by, although its line shows the formal name.
TEST(GuestList, TypingTheStartOfALastNameSelectsTheFirstSuchGuest) {
  AppFixture f;
  add_many_guests(f, 1000);
  struct Case {
    const char* typed;
    const char* expect_last;
    const char* expect_formal;
  };
  const Case cases[] = {
      {"smi", "SMITH", "MR AND MRS ADAM SMITH"},
      {"SMITHE", "SMITHERS", "MR SMITHERS"},
      {"z", "ZIMMER", "MR ZIMMER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    f.be.then([&] { EXPECT_NE(f.row(19).find("THERE ARE 1000 GUEST RECORDS"), std::string::npos); });
    f.be.keys(c.typed);
    f.be.then([&] {
      std::string shown = " " + wi::find_fold(c.typed) + " ";
      EXPECT_NE(f.now(4).find(shown), std::string::npos) << "the typed text in the list's frame\n" << f.be.dump();
    });
    f.be.key(key::Enter);
    f.be.then([&] {
      EXPECT_EQ(wp::trim_right(f.row(4, 28, 20)).substr(0, strlen(c.expect_last)), c.expect_last);
      EXPECT_EQ(f.row(5, 28, static_cast<int>(strlen(c.expect_formal))), c.expect_formal);
    });
    f.be.key(key::Esc);
    app::GUESTS_CHE(f.app(), "E");
    EXPECT_TRUE(f.be.script_empty());
  }
}

// F1 in the edit form lists the keys the form answers; Esc takes the help
// away and the form goes on with what was typed.
TEST(EditGuest, F1ListsTheFormsKeysAndEscReturnsToTheTypedValues) {
  AppFixture f;
  f.add_guest("ADAMS", "MR ADAMS");
  f.add_guest("BROWN", "MS BROWN");
  f.app().db().close_all();
  f.be.key(key::Enter);           // ADAMS
  f.be.keys("\r").keys("MR AND MRS ADAMS");  // typed into the formal name, not yet stored
  f.be.key(key::F1);
  f.be.then([&] {
    std::string all;
    std::vector<std::string> names;  // the key column of the help window
    for (int r = 0; r < wp::kRows; ++r) {
      all += f.row(r) + "\n";
      names.push_back(wp::trim_right(f.row(r, 14, 10)));
    }
    for (const char* k : {"F1", "F2", "F3", "F4", "F10", "Ctrl+W", "PgUp", "PgDn", "Esc"})
      EXPECT_NE(std::find(names.begin(), names.end(), k), names.end()) << k << "\n" << all;
    EXPECT_NE(all.find("DELETE GUESTS"), std::string::npos);
    EXPECT_NE(all.find("MOVE TO THE NEXT RECORD"), std::string::npos);
    EXPECT_EQ(all.find("F9 "), std::string::npos) << "F9 does nothing in the guest forms";
  });
  f.be.key('x');  // keys other than Esc leave the help up
  f.be.key(key::Esc);
  f.be.then([&] {
    EXPECT_EQ(f.row(1, 31, 20), " EDIT WEDDING GUESTS");
    EXPECT_EQ(f.row(5, 28, 16), "MR AND MRS ADAMS") << f.be.dump();
  });
  f.be.keys(" JR").key(key::CtrlW);
  f.be.key(key::Esc);
  app::GUESTS_CHE(f.app(), "E");
  auto g = guests_on_disk(f);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].second, "MR AND MRS ADAMS JR");
}
