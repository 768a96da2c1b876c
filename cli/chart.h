// The seating-chart command (see chart.cpp).
#pragma once
#include <string>
#include <vector>

#include "cli/commands.h"

namespace cli {

int seating_chart(const std::vector<std::string>& args, Io& io);
// `wedding place-cards`: the seated guests' folded cards (place_cards.cpp).
int place_cards(const std::vector<std::string>& args, Io& io);

// The extension of a file name in lower case, without its dot.
std::string extension(const std::string& name);
// Names of the data folder's own kinds of file, never written over by a
// drawing.
bool is_data_file_name(const std::string& name);

}  // namespace cli
