/*
 * Sorts the words of a command line in one left-to-right pass, storing each option under its long
 * name so that Args::get finds it whichever spelling was given.
 */
#include "cli/args.h"

namespace cli {

std::string Args::get(const std::string& long_name, const std::string& fallback) const {
  auto it = options.find(long_name);
  return it == options.end() ? fallback : it->second;
}

Args parse_args(const std::vector<std::string>& words, const std::vector<Option>& known) {
  Args out;
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // A lone "-" is too short to be an option and counts as positional, as does every word after
    // "--".
    if (options_end || w.size() < 2 || w[0] != '-') {
      out.positional.push_back(w);
      continue;
    }
    if (w == "--") {
      options_end = true;
      continue;
    }
    if (w == "-h" || w == "--help") {
      out.help = true;
      continue;
    }
    std::string name = w, value;
    bool inline_value = false;
    // Only a word starting with "--" is split, at its first "=": "--output=a=b" gives the value
    // "a=b".
    if (auto eq = w.find('='); w.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = w.substr(0, eq);
      value = w.substr(eq + 1);
      inline_value = true;
    }
    const Option* opt = nullptr;
    for (const auto& o : known)
      if (name == o.long_name || (!o.short_name.empty() && name == o.short_name)) opt = &o;
    if (!opt) throw UsageError("unknown option " + name);
    if (opt->takes_value && !inline_value) {
      if (i + 1 >= words.size()) throw UsageError("option " + name + " needs a value");
      // The next word is taken as it stands, even if it begins with a dash.
      value = words[++i];
    } else if (!opt->takes_value && inline_value) {
      throw UsageError("option " + name + " takes no value");
    }
    out.options[opt->long_name] = value;
  }
  return out;
}

}  // namespace cli
