// Peak resident memory that a step adds to the benchmark's process: the
// kernel's peak is reset first (Linux clear_refs), then read back from
// VmHWM in /proc/self/status.
#pragma once
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when missing.
inline long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
  return 0;
}

template <class F>
double peak_bytes_of(F f) {
  ::malloc_trim(0);  // memory freed earlier must not hide what f takes
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = status_kb("VmRSS");
  f();
  return static_cast<double>(status_kb("VmHWM") - before) * 1024.0;
}

}  // namespace bench
