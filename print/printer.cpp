#include "print/printer.h"

#include <cstdint>

#include "core/app.h"

namespace app {

std::string INT_TO_ST(long number) {
  auto v = static_cast<int16_t>(static_cast<uint16_t>(number & 0xFFFF));
  return std::to_string(v);
}

void INIT(App& app) { app.sys.set().printer_on = false; }

void INIT_PORT(App&, int) {}

std::optional<bool> CHKPRN(App&, int port) {
  if (port < 1 || port > 5) return std::nullopt;
  return false;
}

std::string port_device(int port) {
  switch (port) {
    case 1: return "LPT1";
    case 2: return "LPT2";
    case 3: return "LPT3";
    case 4: return "COM1";
    case 5: return "COM2";
    default: return "";
  }
}

void set_printer(App& app, const std::string& device) { app.sys.set().printer_device = device; }

bool print_job(App&, const std::string&, const std::string&, std::string& error) {
  error = "no printer is connected";
  return false;
}

}  // namespace app

namespace app {

void PRN_PORT(App&) {}
void SET_PRINT(App&) {}
bool CHECK_PRN(App&) { return false; }

}  // namespace app
