// Command-line options of the `wedding COMMAND` commands: "-o FILE",
// "--output FILE", "--output=FILE", flags such as "--bom", "--" ending the
// options, and the positional words in order.
#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

struct Option {
  std::string long_name;   // "--output"
  std::string short_name;  // "-o", or "" for none
  bool takes_value = false;
};

struct Args {
  // Given options by long name: the value, or "" for a flag.
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
  bool help = false;  // -h or --help was given
  bool has(const std::string& long_name) const { return options.count(long_name) != 0; }
  std::string get(const std::string& long_name, const std::string& fallback = "") const;
};

// A command line the command cannot take; its text is the reason.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws UsageError for an unknown option or a missing value.
Args parse_args(const std::vector<std::string>& words, const std::vector<Option>& known);

}  // namespace cli
