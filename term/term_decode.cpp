#include "term/term_decode.h"

#include <utf8proc.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "term/keys.h"

namespace wp::term {
namespace {

using Status = Decoded::Status;

// Reads from the source and remembers what it took, so that an incomplete
// sequence can be put back as it was.
class Reader {
 public:
  explicit Reader(ByteSource& in) : in_(in) {}
  std::optional<uint8_t> next() {
    auto c = in_.get();
    if (c) taken_.push_back(*c);
    return c;
  }
  // Put back everything taken (an incomplete sequence).
  void restore() { give_back(taken_.size()); }
  // Put back the last n bytes taken (they belong to the next event).
  void give_back(size_t n) {
    for (size_t i = 0; i < n && !taken_.empty(); ++i) {
      in_.unget(taken_.back());
      taken_.pop_back();
    }
  }
  size_t taken() const { return taken_.size(); }

 private:
  ByteSource& in_;
  std::vector<uint8_t> taken_;
};

Decoded accepted(InputEvent e) { return {Status::Accepted, e}; }
Decoded key_event(int k) { return accepted(InputEvent::make_key(k)); }
Decoded status(Status s) { return {s, InputEvent{}}; }

// --- key tables -------------------------------------------------------------

// Single bytes below 0x20 and DEL.  0 means "no key".  ^C is Esc and ^Z
// the suspend key (decode() takes it before this table).  The terminal's
// Backspace key sends DEL; Ctrl+Backspace sends BS (^H) in xterm and tmux
// (unless DecoderState::bs_is_backspace says Backspace sends it).
// Ctrl+\ ] ^ _ would collide with F1 and the Ctrl+Home/PgDn/PgUp codes, so
// they are dropped.
constexpr std::array<int, 32> kControl = {
    0,        1,  2,  key::Esc,  4,  5,  6,  7,
    key::CtrlBackspace, key::Tab, key::Enter, 11, 12, key::Enter, 14, 15,
    16,       17, 18, 19, 20, 21, 22, 23,
    24,       25, 26, key::Esc, 0, 0, 0, 0,
};

// Numbered keys of the "ESC [ n ~" family (vt220, xterm, rxvt, Linux).
int tilde_key(int n) {
  switch (n) {
    case 1: case 7: return key::Home;  // 7: rxvt
    case 2: return key::Ins;
    case 3: return key::Del;
    case 4: case 8: return key::End;   // 8: rxvt
    case 5: return key::PgUp;
    case 6: return key::PgDn;
    case 11: return key::F1;
    case 12: return key::F2;
    case 13: return key::F3;
    case 14: return key::F4;
    case 15: return key::F5;
    case 17: return key::F6;
    case 18: return key::F7;
    case 19: return key::F8;
    case 20: return key::F9;
    case 21: return key::F10;
    default: return key::None;
  }
}

// Final letters shared by CSI and SS3 forms.
int letter_key(uint8_t c) {
  switch (c) {
    case 'A': return key::Up;
    case 'B': return key::Down;
    case 'C': return key::Right;
    case 'D': return key::Left;
    case 'H': return key::Home;
    case 'F': return key::End;
    case 'P': return key::F1;
    case 'Q': return key::F2;
    case 'R': return key::F3;
    case 'S': return key::F4;
    default: return key::None;
  }
}

// SS3 keypad in application mode (ESC O p .. ESC O y are the digits) and
// the rxvt Ctrl+arrows (ESC O a..d).
int ss3_extra_key(uint8_t c) {
  if (c >= 'p' && c <= 'y') return '0' + (c - 'p');
  switch (c) {
    case 'M': return key::Enter;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    case 'a': return key::Up;
    case 'b': return key::Down;
    case 'c': return key::CtrlRight;
    case 'd': return key::CtrlLeft;
    default: return key::None;
  }
}

// The Ctrl+ form of a cursor key, where the program has one.
int with_ctrl(int k) {
  switch (k) {
    case key::Left: return key::CtrlLeft;
    case key::Right: return key::CtrlRight;
    case key::Home: return key::CtrlHome;
    case key::End: return key::CtrlEnd;
    case key::PgUp: return key::CtrlPgUp;
    case key::PgDn: return key::CtrlPgDn;
    default: return k;
  }
}

// Apply an xterm modifier parameter (1 + shift 1 + alt 2 + ctrl 4 + meta 8).
// Shift alone gives the plain key; Alt or Meta without Ctrl is dropped.
Decoded modified(int k, int mod) {
  if (k == key::None) return status(Status::Ignored);
  if (mod <= 1) return key_event(k);
  int m = mod - 1;
  if (m & 4) return key_event(with_ctrl(k));
  if (m & 10) return status(Status::Ignored);
  return key_event(k);
}

// --- escape sequences --------------------------------------------------------

constexpr size_t kMaxSequence = 32;

// What to do when a sequence is cut short.  Before the timeout: wait.
// After it: "ESC [" or "ESC O" alone were an Esc key press followed by a
// character, anything longer is dropped.
Decoded incomplete(Reader& r, bool timed_out) {
  if (!timed_out) {
    r.restore();
    return status(Status::NeedMore);
  }
  if (r.taken() <= 2) {
    r.give_back(r.taken() - 1);
    return key_event(key::Esc);
  }
  return status(Status::Ignored);
}

int mouse_bit(int b) {
  static constexpr int kBits[4] = {1, 4, 2, 0};  // left, middle, right, none
  return kBits[b & 3];
}

// Expects ESC [ < already read.  Parameters b ; x ; y then M (press or
// motion) or m (release); x and y count from 1.
Decoded sgr_mouse(Reader& r, DecoderState& st, bool timed_out) {
  int p[3] = {0, 0, 0};
  int n = 0;
  bool digits = false;
  bool broken = false;
  for (;;) {
    auto c = r.next();
    if (!c) return incomplete(r, timed_out);
    if (r.taken() > kMaxSequence) return status(Status::Ignored);
    if (*c >= '0' && *c <= '9') {
      if (p[n] < 100000) p[n] = p[n] * 10 + (*c - '0');
      digits = true;
    } else if (*c == ';') {
      if (!digits || n == 2) broken = true;  // read on to the final byte
      if (n < 2) ++n;
      digits = false;
    } else if (*c == 'M' || *c == 'm') {
      if (broken || !digits || n != 2) return status(Status::Ignored);
      int b = p[0], x = p[1], y = p[2];
      if (x < 1 || y < 1 || (b & (64 | 128))) return status(Status::Ignored);  // wheel, extra buttons
      int bit = mouse_bit(b);
      if (*c == 'm') {
        st.buttons &= bit ? ~bit : 0;
      } else {
        st.buttons |= bit;  // a press, or motion with that button held
      }
      return accepted(InputEvent::make_mouse(st.buttons, y - 1, x - 1));
    } else if (*c >= 0x40 && *c <= 0x7E) {
      return status(Status::Ignored);  // the final byte of something else
    } else {
      // A control byte (or ESC): drop the broken report, keep this byte.
      r.give_back(1);
      return status(Status::Ignored);
    }
  }
}

// Expects ESC [ M already read; three bytes follow, each offset by 32:
// button code, column, row (counting from 1).
Decoded x10_mouse(Reader& r, DecoderState& st, bool timed_out) {
  int v[3];
  for (int i = 0; i < 3; ++i) {
    auto c = r.next();
    if (!c) return incomplete(r, timed_out);
    v[i] = *c - 32;
  }
  int b = v[0], x = v[1], y = v[2];
  if (b < 0 || x < 1 || y < 1 || (b & (64 | 128))) return status(Status::Ignored);
  if ((b & 3) == 3) {
    if (!(b & 32)) st.buttons = 0;  // X10 releases do not say which button
  } else {
    st.buttons |= mouse_bit(b);
  }
  return accepted(InputEvent::make_mouse(st.buttons, y - 1, x - 1));
}

// Expects ESC [ already read.
Decoded csi(Reader& r, DecoderState& st, bool timed_out) {
  auto first = r.next();
  if (!first) return incomplete(r, timed_out);
  if (*first == '<') return sgr_mouse(r, st, timed_out);
  if (*first == 'M') return x10_mouse(r, st, timed_out);
  if (*first == '[') {  // Linux console F1..F5: ESC [ [ A..E
    auto c = r.next();
    if (!c) return incomplete(r, timed_out);
    if (*c >= 'A' && *c <= 'E') return key_event(key::f(*c - 'A' + 1));
    return status(Status::Ignored);
  }
  r.give_back(1);

  std::array<int, 4> p{};
  int n = 0;
  bool private_marker = false;
  bool intermediate = false;
  for (;;) {
    auto c = r.next();
    if (!c) return incomplete(r, timed_out);
    if (r.taken() > kMaxSequence) return status(Status::Ignored);
    uint8_t b = *c;
    if (b >= '0' && b <= '9') {
      if (n < 4 && p[n] < 10000) p[n] = p[n] * 10 + (b - '0');
    } else if (b == ';' || b == ':') {
      ++n;
    } else if (b >= 0x3C && b <= 0x3F) {
      private_marker = true;  // replies and private forms; no keys among them
    } else if (b >= 0x20 && b <= 0x2F) {
      intermediate = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      if (private_marker || intermediate) return status(Status::Ignored);
      int mod = n >= 1 ? p[1] : 1;
      switch (b) {
        case '~': return modified(tilde_key(p[0]), mod);
        case '^': return modified(tilde_key(p[0]), 5);  // rxvt Ctrl+
        case '@': return modified(tilde_key(p[0]), 6);  // rxvt Ctrl+Shift+
        case '$': return modified(tilde_key(p[0]), 2);  // rxvt Shift+
        case 'Z': return key_event(key::ShiftTab);
        case 'a': return key_event(key::Up);     // rxvt Shift+arrows
        case 'b': return key_event(key::Down);
        case 'c': return key_event(key::Right);
        case 'd': return key_event(key::Left);
        default: return modified(letter_key(b), mod);
      }
    } else {
      // A control byte (or ESC) inside the sequence: drop the broken
      // sequence and decode that byte afresh.
      r.give_back(1);
      return status(Status::Ignored);
    }
  }
}

// Expects ESC O already read.  Old xterms put a modifier digit before the
// final letter (ESC O 5 D).
Decoded ss3(Reader& r, bool timed_out) {
  int mod = 1;
  for (;;) {
    auto c = r.next();
    if (!c) return incomplete(r, timed_out);
    if (*c >= '0' && *c <= '9' && r.taken() < 6) {
      mod = *c - '0';
      continue;
    }
    if (*c < 0x40 || *c > 0x7E) {
      r.give_back(1);
      return status(Status::Ignored);
    }
    int k = letter_key(*c);
    if (k == key::None) k = ss3_extra_key(*c);
    return modified(k, mod);
  }
}

// --- control strings -----------------------------------------------------------

// Longest control string held whole; the rest of a longer one is skipped.
constexpr size_t kMaxControlString = 4096;

bool starts_control_string(uint8_t c) {
  return c == ']' || c == 'P' || c == '_' || c == 'X' || c == '^';
}

// Reads up to the end of a control string: BEL, or ESC \ (string
// terminator).  An ESC followed by anything else ends the string there and
// starts the next event.
enum class StringEnd { Found, Broken, Missing };
StringEnd to_string_end(Reader& r) {
  for (;;) {
    auto c = r.next();
    if (!c) return StringEnd::Missing;
    if (*c == 0x07) return StringEnd::Found;
    if (*c == 0x1B) {
      auto n = r.next();
      if (!n) {
        r.give_back(1);
        return StringEnd::Missing;
      }
      if (*n == '\\') return StringEnd::Found;
      r.give_back(2);
      return StringEnd::Broken;
    }
    if (r.taken() > kMaxControlString) return StringEnd::Missing;
  }
}

// Expects ESC and the string's introducer already read.
Decoded control_string(Reader& r, DecoderState& st, bool timed_out) {
  StringEnd end = to_string_end(r);
  if (end != StringEnd::Missing) return status(Status::Ignored);
  if (r.taken() > kMaxControlString) {
    st.skipping_string = true;
    return status(Status::Ignored);
  }
  if (!timed_out) {
    r.restore();
    return status(Status::NeedMore);
  }
  // Cut short for good (or ESC and a letter, Alt+P say): dropped.
  return status(Status::Ignored);
}

// The rest of an over-long control string.
Decoded skip_string(Reader& r, DecoderState& st) {
  if (to_string_end(r) != StringEnd::Missing) st.skipping_string = false;
  return status(Status::Ignored);
}

Decoded utf8(Reader& r, uint8_t lead, bool timed_out);

// Expects ESC and one more byte (not '[', 'O' or a control string's
// introducer) already read: a key pressed with Alt.  An ESC after the ESC
// is the Esc key and then whatever the second ESC starts.
Decoded alt_key(Reader& r, uint8_t c, bool narrow, bool timed_out) {
  if (c == 0x1B) {
    r.give_back(1);
    return key_event(key::Esc);
  }
  if (c >= 0x80 && !narrow) {  // in an 8-bit set the character is this byte alone
    Decoded d = utf8(r, c, timed_out);
    if (d.status == Status::NeedMore) return d;
  }
  return status(Status::Ignored);
}

// --- UTF-8 ---------------------------------------------------------------------

// One UTF-8 character read whole (Accepted, `u`), cut short (NeedMore, its
// bytes still taken) or malformed (Rejected, the byte that broke it given
// back).
struct Scalar {
  Status status;
  char32_t u = 0;
};

// Expects the lead byte already read.  Refuses overlong forms, surrogates
// and stray continuation bytes.
Scalar read_utf8(Reader& r, uint8_t lead) {
  int extra;
  char32_t u;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; u = lead & 0x1F; }
  else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2; u = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3; u = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {Status::Rejected};
  }
  for (int i = 0; i < extra; ++i) {
    auto c = r.next();
    if (!c) return {Status::NeedMore};
    uint8_t l = i == 0 ? lo : 0x80, h = i == 0 ? hi : 0xBF;
    if (*c < l || *c > h) {
      r.give_back(1);
      return {Status::Rejected};
    }
    u = (u << 6) | (*c & 0x3F);
  }
  return {Status::Accepted, u};
}

// A combining mark: an accent sent after its letter.
bool is_mark(char32_t u) {
  auto c = utf8proc_category(static_cast<utf8proc_int32_t>(u));
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

// The character that a letter and the combining marks after it make (NFC):
// "e" and U+0301 are "é".  Where they compose to no single character, the
// letter as composed as it gets, the rest of the marks left off.
char32_t composed(const std::u32string& seq) {
  std::string utf8;
  for (char32_t u : seq) cp437::append_utf8(utf8, u);
  utf8proc_uint8_t* nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str()));
  if (!nfc) return seq.front();
  std::string_view done(reinterpret_cast<const char*>(nfc));
  size_t i = 0;
  char32_t first = cp437::next_utf8(done, i).value_or(seq.front());
  std::free(nfc);
  return first;
}

// A typed character `base` (already read whole), with the combining marks
// that arrived with it composed into it first; then the code page's form,
// or the nearest letter (Ł as L).  A character without either is refused,
// and the bell says so.  Marks are looked for only among bytes that have
// arrived: a letter that came last is never held back.
Decoded character(Reader& r, char32_t base, bool timed_out) {
  std::u32string seq(1, base);
  for (;;) {
    size_t start = r.taken();
    auto c = r.next();
    if (!c) break;
    if (*c < 0xC2 || *c > 0xF4) {  // ASCII, a control byte, no mark
      r.give_back(1);
      break;
    }
    Scalar m = read_utf8(r, *c);
    if (m.status == Status::NeedMore && !timed_out) {
      r.restore();  // the rest of a character (a mark, maybe) is on its way
      return status(Status::NeedMore);
    }
    if (m.status != Status::Accepted || !is_mark(m.u)) {
      r.give_back(r.taken() - start);
      break;
    }
    seq.push_back(m.u);
  }
  std::optional<uint8_t> b;
  if (seq.size() > 1) b = cp437::from_unicode_or_nearest(composed(seq));
  if (!b) b = cp437::from_unicode_or_nearest(base);
  if (!b || !key::is_char(*b)) return status(Status::Rejected);
  return key_event(*b);
}

// Expects the lead byte already read.  Malformed text and characters the
// code page cannot hold even as a nearest letter are refused.
Decoded utf8(Reader& r, uint8_t lead, bool timed_out) {
  Scalar s = read_utf8(r, lead);
  if (s.status == Status::NeedMore) {
    if (timed_out) return status(Status::Rejected);
    r.restore();
    return status(Status::NeedMore);
  }
  if (s.status == Status::Rejected) return status(Status::Rejected);
  return character(r, s.u, timed_out);
}

}  // namespace

std::array<int16_t, 128> narrow_keys(const std::function<char32_t(uint8_t)>& to_unicode) {
  std::array<int16_t, 128> t;
  for (int b = 0x80; b < 0x100; ++b) {
    char32_t u = to_unicode(static_cast<uint8_t>(b));
    auto c = u ? cp437::from_unicode_or_nearest(u) : std::nullopt;
    t[b - 0x80] = c && key::is_char(*c) ? static_cast<int16_t>(*c) : int16_t{-1};
  }
  return t;
}

Decoded decode(ByteSource& in, DecoderState& st, int idle_ms, int esc_timeout_ms) {
  bool timed_out = idle_ms >= esc_timeout_ms;
  Reader r(in);
  auto c = r.next();
  if (!c) return status(Status::NeedMore);
  if (st.skipping_string) {
    r.give_back(1);
    return skip_string(r, st);
  }
  uint8_t b = *c;
  if (b == 0x1B) {
    auto n = r.next();
    if (!n) {
      if (timed_out) return key_event(key::Esc);
      r.restore();
      return status(Status::NeedMore);
    }
    if (*n == '[') return csi(r, st, timed_out);
    if (*n == 'O') return ss3(r, timed_out);
    if (starts_control_string(*n)) return control_string(r, st, timed_out);
    return alt_key(r, *n, st.narrow != nullptr, timed_out);
  }
  if (b == 0x08 && st.bs_is_backspace) return key_event(key::Backspace);
  if (b == 0x1A) return status(Status::Suspend);
  if (b < 0x20) {
    int k = kControl[b];
    return k ? key_event(k) : status(Status::Ignored);
  }
  if (b == 0x7F) return key_event(key::Backspace);
  if (b < 0x80) return st.narrow ? key_event(b) : character(r, b, timed_out);
  if (st.narrow) {
    int k = (*st.narrow)[b - 0x80];
    return k >= 0 && key::is_char(k) ? key_event(k) : status(Status::Rejected);
  }
  return utf8(r, b, timed_out);
}

}  // namespace wp::term
