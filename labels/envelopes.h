// Invitation envelopes: the envelope size screen and the outside (formal
// name and address) and inside (informal name) envelopes of the guests.
//
// An envelope is laid out on a grid of 10 characters and 6 lines to the
// inch, its length across and its width down.  The outside address block
// starts two fifths across (further left when a line would not fit) and
// just above the middle; the inside name is centred on the middle line.
// Standard printers get that grid as plain text, one form feed per
// envelope.  Laser printers (PCL) get one page per envelope: the page
// length of the envelope, landscape, and every line placed by a cursor
// position in dots (300 to the inch).
#pragma once
#include <string>
#include <vector>

#include "print/ports.h"

namespace app {
class App;

enum class EnvelopeKind { Outside, Inside };

struct EnvelopeSize {
  double length = 6.5, width = 5.0;  // inches
};

// One envelope: the lines of its address block (blank lines squeezed).
using EnvelopeBlock = std::vector<std::string>;

// The bytes for the printer, standard type and laser type; the return
// address (none when empty) goes at the top left of every envelope, from
// the second line and the fourth column.
std::string standard_envelopes(const std::vector<EnvelopeBlock>& blocks, EnvelopeSize size, EnvelopeKind kind,
                               const EnvelopeBlock& return_address = {});
std::string laser_envelopes(const std::vector<EnvelopeBlock>& blocks, EnvelopeSize size, EnvelopeKind kind,
                            const EnvelopeBlock& return_address = {});

// The return address of the outside envelopes: the lines of the text file
// RETURN.TXT in the data folder (UTF-8, or code page 437), at most four,
// blank lines at the end left out; none when there is no such file.
constexpr const char* kReturnAddressFile = "RETURN.TXT";
constexpr int kReturnAddressLines = 4;
EnvelopeBlock read_return_address(const std::string& path);

// The return address fitted to an envelope of `size`: a line longer than
// the room at the top left goes on, broken after a word, on the lines the
// four leave; what finds no line is cut and `cut` (when given) gets the
// first line that lost text, whole.
EnvelopeBlock fit_return_address(const EnvelopeBlock& lines, EnvelopeSize size, std::string* cut = nullptr);

// The spooler's options for an envelope job: the envelope's media, long
// side across (landscape), and no page margins, since the text is placed
// on the envelope's own grid.
JobOptions envelope_options(EnvelopeSize size);
// A sheet of text for a laser printer: the reset, the text set-up the
// envelopes use (PC-8 symbols, Courier 10 to the inch, 6 lines to the inch,
// no margins), the text, and the final reset.
std::string laser_sheet(const std::string& text);
// What laser_sheet() puts before and after the text.
std::string laser_sheet_start();
std::string laser_sheet_end();
// What the screen shows: each block, a blank line after it.
std::string screen_envelopes(const std::vector<EnvelopeBlock>& blocks);
// The job's media size for the spooler: short side by long side, in inches
// ("Custom.5x6.5in").
std::string envelope_media(EnvelopeSize size);
// A number as the screens and media names write it: no trailing zeros ("6.5", "5").
std::string inches_text(double v);

// INVITATIONS "1.ENVELOPE SIZE": the length and width within their limits
// (MIN_LEN..MAX_LEN, MIN_WID..MAX_WID), saved in ESIZE.MEM; Esc keeps the
// old size.
void ENV_SIZE(App& app);
// INVITATIONS "2.FORMAL NAME  " (outside) and "3.INFORMAL NAME" (inside):
// one envelope per guest in name order; guests without a formal name are
// left out, and inside envelopes also leave out guests without an informal
// name.
void ENVELOPES(App& app, EnvelopeKind kind);

}  // namespace app
