// Important dates: the opener, the add loop, the editor, the view screen
// of a near date, the lists, the deletion pop-up, the pop-up calendar and
// the month menu.
#pragma once
#include <cstdint>
#include <string>

#include "data/months.h"
#include "data/recflow.h"

namespace app {
class App;

// Open the date table (work area 4, index dates); mode "A" runs the add
// flow, "E" the edit flow, anything else only opens.
void DATES_CHEC(App& app, const std::string& mode);

// The date table's screens and rules, as the shared record flows run them.
const RecordFlow& date_flow();

void ADD_DATE(App& app);     // the add loop (DATES open and selected, index dates)
void ED_DATE(App& app);      // the editor
void EDIT_TARGE(App& app);   // view and edit the current date (from the near-dates list)
void ADD_DATES_(App& app);   // add form and its one field on the current record
void EDIT_DATES(App& app, char mode);  // edit form: 'E' editor, 'V' view screen
bool DATE_LIST(App& app, bool popup, char mode, FlowLists& lists);
void LIST_DATE(App& app);    // paged listing
void DEL_DATE(App& app, char mode, FlowLists& lists);  // deletion pop-up: one date or a whole month

// The list of the important dates due within the next 7 days.
void LIST_DATES(App& app);
// A date 0 to 7 days after today, both included (the empty date never).
bool near_date(int32_t date, int32_t today);

// The pop-up calendar (F9 in the date screens): restores the screen, the
// cursor position and its visibility when it closes.
void POPCALEND(App& app);
// One month of today's year into the pop-up's frame.
void DRAW_CAL(App& app, int month);
// The month menu: 1 to 12, 0 on Esc (also left in LEVEL1).
int MONTHES_ME(App& app);

// The first line of a memo wrapped at word boundaries into lines of
// `width` characters (no padding).
std::string memo_first_line(const std::string& memo, size_t width);

}  // namespace app
