// The seating-chart command (see chart.cpp).
#pragma once
#include <string>
#include <vector>

#include "cli/commands.h"

namespace cli {

int seating_chart(const std::vector<std::string>& args, Io& io);
// `wedding place-cards`: the seated guests' folded cards (place_cards.cpp).
int place_cards(const std::vector<std::string>& args, Io& io);


}  // namespace cli
