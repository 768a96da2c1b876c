/*
 * Takes one typed amount and stores it as the budget of the data folder. The amount is parsed
 * before the folder is locked, so a mistyped one is refused without touching the folder; the
 * exclusive lock is then asked for before the costs table is looked for and the budget written.
 * Bad input, a lock not obtained and a missing costs table give Refused, while a write that throws
 * FileError gives BadData.
 */
#include "cli/budget.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "data/payments.h"
#include "data/tables.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

namespace cli {
namespace {

constexpr const char kUsage[] =
    "usage: wedding budget AMOUNT\n"
    "Sets the whole budget of the wedding (BUDGET.MEM) of the data folder in the\n"
    "current directory: AMOUNT in dollars, with at most two decimals, from 0 to\n"
    "9999999.99 (a leading $ is taken).  The budget report sets the costs against it.\n"
    "  -h, --help   this text\n";

// Dollars and cents as typed; nothing for another text.
std::optional<double> amount_of(std::string text) {
  if (!text.empty() && text.front() == '$') text.erase(0, 1);
  if (text.empty() || text.size() > 12) return std::nullopt;
  size_t dot = text.find('.');
  size_t digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the first point is skipped; a second one, as in 1.2.3, fails the digit test. Without a
    // point, dot is npos, which i never reaches.
    if (i == dot) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    ++digits;
  }
  // "12." and ".5" pass, "." has no digit, and "12.345" is refused because 6 - 2 - 1 leaves 3
  // decimals.
  if (digits == 0 || (dot != std::string::npos && text.size() - dot - 1 > 2)) return std::nullopt;
  double v = std::stod(text);
  if (v > app::kMaxBudget) return std::nullopt;
  return v;
}

}  // namespace

int budget_command(const std::vector<std::string>& words, Io& io) {
  int status;
  auto a = read_command_line(io, {"budget", kUsage, {}, 1, "give the whole budget as one amount"}, words, &status);
  if (!a) return status;
  std::optional<double> amount = amount_of(a->positional[0]);
  if (!amount) {
    io.err << "wedding budget: " << a->positional[0] << " is not an amount from 0 to 9999999.99\n" << kUsage;
    return Refused;
  }
  auto lock = lock_folder(io, "budget", wp::fs::FolderLock::Mode::Exclusive);
  if (!lock) return Refused;
  const std::string dir = io.dir.empty() ? "." : io.dir;
  const std::string costs = app::table_def(app::COSTS).file;
  if (!wp::fs::exists(dir, costs)) {
    io.err << "wedding budget: " << folder_name(dir) << " has no " << costs << "\n";
    return Refused;
  }
  try {
    app::write_budget(wp::fs::resolve(dir, app::kBudgetFile), *amount);
  } catch (const wp::FileError& e) {
    io.err << "wedding budget: " << e.what() << "\n";
    return BadData;
  }
  return Done;
}

}  // namespace cli
