// Decoding of terminal input bytes into the program's keys and mouse
// reports.  Pure code: no terminal, no curses, no clock of its own.
//
// The decoder takes one event at a time from a ByteSource.  It reads what it
// needs and, when a sequence is not complete yet, pushes the bytes back and
// says NeedMore; the caller waits for more bytes and tries again.  Whether a
// lone Esc is the Esc key or the start of a sequence depends on time, so the
// time since the last byte arrived is an argument: an ESC with nothing after
// it is the Esc key once that time reaches the Esc timeout.
//
// Wire formats understood:
//   ESC [ params final      CSI keys of xterm, vt220, rxvt and the Linux
//                           console, with xterm modifiers (ESC [ 1 ; 5 D)
//   ESC [ [ A..E            Linux console F1..F5
//   ESC O final             SS3 keys (F1..F4, application cursor keys, rxvt
//                           Ctrl+arrows, keypad)
//   ESC [ < b ; x ; y M/m   SGR mouse report (press/motion M, release m)
//   ESC [ M b x y           legacy X10 mouse report (bytes offset by 32)
//   8-bit text              in a locale that is not UTF-8 (DecoderState::narrow)
//   UTF-8 text              converted to code page 437; combining accents
//                           that arrive with their letter are composed with
//                           it first (e and U+0301 as é); an accented
//                           letter the code page lacks becomes its nearest
//                           letter (Ł as L), any other character without a
//                           code page 437 form is refused
//   ESC ] / P / _ / X / ^   control strings (OSC, DCS, APC, SOS, PM) up to
//     ... BEL or ESC \       their end, read whole and ignored: a window
//                           title report or a terminal's answer is no key
//   ESC char                a key pressed with Alt (or Meta): read whole and
//                           ignored, since the program has no Alt keys
//   ^C                      the Esc key: Ctrl+C leaves a screen as Esc does
//                           and never stores (in the PC scheme it would be
//                           PgDn, which stores a form)
//   ^Z                      the suspend key (Status::Suspend), for the
//                           backend to stop the program as a shell job
// Only an ESC that nothing follows within the Esc timeout, or one followed
// by another ESC, is the Esc key.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "term/backend.h"

namespace wp::term {

// Milliseconds after which a lone ESC counts as the Esc key.
constexpr int kEscTimeoutMs = 50;
// The terminal backend's wait when ESCDELAY does not say: long enough for
// the bytes of one key that a laggy link (or a multiplexer: GNU screen
// waits 300 ms, tmux 500 ms) delivers apart, short enough for Esc to feel
// prompt.
constexpr int kDefaultEscDelayMs = 300;

// Bytes received from the terminal and not decoded yet.
class ByteSource {
 public:
  void feed(std::string_view bytes) {
    for (unsigned char c : bytes) buf_.push_back(c);
  }
  std::optional<uint8_t> get() {
    if (buf_.empty()) return std::nullopt;
    uint8_t c = buf_.front();
    buf_.pop_front();
    return c;
  }
  // Put a byte back in front of the others (the next get() returns it).
  void unget(uint8_t c) { buf_.push_front(c); }
  bool empty() const { return buf_.empty(); }
  size_t size() const { return buf_.size(); }
  void clear() { buf_.clear(); }

 private:
  std::deque<uint8_t> buf_;
};

// What the decoder remembers between events: the mouse buttons held, since
// SGR and X10 reports describe one button change, not the whole state.
struct DecoderState {
  int buttons = 0;  // 1 left, 2 right, 4 middle
  // Inside a control string too long to hold whole: its bytes are dropped
  // up to its end.
  bool skipping_string = false;
  // Set once by the terminal backend: the Backspace key sends ^H (terminfo
  // kbs, or the tty's erase character), so ^H is Backspace and not
  // Ctrl+Backspace.
  bool bs_is_backspace = false;
  // Set by the terminal backend when the locale's character set is not
  // UTF-8: the code page character of each byte 0x80..0xFF (-1: none, the
  // byte is refused).  Null: text is UTF-8.
  std::shared_ptr<const std::array<int16_t, 128>> narrow;
};

struct Decoded {
  enum class Status {
    Accepted,  // bytes consumed, `event` holds the key or mouse report
    Ignored,   // bytes consumed, nothing for the program (wheel, Alt keys,
               // unknown or broken escape sequences)
    Rejected,  // bytes consumed and refused: malformed UTF-8 or a character
               // without a code page 437 form (the backend rings the bell)
    NeedMore,  // an incomplete sequence; nothing consumed
    Suspend,   // bytes consumed: the suspend key (Ctrl+Z)
  };
  Status status = Status::NeedMore;
  InputEvent event;
};

// DecoderState::narrow for an 8-bit character set: each byte 0x80..0xFF
// as the code page character of the Unicode character `to_unicode` gives
// for it (0: the set has none there), by the rule of UTF-8 text: the code
// page's own form, else the nearest letter (Ø as O), else -1 (refused).
std::array<int16_t, 128> narrow_keys(const std::function<char32_t(uint8_t)>& to_unicode);

// Decode one event from the front of `in`.  `idle_ms` is the time since the
// last byte arrived; once it reaches `esc_timeout_ms`, an incomplete
// sequence is settled instead of waiting: a lone ESC (or ESC [ / ESC O with
// nothing after) gives the Esc key and leaves the rest, a longer broken
// sequence or truncated UTF-8 is dropped.  Returns NeedMore on empty input.
Decoded decode(ByteSource& in, DecoderState& state, int idle_ms,
               int esc_timeout_ms = kEscTimeoutMs);

}  // namespace wp::term
