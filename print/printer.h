// Printer ports and the small routines that other screens use for counts.
#pragma once
#include <optional>
#include <string>

#include "print/ports.h"

namespace app {
class App;

// Decimal text of a count, no blanks ("-" before a negative one).
std::string INT_TO_ST(long number);

// The printer time-out, set once at start: a status query or a write
// that a printer leaves unanswered this long fails instead of waiting.
void INIT(App& app);
// Initialise serial port 4 (COM1) or 5 (COM2): 9600 baud, no parity, 8 data
// bits, 1 stop bit, when a serial line stands behind it.
void INIT_PORT(App& app, int port);
// Is the printer on port 1..5 ready?  Nothing for another port number.
std::optional<bool> CHKPRN(App& app, int port);

// The selected port code (PRINTER_PO) when it is a whole number 1..5,
// else 0: no port.
int port_code(const App& app);

// The port line on row 24; also directs the printer channel to the
// selected port (and sets up a serial port's line).
void CHECK_PSEL(App& app);

// Device name of a port code ("LPT1" .. "COM2"), "" for another code.
std::string port_device(int port);
// Direct the printer channel to a device ("LPT1" ...), replacing the
// previous destination.
void set_printer(App& app, const std::string& device);

// The port selection screen (PRINTER SETUP / "1.PRINTER PORT").
void PRN_PORT(App& app);
// The print options screen of the report destination menu.
void SET_PRINT(App& app);
// Is the printer on the selected port ready?  If not, says so, waits for a
// key and answers false.
bool CHECK_PRN(App& app);

// The spooler queue behind the selected port, by the spooler's name for it
// ("" when the port goes to a device, a file or nowhere).
std::string printer_queue(App& app);

// Does the selected port go to a spooler queue that lays out plain text
// (the standard printer type)?  Its page margins and other layout options
// then act on the job.
bool spooler_text_port(App& app);

// The printer channel: hand one finished piece of output (a report, a
// calendar, a sheet of labels) to the destination of the selected port as
// one job.  False, with a one-line reason in `error`, when the destination
// did not take it.  Job options go to the spooler (such as
// media=Custom.4x9.5in); a device or file destination takes the text alone.
// A plain-text job to a spooler queue gets the port's page margins unless
// the options set them.  `receipt`, when given, gets the queue and the
// job's number a spooler gave (number 0 for another destination).
bool print_job(App& app, const std::string& title, const std::string& text, std::string& error,
               const JobOptions& options = {}, JobReceipt* receipt = nullptr);

}  // namespace app
