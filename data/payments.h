// What the costs owe: the whole budget (BUDGET.MEM), the PAYMENTS window
// over a cost's record (its budget, what is paid so far, the next payment's
// date, the balance), and the payments due soon that the reminder lists
// with the important dates.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {
class App;

// The settings file of the whole budget, and its one variable (N).
inline constexpr const char kBudgetFile[] = "BUDGET.MEM";
inline constexpr const char kBudgetVar[] = "BUDGET";
// The largest whole budget the screen and the command take.
inline constexpr double kMaxBudget = 9999999.99;

// The whole budget in the settings file at `path`; nullopt when there is
// no file.  A damaged file, or one whose BUDGET is missing, not a number
// or out of range, throws wp::FileError naming the file.
std::optional<double> read_budget(const std::string& path);
// Write it (temporary file, fsync, rename).
void write_budget(const std::string& path, double budget);
// The folder's whole budget: 0 when none is set; a damaged file shows the
// error alert and counts as none.
double whole_budget(App& app);

// The screen that sets the whole budget (from the cost reports' menu):
// Esc, or the amount it had, leaves the file as it was.
void BUDGET_SCREEN(App& app);

// What is still owed on a cost.
double balance_of(double cost, double paid);

// The PAYMENTS window over the current record of COSTS (open and
// selected): budget, paid so far and the next payment's due date are
// edited in the record; a payment typed there is added to what is paid;
// the balance is shown worked out.  Esc leaves the three fields as they
// were.  The caller puts back the screen under the window.
void PAYMENTS(App& app);
// The masks of the window's fields by field name (what an import of costs
// holds these fields to).
const std::map<std::string, std::string>& payment_pictures();

// A payment due: a cost with something still owed whose due date is 0 to
// 7 days after today (as near_date counts the important dates).
struct DuePayment {
  uint32_t recno = 0;
  int32_t due = 0;
  double owed = 0;
  std::string item;
};
// The costs' payments due now, by due date.  Only looks: the table is read
// as it is (none when it is missing, cannot be read or lacks the payment
// fields yet), left open only when it was, and the selected area and the
// record pointer stay as they were.
std::vector<DuePayment> payments_due(App& app, int32_t today);
// The line of a payment due in the reminder's list of near dates: the date
// as the dates' lines show it, "PAYMENT", the amount and the item.
std::string payment_line(const DuePayment& p);

}  // namespace app
