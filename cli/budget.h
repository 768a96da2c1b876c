// `wedding budget AMOUNT`: the whole budget of the wedding (BUDGET.MEM).
#pragma once
#include <string>
#include <vector>

#include "cli/commands.h"

namespace cli {

// Sets the whole budget of the data folder in the current directory.
int budget_command(const std::vector<std::string>& args, Io& io);

}  // namespace cli
