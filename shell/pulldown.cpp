// The pull-down main menu: the program's main loop.
#include <algorithm>

#include "core/app.h"
#include "costs/costs.h"
#include "data/openers.h"
#include "dates/dates.h"
#include "guests/guests.h"
#include "input/menu.h"
#include "labels/labels.h"
#include "print/reports.h"
#include "seating/rtables.h"
#include "seating/seating.h"
#include "shell/shell.h"
#include "sys/alert.h"
#include "term/keys.h"
#include "wparty/wparty.h"

namespace app {

// Builds the tree that PULLDOWN walks. Every lambda keeps a pointer to app, so the returned Menu
// must not outlive it. An item with a null action just closes its pull-down, while the last pad,
// with no items and no action, is what ends the menu loop. Pads and items are chosen by position,
// so reordering them needs no change in PULLDOWN, but the digits in the item texts have to be kept
// in step by hand.
Menu menu_tree(App& app) {
  App* a = &app;
  // mode is kept as a bare pointer and becomes a std::string only when the item runs, so pass
  // string literals here, not the c_str() of a temporary.
  auto act = [a](void (*f)(App&, const std::string&), const char* mode) {
    return [a, f, mode] { f(*a, mode); };
  };
  return Menu{
      {"ADD DATA",
       "ADD NEW DATA TO THE DATABASES",
       {{"1.WEDDING GUESTS ", "ADD TO THE WEDDING GUEST LIST DATA BASE", act(GUESTS_CHE, "A")},
        {"2.WEDDING PARTY  ", "ADD TO THE WEDDING PARTY DATA BASE", act(WPARTY_CHE, "A")},
        {"3.WEDDING COSTS  ", "ADD TO THE WEDDING COSTS DATA BASE", act(COSTS_CHEC, "A")},
        {"4.IMPORTANT DATES", "ADD DATES TO THE DATES DATA BASE", act(DATES_CHEC, "A")},
        {"5.WEDDING DAY    ", "ENTER YOUR WEDDING DATE FOR A -days left- DISPLAY", [a] { ENTER_WDAT(*a); }},
        {"6.EXIT", "RETURN TO MAIN MENU", nullptr}},
       nullptr},
      {"EDIT DATA",
       "EDIT EXISTING DATA IN THE DATABASES",
       {{"1.WEDDING GUESTS ", "EDIT THE WEDDING GUEST LIST DATA BASE", act(GUESTS_CHE, "E")},
        {"2.WEDDING PARTY  ", "EDIT THE WEDDING PARTY DATA BASE", act(WPARTY_CHE, "E")},
        {"3.WEDDING COSTS  ", "EDIT THE WEDDING COSTS DATA BASE", act(COSTS_CHEC, "E")},
        {"4.IMPORTANT DATES", "EDIT THE WEDDING DATES DATA BASE", act(DATES_CHEC, "E")},
        {"5.EXIT", "RETURN TO MAIN MENU", nullptr}},
       nullptr},
      {"REPORTS",
       "PRINT REPORTS",
       {{"1.WEDDING GUESTS    ", "REPORTS ASSOCIATED WITH THE WEDDING GUEST LIST(4)", [a] { REPORT(*a, ReportEntry::Guests); }},
        {"2.WEDDING PARTY     ", "REPORT LISTING PEOPLE WHO ARE IN THE WEDDING PARTY", [a] { REPORT(*a, ReportEntry::WeddingParty); }},
        {"3.WEDDING COSTS     ", "REPORT LISTING ALL COSTS ASSOCIATED WITH THE WEDDING", [a] { REPORT(*a, ReportEntry::Costs); }},
        {"4.WEDDING GIFTS     ", "REPORT LISTING WEDDING GIFTS AND THANK YOU STATUS", [a] { REPORT(*a, ReportEntry::WeddingGifts); }},
        {"5.SHOWER GIFTS      ", "REPORT LISTING SHOWER GIFTS AND THANK YOU STATUS", [a] { REPORT(*a, ReportEntry::ShowerGifts); }},
        {"6.CALENDAR OF EVENTS", "REPORT LISTING CALENDAR OF IMPORTANT EVENTS", [a] { REPORT(*a, ReportEntry::Calendar); }},
        {"7.GUEST SEATING     ", "REPORT LISTING RECEPTION SEATING ASSIGNMENTS", [a] { REPORT(*a, ReportEntry::Seating); }},
        {"8.EXIT", "RETURN TO MAIN MENU", nullptr}},
       nullptr},
      {"LABELS",
       "PRINT MAILING LABELS",
       {{"1.WEDDING GUESTS(ALL)", "PRINT MAILING LABELS FOR ALL THE INVITED GUESTS", [a] { LABELS(*a, LabelEntry::AllGuests); }},
        {"2.WEDDING GUESTS(RSVP", "PRINT MAILING LABELS FOR GUESTS WHO HAVE SENT BACK AN RSVP", [a] { LABELS(*a, LabelEntry::RsvpGuests); }},
        {"3.WEDDING PARTY      ", "PRINT MAILING LABELS FOR THE WEDDING PARTY ", [a] { LABELS(*a, LabelEntry::WeddingParty); }},
        {"4.CUSTOM LIST        ", "CREATE, EDIT OR PRINT A CUSTOM MAILING LIST", [a] { LABELS(*a, LabelEntry::CustomList); }},
        {"5.EXIT", "RETURN TO MAIN MENU", nullptr}},
       nullptr},
      {"SEATING",
       "PLAN RECEPTION SEATING",
       {{"1.NEW TABLE     ", "ASSIGN GUEST SEATING TO A NEW TABLE", [a] { DEF_TABLES(*a, SeatingEntry::NewTable); }},
        {"2.EXISTING TABLE", "EDIT THE GUEST SEATING FOR AN EXISTING TABLE", [a] { DEF_TABLES(*a, SeatingEntry::ExistingTable); }},
        {"3.ADD TABLES    ", "ADD RECEPTION TABLES WITH THEIR NUMBER OF SEATS", [a] { RTABLES_CHE(*a, "A"); }},
        {"4.EDIT TABLES   ", "CHANGE OR REMOVE RECEPTION TABLES AND THEIR SEATS", [a] { RTABLES_CHE(*a, "E"); }},
        {"5.EXIT          ", "RETURN TO MAIN MENU", nullptr}},
       nullptr},
      {"INVITATIONS",
       "PRINT INVITATION ENVELOPES",
       {{"1.ENVELOPE SIZE", "ALLOWS YOU TO SELECT AN ENVELOPE SIZE", [a] { INVITES(*a, InviteEntry::EnvelopeSize); }},
        {"2.FORMAL NAME  ", "PRINTS FORMAL NAMES FROM THE GUEST LIST(OUTSIDE ENVELOPES)", [a] { INVITES(*a, InviteEntry::FormalNames); }},
        {"3.INFORMAL NAME", "PRINTS INFORMAL NAMES FROM THE GUEST LIST(INSIDE ENVELOPES)", [a] { INVITES(*a, InviteEntry::InformalNames); }},
        {"4.EXIT", "RETURN TO MAIN MENU", nullptr}},
       nullptr},
      {"PRINTER SETUP",
       "CONFIGURE THE PRINTER PORT",
       {{"1.PRINTER PORT", "SELECT THE PRINTER PORT YOU WISH TO USE", [a] { PRN_PORT(*a); }},
        {"2.EXIT        ", "RETURN TO MAIN MENU", nullptr}},
       nullptr},
      {"QUIT", "RETURN TO DOS", {}, nullptr},
  };
}

namespace {

// Close the open pull-down and, when the newly selected pad has one, open it.
void queue_jump(App& app, int selection) {
  app.con().queue_key(wp::key::Esc);
  // A COORDS entry holds one number for a pad without items and three for a pad with a pull-down.
  // The size test keeps Enter from being queued on QUIT, where it would choose the pad and end the
  // program instead of just highlighting it.
  if (app.g.COORDS[static_cast<size_t>(selection - 1)].size() > 1) app.con().queue_key(wp::key::Enter);
}

}  // namespace

// selection is the 1-based pad number held by PULLDOWN's loop, changed in place while the item
// menu is still waiting. It wraps round: with 8 pads, Left on pad 1 gives 8.
void JUMPLEFT(App& app, int& selection, int count) {
  selection = selection <= 1 ? count : selection - 1;
  queue_jump(app, selection);
}

// The mirror of JUMPLEFT: with 8 pads, Right on pad 8 gives 1.
void JUMPRIGHT(App& app, int& selection, int count) {
  selection = selection >= count ? 1 : selection + 1;
  queue_jump(app, selection);
}

void draw_main_screen(App& app) {
  auto& scr = app.scr();
  app.cls();
  scr.double_box(1, 0, 22, 79);
  scr.single_box(19, 1, 21, 78);
  scr.say(20, 3, "USE THE ARROW KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION");
  app.color(app.g.COLOR_COMP);
  // Blanks columns 24 to 55 of the outer box's bottom edge, on the row PULLDOWN sets for the
  // prompt messages.
  scr.say(22, 24, std::string(32, ' '));
  CHECK_PSEL(app);
  // The shading covers rows 2 to 18, so it has to come before CHECK_DATE, which writes its
  // reminder on row 15. CHECK_DATE also binds or unbinds F9, so each redraw brings that key up to
  // date.
  FILL_SCREE(app);
  CHECK_DATE(app);
  CHECK_WDAT(app);
}

namespace {

// An action that fails in the file or table layer in a way no screen
// foresees shows the error alert; its Default goes back to the menu.
void run_action(App& app, const std::function<void()>& action) {
  try {
    action();
  } catch (const wp::FileError& e) {
    // The error is rebuilt with the same description, file and code but its own two flags,
    // whatever the thrower had set. Other exceptions, such as QuitProgram, pass through and end
    // the menu loop.
    wp::error_alert(app.sys, wp::FileError(e.description(), e.file(), e.dos_code(), false, true));
  }
}

}  // namespace

void PULLDOWN(App& app, const Menu& menu) {
  auto& scr = app.scr();
  auto& set = app.sys.set();
  auto& g = app.g;
  // Layout, once.
  set.wrap = true;
  scr.show_cursor(false);
  set.message_row = 22;
  set.message_center = true;
  // queue_jump reads this table too, so it must hold one entry per pad in menu order; entries are
  // appended below, hence the clearing first.
  g.COORDS.clear();
  int column = 0;
  for (const auto& pad : menu) {
    if (!pad.items.empty()) {
      size_t width = 0;
      for (const auto& item : pad.items) width = std::max(width, item.text.size());
      // Left column, bottom row and right column of the frame, whose top is row 1. ADD DATA has 6
      // items of up to 17 characters at column 0, giving {0, 8, 18}: items on rows 2 to 7, columns
      // 1 to 17, inside the border.
      g.COORDS.push_back({column, static_cast<int>(pad.items.size()) + 2, column + 1 + static_cast<int>(width)});
    } else {
      g.COORDS.push_back({column});
    }
    // Two columns separate the titles: ADD DATA is 8 long, so EDIT DATA starts at column 10.
    column += static_cast<int>(pad.title.size()) + 2;
  }

  int selected = 1;
  const int count = static_cast<int>(menu.size());
  while (selected != 0) {
    // Redrawn on every pass, since the action just run may have used the whole screen.
    draw_main_screen(app);
    EMPTY_KB(app);
    for (size_t i = 0; i < menu.size(); ++i)
      wi::MENU_PROMPT(app.ui, 0, g.COORDS[i][0], menu[i].title, menu[i].message);
    selected = wi::MENU_CHOOSE(app.ui, selected, "selected");
    if (selected == 0) break;
    const MenuPad& pad = menu[static_cast<size_t>(selected - 1)];
    // A pad with neither items nor action is the way out, as is a 0 from the bar.
    if (pad.items.empty() && !pad.action) {
      selected = 0;
      break;
    }
    if (pad.action) {
      run_action(app, pad.action);
      // selected is left alone, so the bar comes back on the same pad.
      continue;
    }
    // The pull-down of the selected pad; Left and Right jump to the next
    // pad while it is open (not in the screen an item opens).
    const CoordEntry& c = g.COORDS[static_cast<size_t>(selected - 1)];
    wp::Region under = scr.save(1, c[0], c[1], c[2]);
    scr.box(1, c[0], c[1], c[2], wp::kSingleFrame, scr.colors().standard(), ' ');
    for (size_t i = 0; i < pad.items.size(); ++i)
      wi::MENU_PROMPT(app.ui, 2 + static_cast<int>(i), c[0] + 1, pad.items[i].text, pad.items[i].message);
    int item = 1;
    int chosen;
    {
      // The inner block ends the life of jumps before the chosen action runs, so the arrow
      // bindings don't reach into its screen.
      wp::KeyScope jumps(app.con());
      // The handler changes selected, but pad and c were bound before the wait and still refer to
      // the pull-down on screen; the new number counts from the next pass.
      jumps.bind(
          wp::key::Left, [&app, &selected, count](const wp::HotKeyCall&) { JUMPLEFT(app, selected, count); },
          "OPEN THE MENU TO THE LEFT");
      jumps.bind(
          wp::key::Right, [&app, &selected, count](const wp::HotKeyCall&) { JUMPRIGHT(app, selected, count); },
          "OPEN THE MENU TO THE RIGHT");
      jumps.describe(wp::key::Enter, "CHOOSE THE ITEM (OR TYPE ITS NUMBER)");
      jumps.describe(wp::key::Esc, "BACK TO THE MENU BAR");
      chosen = wi::MENU_CHOOSE(app.ui, item, "item");
    }
    if (chosen > 0) {
      const MenuItem& it = pad.items[static_cast<size_t>(chosen - 1)];
      // EXIT items hold an empty function, and calling one would throw.
      if (it.action) run_action(app, it.action);
    }
    scr.restore(under);
  }
  // Reached only when the loop ends normally; an exception leaving PULLDOWN skips the compaction
  // and snapshot done there.
  shutdown(app);
}

}  // namespace app
