// What stands behind the five printer ports on a Unix machine, and the
// status byte each port reports.
//
// Each port LPT1, LPT2, LPT3, COM1, COM2 is given a destination by the
// environment variable WEDDING_LPT1 ... WEDDING_COM2:
//   default          the print spooler's default queue
//   NAME             the spooler queue NAME (queue:NAME for any name,
//                    also one that reads like the other forms)
//   /dev/usb/lp0     an absolute path: a device; a parallel or USB printer
//                    for LPT1..LPT3, a serial line for COM1, COM2
//   file:PATH        a file that each job is appended to (a relative PATH
//                    is taken in the data directory)
//   none, or empty   unassigned
// Unset, LPT1 is the spooler's default queue and the others are unassigned.
//
// Status bytes keep the meaning of the PC BIOS ones, so the ready rules are
// the same for every kind of destination:
//   parallel (int 17h): 0x80 not busy, 0x40 acknowledge, 0x20 paper out,
//     0x10 selected, 0x08 I/O error, 0x01 time-out; ready is exactly 0x90.
//   serial line status (int 14h): 0x80 time-out, 0x40 shift register empty,
//     0x20 holding register empty, 0x10 break, 0x08 framing error, 0x04
//     parity error, 0x02 overrun, 0x01 data ready; ready is none of 0x8E.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {
class App;

struct PortTarget {
  enum class Type { None, DefaultQueue, Queue, Device, File };
  Type type = Type::None;
  std::string target;  // queue name, device path or file path
};

// Environment variable of a port code 1..5 ("" for another code).
std::string port_variable(int port);
// PortTarget of port 1..5 from the variable's value (nullptr: unset).
PortTarget parse_destination(int port, const char* value);
// PortTarget of port 1..5 from the environment now.
PortTarget port_destination(int port);

bool is_serial_port(int port);  // 4 and 5

// The ready rules.
bool parallel_ready(uint8_t status);
bool serial_ready(uint8_t status);
// The rule of a port's kind (port 1..5).
bool port_ready(int port, uint8_t status);

// How a destination stands, whatever it is; mapped to the status bits of
// the port's kind by status_byte.
enum class Condition {
  Ready,
  Stopped,       // spooler queue stopped, device off line
  Rejecting,     // spooler queue not accepting jobs, device busy
  PaperOut,
  Missing,       // no such queue, device or folder
  NoAnswer,      // the spooler or the device did not answer in time
  Unassigned,
};
uint8_t status_byte(int port, Condition c);

// Status byte of port 1..5 (nothing for another port code).
std::optional<uint8_t> port_status(App& app, int port);

// Parallel status byte from the status register that the kernel's printer
// drivers report (LPGETSTATUS): the parallel port driver gives the raw
// register (busy and error lines inverted), the USB printer driver only
// the paper-out, selected and no-error bits.
uint8_t parallel_status_from_register(uint8_t reg, bool usb);

// Seconds a printer may take before a status query or a stalled write
// counts as failed (the time-out INIT sets).
double printer_timeout(App& app);

using JobOptions = std::vector<std::pair<std::string, std::string>>;

// What the spooler said of a job it took: the queue's own name and the
// job's number there (number 0: the job did not go to a spooler).
struct JobReceipt {
  std::string queue;
  int number = 0;
};

// Page margins of a text job to a spooler queue, in points (1/72 inch).
struct PageMargins {
  double left = 18, right = 0, top = 18, bottom = 18;
};
// The margins of port 1..5: its variable WEDDING_LPT1_MARGINS ...
// WEDDING_COM2_MARGINS, else the default (a quarter inch left, at the top
// and at the bottom, which clears the border most printers cannot print
// on; none on the right, so that the 80 columns of a report at 10 to the
// inch fit on A4 as on US letter).
PageMargins port_margins(int port);
// The margins a variable's value gives: one length for all four sides, or
// four (left, right, top, bottom) separated by blanks or commas; each in
// points, or with "mm" or "in" after it.  Nothing for an unset, empty or
// unreadable value, or a length below 0 or above 4 inches.
std::optional<PageMargins> parse_margins(const char* value);
// The spooler's options for the margins (page-left, page-right, page-top,
// page-bottom), in whole points.
JobOptions margin_options(const PageMargins& m);

}  // namespace app
