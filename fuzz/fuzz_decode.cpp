// Random bytes into the terminal input decoder, delivered in chunks of
// varying size as reads from a terminal would be.  The decoder must always
// make progress, settle everything once the Esc timeout has passed, and
// only produce keys and mouse reports the program can receive.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "term/keys.h"
#include "term/term_decode.h"

namespace {

using wp::term::Decoded;

void check_event(const Decoded& d) {
  if (d.status != Decoded::Status::Accepted) return;
  const wp::InputEvent& e = d.event;
  if (e.kind == wp::InputEvent::Kind::Mouse) {
    if (e.buttons < 0 || e.buttons > 7 || e.row < 0 || e.col < 0) std::abort();
  } else if (e.kind == wp::InputEvent::Kind::Key) {
    int k = e.key;
    bool known = (k >= 1 && k <= 31) || wp::key::is_char(k) || k == wp::key::CtrlBackspace ||
                 k == wp::key::ShiftTab || (k <= wp::key::F2 && k >= wp::key::F10);
    if (!known) std::abort();
  } else {
    std::abort();  // the decoder never makes resize events
  }
}

// Decode what is there; every answer but NeedMore must consume input.
void drain(wp::term::ByteSource& in, wp::term::DecoderState& st, int idle_ms) {
  while (!in.empty()) {
    size_t before = in.size();
    Decoded d = wp::term::decode(in, st, idle_ms);
    if (d.status == Decoded::Status::NeedMore) {
      if (in.size() != before) std::abort();  // must put back what it read
      if (idle_ms >= wp::term::kEscTimeoutMs) std::abort();  // must settle after the timeout
      return;
    }
    if (in.size() >= before) std::abort();
    check_event(d);
    if (st.buttons < 0 || st.buttons > 7) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wp::term::ByteSource in;
  wp::term::DecoderState st;
  size_t pos = 0;
  while (pos < size) {
    // The byte at a chunk's start also picks the chunk's length and
    // whether the Esc timeout passed before the next read.
    size_t len = 1 + data[pos] % 7;
    if (len > size - pos) len = size - pos;
    in.feed(std::string_view(reinterpret_cast<const char*>(data + pos), len));
    int idle = (data[pos] & 0x80) ? 1000 : data[pos] % 60;
    pos += len;
    drain(in, st, idle);
  }
  drain(in, st, 1000);
  if (!in.empty()) std::abort();
  return 0;
}
