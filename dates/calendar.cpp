// The pop-up calendar and the month menu of the important-dates screens.
#include <string>

#include "core/app.h"
#include "dates/dates.h"
#include "input/menu.h"
#include "platform/date.h"
#include "term/keys.h"

namespace app {
namespace {

// Double vertical and single horizontal lines: top-left, top, top-right,
// right, bottom-right, bottom, bottom-left, left.
constexpr char kCalendarFrame[] = "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA";
// The hint goes on row 12 and the frame spans rows 13 to 22, so this rectangle covers both when
// the screen is saved.
constexpr int kCalTop = 12, kCalLeft = 24, kCalBottom = 22, kCalRight = 54;
constexpr int kGridCol = 25, kGridWidth = 28;

}  // namespace

// Expects month in 1 to 12 and the frame and colors already set by the caller. The year is always
// today's.
void DRAW_CAL(App& app, int month) {
  auto& scr = app.scr();
  int y, m, d;
  wp::date::to_ymd(app.today(), y, m, d);
  const int32_t first = wp::date::from_ymd(y, month, 1);
  // A month starting on Wednesday has dow 4, so three cells stay blank before day 1.
  const int empty = wp::date::dow(first) - 1;  // Sunday first
  const int days = wp::date::days_in_month(y, month);

  scr.clear_region(14, kGridCol, 21, 53);
  std::string name = wp::date::month_name(month);
  // "September" has 9 letters: (28 - 9) / 2 gives 9 blanks on the left and leaves 10 on the right.
  size_t left = (kGridWidth - name.size()) / 2;  // the odd blank goes right
  std::string title = std::string(left, ' ') + name;
  title.resize(kGridWidth, ' ');
  scr.say(14, kGridCol, title);
  scr.say(15, kGridCol, " Sun Mon Tue Wed Thu Fri Sat");
  int next = 1;
  // Six weeks are needed when a 31-day month starts on Saturday: 6 + 31 = 37 cells, more than five
  // rows hold. The last lands on row 21, just above the frame's bottom.
  for (int w = 1; w <= 6; ++w) {
    std::string line;
    for (int cell = 0; cell < 7; ++cell) {
      if ((w == 1 && cell < empty) || next > days) {
        line += "    ";
      } else {
        std::string num = std::to_string(next++);
        line += std::string(4 - num.size(), ' ') + num;
      }
    }
    scr.say(15 + w, kGridCol, line);
  }
}

void POPCALEND(App& app) {
  auto& scr = app.scr();
  auto& con = app.con();
  const wp::Region saved = scr.save(kCalTop, kCalLeft, kCalBottom, kCalRight);
  const int row = scr.cursor_row(), col = scr.cursor_col();
  const bool visible = scr.cursor_visible();
  const wp::ColorSet colors = scr.colors();
  scr.show_cursor(false);

  int month = wp::date::month(app.today());
  app.color(app.g.STAND_OUT);
  scr.say(kCalTop, 28, "USE PgUp/PgDn, OR Esc");
  app.color(app.g.COLOR_COMP);
  scr.box(13, kCalLeft, kCalBottom, kCalRight, kCalendarFrame, scr.colors().standard(), ' ');
  DRAW_CAL(app, month);
  // A plain key read: hot keys do nothing here.
  for (int k = con.wait_key(); k != wp::key::Esc; k = con.wait_key()) {
    switch (k) {
      // Paging wraps within the same year: December is followed by January of the current year.
      case wp::key::PgDn: month = month == 12 ? 1 : month + 1; break;
      case wp::key::PgUp: month = month == 1 ? 12 : month - 1; break;
      case wp::key::Home: month = 1; break;
      case wp::key::End: month = 12; break;
      // Goes on to the loop's next key read, skipping the redraw.
      default: continue;
    }
    DRAW_CAL(app, month);
  }
  scr.show_cursor(visible);
  scr.restore(saved);
  scr.set_colors(colors);
  scr.set_cursor(row, col);
}

// Leaves its screen standing, unlike POPCALEND; the caller has to repaint.
int MONTHES_ME(App& app) {
  auto& scr = app.scr();
  app.color(app.g.COLOR_COMP);
  scr.double_box(2, 0, 22, 79);
  scr.single_box(19, 1, 21, 78);
  app.color(app.g.HELP_TEXT);
  scr.double_box(3, 32, 5, 50);
  scr.say(4, 35, "MONTHES MENU");
  app.color(app.g.COLOR_COMP);
  scr.say(20, 2, "USE THE    KEYS THEN PRESS ENTER, OR PRESS THE LETTER OF THE MENU SELECTION");
  // The arrows fill columns 10 and 11, inside the gap left in the text above.
  scr.say(20, 10, "\x18");
  scr.say(20, 11, "\x19");
  // Blanks columns 24 to 56 of the outer box's bottom border, so it must follow double_box.
  scr.say(22, 24, std::string(33, ' '));
  month_prompts(app);
  // The menu opens on the month chosen last time in the run.
  app.g.LEVEL1 = wi::MENU_CHOOSE(app.ui, app.g.LEVEL1, "LEVEL1", "MONTHES_ME");
  return app.g.LEVEL1;
}

}  // namespace app
