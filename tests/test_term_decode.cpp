// Terminal input decoding: byte sequences of the common terminals to the
// program's keys and mouse reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "term/keys.h"
#include "term/term_decode.h"

namespace {

using wp::term::ByteSource;
using wp::term::Decoded;
using wp::term::DecoderState;
using Status = Decoded::Status;
namespace key = wp::key;

constexpr int kLongIdle = 1000;  // well past the Esc timeout

// One decode result as short text: "K13" key 13, "M1@4,9" mouse (buttons,
// row, col), "ignored", "rejected", "more".
std::string show(const Decoded& d) {
  switch (d.status) {
    case Status::NeedMore: return "more";
    case Status::Ignored: return "ignored";
    case Status::Rejected: return "rejected";
    case Status::Suspend: return "suspend";
    case Status::Accepted:
      break;
  }
  if (d.event.kind == wp::InputEvent::Kind::Mouse)
    return "M" + std::to_string(d.event.buttons) + "@" + std::to_string(d.event.row) + "," +
           std::to_string(d.event.col);
  return "K" + std::to_string(d.event.key);
}

// Builds the same text as show() does for a key, so expected and actual results can be compared as
// lists of strings and a failure prints readably.
std::string k(int code) { return "K" + std::to_string(code); }

// Keeps the unread bytes and the decoder state together, so that several calls of run() act as
// successive reads of one stream. Tests that need a clean start make a new one.
struct Decoder {
  ByteSource in;
  DecoderState st;
  // Decode everything that is decodable now; stops at "more".
  std::vector<std::string> run(const std::string& bytes, int idle_ms = kLongIdle) {
    // Added behind whatever an earlier call left undecoded, which is how a sequence split across
    // reads is put together.
    in.feed(bytes);
    std::vector<std::string> out;
    while (!in.empty()) {
      // The same idle time is given for every result of the run. With kLongIdle even the bytes
      // that follow the first are judged as if nothing more were coming.
      auto d = wp::term::decode(in, st, idle_ms);
      out.push_back(show(d));
      // A result of "more" takes nothing from the input, so without this break the loop would
      // never end.
      if (d.status == Status::NeedMore) break;
    }
    return out;
  }
};

struct KeyCase {
  const char* what;
  std::string bytes;
  int key;
};

// Complete sequences that give exactly one key.
const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> cases = {
      {"letter", "a", 'a'},
      {"digit", "7", '7'},
      {"CR is Enter", "\r", key::Enter},
      {"LF is Enter", "\n", key::Enter},
      {"DEL is Backspace", "\x7f", key::Backspace},
      {"BS is Ctrl+Backspace", "\x08", key::CtrlBackspace},
      {"Tab", "\t", key::Tab},
      {"Ctrl+A", "\x01", key::ctrl('A')},
      {"Ctrl+W is Ctrl+End", "\x17", key::CtrlEnd},
      {"Ctrl+Y", "\x19", key::CtrlY},
      {"Ctrl+C is Esc, never PgDn", "\x03", key::Esc},
      {"Shift+Tab", "\x1b[Z", key::ShiftTab},
      {"F1 xterm", "\x1bOP", key::F1},
      {"F1 vt220", "\x1b[11~", key::F1},
      {"F1 linux", "\x1b[[A", key::F1},
      {"F1 shifted", "\x1b[1;2P", key::F1},
      {"F2 xterm", "\x1bOQ", key::F2},
      {"F2 vt220", "\x1b[12~", key::F2},
      {"F2 linux", "\x1b[[B", key::F2},
      {"F3", "\x1bOR", key::F3},
      {"F4", "\x1bOS", key::F4},
      {"F4 vt220", "\x1b[14~", key::F4},
      {"F5", "\x1b[15~", key::F5},
      {"F5 linux", "\x1b[[E", key::F5},
      {"F6", "\x1b[17~", key::F6},
      {"F7", "\x1b[18~", key::F7},
      {"F8", "\x1b[19~", key::F8},
      {"F9", "\x1b[20~", key::F9},
      {"F10", "\x1b[21~", key::F10},
      {"Up", "\x1b[A", key::Up},
      {"Up application mode", "\x1bOA", key::Up},
      {"Down", "\x1b[B", key::Down},
      {"Right", "\x1b[C", key::Right},
      {"Left", "\x1b[D", key::Left},
      {"Left application mode", "\x1bOD", key::Left},
      {"Home xterm", "\x1b[H", key::Home},
      {"Home application mode", "\x1bOH", key::Home},
      {"Home vt220", "\x1b[1~", key::Home},
      {"Home rxvt", "\x1b[7~", key::Home},
      {"End xterm", "\x1b[F", key::End},
      {"End application mode", "\x1bOF", key::End},
      {"End vt220", "\x1b[4~", key::End},
      {"End rxvt", "\x1b[8~", key::End},
      {"Ins", "\x1b[2~", key::Ins},
      {"Del", "\x1b[3~", key::Del},
      {"PgUp", "\x1b[5~", key::PgUp},
      {"PgDn", "\x1b[6~", key::PgDn},
      {"Ctrl+Left", "\x1b[1;5D", key::CtrlLeft},
      {"Ctrl+Right", "\x1b[1;5C", key::CtrlRight},
      {"Ctrl+Home", "\x1b[1;5H", key::CtrlHome},
      {"Ctrl+End", "\x1b[1;5F", key::CtrlEnd},
      {"Ctrl+Home vt220", "\x1b[1;5~", key::CtrlHome},
      {"Ctrl+PgUp", "\x1b[5;5~", key::CtrlPgUp},
      {"Ctrl+PgDn", "\x1b[6;5~", key::CtrlPgDn},
      {"Ctrl+Shift+Left", "\x1b[1;6D", key::CtrlLeft},
      {"Ctrl+Up is Up", "\x1b[1;5A", key::Up},
      {"Shift+Right is Right", "\x1b[1;2C", key::Right},
      {"Ctrl+Left rxvt", "\x1bOd", key::CtrlLeft},
      {"Ctrl+Right rxvt", "\x1bOc", key::CtrlRight},
      {"Ctrl+PgUp rxvt", "\x1b[5^", key::CtrlPgUp},
      {"Ctrl+Home rxvt", "\x1b[7^", key::CtrlHome},
      {"Ctrl+End rxvt", "\x1b[8^", key::CtrlEnd},
      {"Ctrl+Left old xterm", "\x1bO5D", key::CtrlLeft},
      {"keypad Enter", "\x1bOM", key::Enter},
      {"keypad digit", "\x1bOq", '1'},
      {"e acute", "\xC3\xA9", 0x82},
      {"E acute", "\xC3\x89", 0x90},
      {"n tilde", "\xC3\xB1", 0xA4},
      {"u umlaut", "\xC3\xBC", 0x81},
      {"pound sign", "\xC2\xA3", 0x9C},
      {"sharp s", "\xC3\x9F", 0xE1},
      {"light shade", "\xE2\x96\x91", 0xB0},
      {"box corner", "\xE2\x95\x94", 0xC9},
  };
  return cases;
}

TEST(TermDecode, CompleteSequencesGiveTheirKey) {
  for (const auto& c : key_cases()) {
    Decoder d;
    // An idle time of 0 means no timeout can help: the bytes alone must settle the key. That
    // includes keys whose beginning is itself a shorter key, such as an arrow, which starts with
    // ESC.
    EXPECT_EQ(d.run(c.bytes, 0), std::vector<std::string>{k(c.key)}) << c.what;
    EXPECT_TRUE(d.in.empty()) << c.what;
  }
}

// Every proper prefix of a multi-byte sequence waits for more and consumes
// nothing, so sequences split across reads decode as one.
TEST(TermDecode, SplitSequencesWaitForTheRest) {
  for (const auto& c : key_cases()) {
    // A single byte has no proper prefix to test.
    if (c.bytes.size() < 2) continue;
    Decoder d;
    // Sends all bytes but the last, one at a time. For ESC [ A the unread input grows to 1 and
    // then 2 bytes, each time with "more", and the A sent after the loop gives Up. The size check
    // proves that waiting consumes nothing.
    for (size_t i = 0; i + 1 < c.bytes.size(); ++i) {
      auto r = d.run(std::string(1, c.bytes[i]), 0);
      ASSERT_EQ(r, std::vector<std::string>{"more"}) << c.what << " after byte " << i;
      ASSERT_EQ(d.in.size(), i + 1) << c.what;
    }
    EXPECT_EQ(d.run(c.bytes.substr(c.bytes.size() - 1), 0), std::vector<std::string>{k(c.key)})
        << c.what;
  }
}

TEST(TermDecode, LoneEscDependsOnTheTimeout) {
  Decoder d;
  EXPECT_EQ(d.run("\x1b", 0), std::vector<std::string>{"more"});
  // The limit is inclusive: 49 ms of 50 still waits, 50 of 50 gives Esc. The ESC is still in the
  // input from the run above because "more" left it there.
  EXPECT_EQ(wp::term::decode(d.in, d.st, 49, 50).status, Status::NeedMore);
  EXPECT_EQ(show(wp::term::decode(d.in, d.st, 50, 50)), k(key::Esc));
  EXPECT_TRUE(d.in.empty());

  // Within the timeout the rest of a sequence still joins the ESC.
  Decoder late;
  EXPECT_EQ(late.run("\x1b", 10), std::vector<std::string>{"more"});
  EXPECT_EQ(late.run("[B", 10), std::vector<std::string>{k(key::Down)});
}

// A byte string with the idle time it is decoded at and every result expected, in order. A closing
// "more" means that the rest stays unread.
struct SeqCase {
  const char* what;
  std::string bytes;
  int idle_ms;
  std::vector<std::string> expect;
};

TEST(TermDecode, EscapeEdgeCases) {
  // Idle 0 stands for bytes that have just arrived, kLongIdle for a pause after them. A second ESC
  // settles the first at once, without the timeout. After a timeout, ESC with a bare [ or O is
  // taken as two keys, while a sequence that already has parameters is dropped whole, so its
  // digits never appear as typed text. The byte that breaks a sequence is not lost: in ESC [ 1 CR
  // x the CR still gives Enter.
  const std::vector<SeqCase> cases = {
      {"Esc then a letter at once is Alt+letter, ignored", "\x1bx", 0, {"ignored"}},
      {"two Escs", "\x1b\x1b", kLongIdle, {k(key::Esc), k(key::Esc)}},
      {"Esc before a sequence", "\x1b\x1b[A", 0, {k(key::Esc), k(key::Up)}},
      {"timed-out ESC [ is Esc then [", "\x1b[", kLongIdle, {k(key::Esc), k('[')}},
      {"timed-out ESC O is Esc then O", "\x1bO", kLongIdle, {k(key::Esc), k('O')}},
      {"timed-out partial CSI is dropped", "\x1b[1;", kLongIdle, {"ignored"}},
      {"partial CSI waits", "\x1b[1;", 0, {"more"}},
      {"Alt+Left ignored", "\x1b[1;3D", 0, {"ignored"}},
      {"unknown CSI ignored", "\x1b[99~", 0, {"ignored"}},
      {"device reply ignored", "\x1b[?1;2c", 0, {"ignored"}},
      {"F11 ignored", "\x1b[23~", 0, {"ignored"}},
      {"control byte ends a broken CSI", "\x1b[1\rx", 0, {"ignored", k(key::Enter), k('x')}},
      {"ESC inside a CSI starts afresh", "\x1b[1\x1b[C", 0, {"ignored", k(key::Right)}},
      {"NUL ignored", std::string("\0", 1), 0, {"ignored"}},
      {"Ctrl+backslash ignored", "\x1c", 0, {"ignored"}},
      {"keys after a sequence", "\x1b[Aab", 0, {k(key::Up), k('a'), k('b')}},
  };
  for (const auto& c : cases) {
    Decoder d;
    EXPECT_EQ(d.run(c.bytes, c.idle_ms), c.expect) << c.what;
  }
}

// Keys pressed with Alt and the terminal's control strings are read whole
// and ignored; they never arrive as Esc.
TEST(TermDecode, AltKeysAndControlStringsAreNoEsc) {
  // Strings opened by ESC and one of ] P _ ^ X run to ST, which is ESC and a backslash; an OSC may
  // also end with BEL. An ESC inside one therefore has to wait for its next byte: a backslash ends
  // the string, and a [ drops it and begins a new sequence. Unlike ESC [ and ESC O, a timed-out
  // ESC P gives no Esc key.
  const std::vector<SeqCase> cases = {
      {"Alt+x", "\x1bxa", 0, {"ignored", k('a')}},
      {"Alt+x after a pause", "\x1bx", kLongIdle, {"ignored"}},
      {"Alt+Enter", "\x1b\r", 0, {"ignored"}},
      {"Alt+Backspace", "\x1b\x7f", 0, {"ignored"}},
      {"Alt+e acute", "\x1b\xc3\xa9z", 0, {"ignored", k('z')}},
      {"Alt+e acute split", "\x1b\xc3", 0, {"more"}},
      {"Alt+Shift+P, an empty DCS, timed out", "\x1bP", kLongIdle, {"ignored"}},
      {"OSC title ended by BEL", "\x1b]0;my title\x07" "a", 0, {"ignored", k('a')}},
      {"OSC ended by ST", "\x1b]2;t\x1b\\a", 0, {"ignored", k('a')}},
      {"OSC colour reply", "\x1b]11;rgb:0000/0000/0000\x1b\\", 0, {"ignored"}},
      {"DCS reply", "\x1bP1$r0m\x1b\\", 0, {"ignored"}},
      {"APC", "\x1b_Gi=1;OK\x1b\\x", 0, {"ignored", k('x')}},
      {"PM", "\x1b^private\x1b\\", 0, {"ignored"}},
      {"SOS", "\x1bXstring\x1b\\", 0, {"ignored"}},
      {"OSC not finished waits", "\x1b]0;half", 0, {"more"}},
      {"OSC cut short is dropped", "\x1b]0;half", kLongIdle, {"ignored"}},
      {"OSC ESC not split from its backslash", "\x1b]0;t\x1b", 0, {"more"}},
      {"OSC broken by a key sequence", "\x1b]0;t\x1b[A", 0, {"ignored", k(key::Up)}},
      {"Esc then Esc is still Esc", "\x1b\x1b", kLongIdle, {k(key::Esc), k(key::Esc)}},
  };
  for (const auto& c : cases) {
    Decoder d;
    EXPECT_EQ(d.run(c.bytes, c.idle_ms), c.expect) << c.what;
  }
}

// A control string too long to hold whole is skipped to its end, across
// reads, and the keys after it come through.
TEST(TermDecode, OverlongControlStringIsSkippedToItsEnd) {
  Decoder d;
  // The string has no end yet, and the idle time is 0, yet "more" is not accepted: the decoder
  // must give up holding the text and discard it as it comes. None of the A bytes may turn up as a
  // key.
  auto first = d.run("\x1b]52;c;" + std::string(6000, 'A'), 0);
  for (const auto& s : first) EXPECT_EQ(s, "ignored");
  // The second read starts in the middle of the string. Only the decoder state can tell that the B
  // bytes are not typed text; the BEL ends the skipping and q is the first real key.
  auto rest = d.run(std::string(3000, 'B') + "\x07q", 0);
  // Fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), k('q'));
  for (size_t i = 0; i + 1 < rest.size(); ++i) EXPECT_EQ(rest[i], "ignored");
}

TEST(TermDecode, OverlongSequenceIsDroppedAndDecodingGoesOn) {
  Decoder d;
  // Only the ends are fixed: the overlong sequence is dropped first and z arrives last. What the
  // bytes between them give is left open, except that decoding must not stop to wait.
  auto r = d.run("\x1b[" + std::string(100, '1') + "~z", 0);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.front(), "ignored");
  EXPECT_EQ(r.back(), k('z'));
  for (const auto& s : r) EXPECT_NE(s, "more");
}

// Accented letters the code page lacks come as their nearest letter; the
// code page's own (ó) as themselves.
TEST(TermDecode, LettersOutsideTheCodePageComeAsTheNearestLetter) {
  // The nearest letter is used only where the code page has no form of its own: in the first row
  // \xC3\xB3 keeps its code 0xA2, while the letters around it become L and z. Characters with no
  // single base letter, such as the OE ligature, the multiplication sign or CJK, are refused. That
  // literal is split before the d because d is a hex digit.
  const std::vector<SeqCase> cases = {
      {"Lodz with its Polish letters", "\xC5\x81\xC3\xB3" "d\xC5\xBA", 0, {k('L'), k(0xA2), k('d'), k('z')}},
      {"z with dot", "\xC5\xBC", 0, {k('z')}},
      {"E grave", "\xC3\x88", 0, {k('E')}},
      {"E acute is in the code page", "\xC3\x89", 0, {k(0x90)}},
      {"S caron", "\xC5\xA0", 0, {k('S')}},
      {"o with stroke", "\xC3\xB8", 0, {k('o')}},
      {"O with stroke is O, not the phi glyph", "\xC3\x98" "rsted", 0, {k('O'), k('r'), k('s'), k('t'), k('e'), k('d')}},
      {"Romanian t comma", "\xC8\x9B", 0, {k('t')}},
      {"CJK refused", "\xE4\xB8\xAD", 0, {"rejected"}},
      {"multiplication sign refused", "\xC3\x97", 0, {"rejected"}},
      {"ligature OE refused", "\xC5\x92", 0, {"rejected"}},
  };
  for (const auto& c : cases) {
    Decoder d;
    EXPECT_EQ(d.run(c.bytes, c.idle_ms), c.expect) << c.what;
  }
}

TEST(TermDecode, Utf8WithoutCodePageFormIsRefused) {
  // A well-formed character that cannot be used is refused once as a whole, so the euro sign gives
  // one result for its three bytes. Malformed bytes are refused one by one: \xC0\xAF, a two-byte
  // form of the slash 0x2F, gives two. The ASCII byte after a broken lead byte is kept as a key.
  // The house and smiley glyphs have codes 0x7F and 0x01, which as keys mean something else, so
  // they may not come through as text.
  const std::vector<SeqCase> cases = {
      {"euro sign", "\xE2\x82\xAC", 0, {"rejected"}},
      {"emoji", "\xF0\x9F\x98\x80", 0, {"rejected"}},
      {"house glyph would be Ctrl+Backspace", "\xE2\x8C\x82", 0, {"rejected"}},
      {"smiley glyph would be Ctrl+A", "\xE2\x98\xBA", 0, {"rejected"}},
      {"lone continuation byte", "\x80" "a", 0, {"rejected", k('a')}},
      {"overlong slash", "\xC0\xAF", 0, {"rejected", "rejected"}},
      {"overlong three-byte", "\xE0\x80\xAF", 0, {"rejected", "rejected", "rejected"}},
      {"surrogate", "\xED\xA0\x80", 0, {"rejected", "rejected", "rejected"}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, {"rejected", "rejected", "rejected", "rejected"}},
      {"lead byte then ASCII", "\xC3(", 0, {"rejected", k('(')}},
      {"truncated, still waiting", "\xE2\x96", 0, {"more"}},
      {"truncated, timed out", "\xE2\x96", kLongIdle, {"rejected"}},
      {"0xFF never valid", "\xFF", 0, {"rejected"}},
  };
  for (const auto& c : cases) {
    Decoder d;
    EXPECT_EQ(d.run(c.bytes, c.idle_ms), c.expect) << c.what;
  }
}

// Every printable code page 437 character typed in UTF-8 arrives as its
// own byte.
TEST(TermDecode, EveryCodePageCharacterRoundTrips) {
  for (int c = 32; c < 256; ++c) {
    // 127 is the house glyph, refused in the test above; the glyphs below 32 are left out of the
    // loop because their codes are those of control keys.
    if (c == 127) continue;
    std::string utf8;
    // Goes from the code to Unicode and UTF-8 with the program's own table, so the decoder has to
    // reverse that table exactly. For é, 0x82 becomes \xC3\xA9 and must come back as 0x82.
    wp::cp437::append_utf8(utf8, wp::cp437::to_unicode(static_cast<uint8_t>(c)));
    Decoder d;
    EXPECT_EQ(d.run(utf8, 0), std::vector<std::string>{k(c)}) << "code " << c;
  }
}

TEST(TermDecode, SgrMouseTracksHeldButtons) {
  // One decoder serves all steps, as each result depends on the buttons held before it; the order
  // of the rows matters.
  Decoder d;
  // The report numbers buttons 0 left, 1 middle, 2 right, but the event holds a mask of 1 left, 4
  // middle, 2 right. M is a press or drag and m a release; 32 marks motion, 16 Ctrl and 64 the
  // wheel. Left gives 1, right added gives 1 + 2 = 3, and releasing left leaves 2. The wheel
  // changes nothing held. Positions are sent as column;row from 1 and stored from 0, so 10;5
  // becomes row 4, column 9.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"\x1b[<0;10;5M", "M1@4,9"},     // left press at x=10, y=5
      {"\x1b[<32;12;6M", "M1@5,11"},   // drag with left held
      {"\x1b[<2;12;6M", "M3@5,11"},    // right press too
      {"\x1b[<0;12;6m", "M2@5,11"},    // left release
      {"\x1b[<64;12;6M", "ignored"},   // wheel
      {"\x1b[<65;12;6M", "ignored"},
      {"\x1b[<2;1;1m", "M0@0,0"},      // right release at the corner
      {"\x1b[<1;80;25M", "M4@24,79"},  // middle press at the last cell
      {"\x1b[<1;80;25m", "M0@24,79"},
      {"\x1b[<16;3;4M", "M1@3,2"},     // Ctrl+click is a left press
      {"\x1b[<0;3;4m", "M0@3,2"},
  };
  for (const auto& [bytes, expect] : steps) EXPECT_EQ(d.run(bytes, 0), std::vector<std::string>{expect}) << expect;
}

TEST(TermDecode, BrokenMouseReportsAreIgnored) {
  // Positions count from 1, so a 0 is no valid column. In the row with a letter inside, the x ends
  // the sequence as its final byte, and the three bytes after it are decoded as ordinary keys.
  const std::vector<SeqCase> cases = {
      {"missing row", "\x1b[<0;10M", 0, {"ignored"}},
      {"zero column", "\x1b[<0;0;5M", 0, {"ignored"}},
      {"empty field", "\x1b[<;1;1M", 0, {"ignored"}},
      {"four fields", "\x1b[<0;1;1;1M", 0, {"ignored"}},
      {"letter inside", "\x1b[<0;1x;1M", 0, {"ignored", k(';'), k('1'), k('M')}},
      {"incomplete waits", "\x1b[<0;10;", 0, {"more"}},
      {"incomplete dropped after timeout", "\x1b[<0;10;", kLongIdle, {"ignored"}},
  };
  for (const auto& c : cases) {
    Decoder d;
    EXPECT_EQ(d.run(c.bytes, c.idle_ms), c.expect) << c.what;
    // A report that is dropped must not leave a button marked as held, or every later mouse event
    // would carry it.
    EXPECT_EQ(d.st.buttons, 0) << c.what;
  }
}

TEST(TermDecode, LegacyX10Mouse) {
  Decoder d;
  // Builds the old form, where button, column and row are one byte each, offset by 32 and the
  // positions counted from 1. With col and row given from 0, report(0, 9, 4) ends in the bytes 32,
  // 42 and 37.
  auto report = [](int b, int col, int row) {
    return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(33 + col) +
           static_cast<char>(33 + row);
  };
  EXPECT_EQ(d.run(report(0, 9, 4), 0), std::vector<std::string>{"M1@4,9"});
  EXPECT_EQ(d.run(report(32, 10, 4), 0), std::vector<std::string>{"M1@4,10"});
  // Button code 3 is a release that does not say which button, so all held buttons are cleared.
  EXPECT_EQ(d.run(report(3, 10, 4), 0), std::vector<std::string>{"M0@4,10"});
  EXPECT_EQ(d.run(report(64, 1, 1), 0), std::vector<std::string>{"ignored"});
  // The M here does not end the sequence as a final byte would: three more bytes belong to it, and
  // with only the button byte present the decoder waits.
  EXPECT_EQ(d.run("\x1b[M ", 0), std::vector<std::string>{"more"});
}

}  // namespace

namespace {

// Where the Backspace key sends ^H (terminfo kbs, stty erase ^H), ^H is
// Backspace; DEL stays Backspace either way.
TEST(TermDecode, BackspaceSendingCtrlH) {
  Decoder d;
  d.st.bs_is_backspace = true;
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(d.run("\x08\x7f" "a"), (std::vector<std::string>{k(key::Backspace), k(key::Backspace), k('a')}));
  // Without the flag the same byte is Ctrl+Backspace, so the result above comes from the flag
  // alone.
  Decoder plain;
  EXPECT_EQ(plain.run("\x08"), std::vector<std::string>{k(key::CtrlBackspace)});
}

// Ctrl+C is Esc (it never stores a form as PgDn would); Ctrl+Z is the
// suspend key, and what follows it decodes as usual.
TEST(TermDecode, JobControlKeys) {
  const std::vector<SeqCase> cases = {
      {"Ctrl+C", "\x03", 0, {k(key::Esc)}},
      {"typed text, then Ctrl+C", "ab\x03", 0, {k('a'), k('b'), k(key::Esc)}},
      {"Ctrl+Z", "\x1a", 0, {"suspend"}},
      {"keys after Ctrl+Z", "\x1a" "x\x1b[A", 0, {"suspend", k('x'), k(key::Up)}},
      {"Ctrl+Left still arrives as its sequence", "\x1b[1;5D", 0, {k(key::CtrlLeft)}},
  };
  for (const auto& c : cases) {
    Decoder d;
    EXPECT_EQ(d.run(c.bytes, c.idle_ms), c.expect) << c.what;
  }
}

// A letter followed by combining accents (what some input methods and
// pastes send) is composed first, then folded as a typed letter is.
TEST(TermDecode, CombiningAccentsAreComposedWithTheirLetter) {
  const std::vector<SeqCase> cases = {
      {"Jose with a combining acute", "Jose\xCC\x81", 0, {k('J'), k('o'), k('s'), k(0x82)}},
      {"capital E acute", "E\xCC\x81", 0, {k(0x90)}},
      {"n tilde", "n\xCC\x83", 0, {k(0xA4)}},
      {"A ring", "A\xCC\x8A", 0, {k(0x8F)}},
      {"c cedilla", "c\xCC\xA7", 0, {k(0x87)}},
      {"o diaeresis, then more text", "o\xCC\x88" "b", 0, {k(0x94), k('b')}},
      {"A tilde: not in the code page, its nearest letter", "A\xCC\x83", 0, {k('A')}},
      {"no composed form: the letter", "x\xCC\x81", 0, {k('x')}},
      {"a mark alone is refused", "\xCC\x81", 0, {"rejected"}},
      {"a letter that came last is not held back", "e", 0, {k('e')}},
      {"half a mark waits", "e\xCC", 0, {"more"}},
      {"half a mark, timed out", "e\xCC", kLongIdle, {k('e'), "rejected"}},
      {"a letter, then a letter of two bytes", "e\xC3\xA9", 0, {k('e'), k(0x82)}},
  };
  for (const auto& c : cases) {
    Decoder d;
    EXPECT_EQ(d.run(c.bytes, c.idle_ms), c.expect) << c.what;
  }
}

// Under Latin-1 a typed letter is folded by the rule of UTF-8 text:
// the code page's own letter, else the nearest one (Ø, Ã, Õ as O, A, O),
// never dropped.
TEST(TermDecode, Latin1LettersFoldAsUtf8Does) {
  auto latin1 = std::make_shared<std::array<int16_t, 128>>(
      wp::term::narrow_keys([](uint8_t b) { return static_cast<char32_t>(b); }));
  Decoder d;
  d.st.narrow = latin1;
  EXPECT_EQ(d.run("\xD8" "rsted \xC3\xD5\xE9\xA3\xD7"),
            (std::vector<std::string>{k('O'), k('r'), k('s'), k('t'), k('e'), k('d'), k(' '), k('A'), k('O'),
                                      k(0x82), k(0x9C), "rejected"}));
  for (int b = 0xA0; b < 0x100; ++b) {
    std::string utf8;
    wp::cp437::append_utf8(utf8, static_cast<char32_t>(b));
    Decoder u;
    EXPECT_EQ(d.run(std::string(1, static_cast<char>(b))), u.run(utf8)) << "Latin-1 byte " << std::hex << b;
  }
  EXPECT_EQ(d.run("\x85"), std::vector<std::string>{"rejected"}) << "a C1 control is no letter";
}

// In a locale whose set is not UTF-8 each byte above 0x7F is one character
// of that set; a byte the table has no character for is refused.
TEST(TermDecode, EightBitLocaleText) {
  // One entry for each byte from 0x80 to 0xFF, holding its code page 437 code, or -1 for none. The
  // index is the byte less 0x80: \xE9 is entry 105.
  auto latin1 = std::make_shared<std::array<int16_t, 128>>();
  latin1->fill(-1);
  (*latin1)[0xE9 - 0x80] = 0x82;  // e acute
  (*latin1)[0xA3 - 0x80] = 0x9C;  // pound
  Decoder d;
  // Setting this table is what turns UTF-8 decoding off for the state.
  d.st.narrow = latin1;
  // \xE9 and \xA3 are in the table; \xFE was left at -1 and is refused without harm to the b after
  // it.
  EXPECT_EQ(d.run("\xE9\xA3\xFE" "b"), (std::vector<std::string>{k(0x82), k(0x9C), "rejected", k('b')}));
  // No waiting for UTF-8 continuation bytes: the byte is decoded at once,
  // also after ESC (a key with Alt, ignored).
  EXPECT_EQ(d.run("\xE9", 0), std::vector<std::string>{k(0x82)});
  // In UTF-8 an ESC and a lead byte would wait for the rest of the character. Here \xE9 is
  // complete, so the Alt key is read whole and the c is a key of its own.
  EXPECT_EQ(d.run("\x1b\xE9" "c", 0), (std::vector<std::string>{"ignored", k('c')}));
}

// A key whose bytes arrive apart is one key as long as each gap is under
// the Esc delay given; past it, Esc and the rest.
TEST(TermDecode, SplitArrowWithinTheEscDelay) {
  // Calls decode directly because Decoder::run does not pass a delay.
  ByteSource in;
  DecoderState st;
  in.feed("\x1b");
  // The idle time counts from the latest byte, so 80 ms is given again after the [ and is again
  // under 200. The two gaps are not added together.
  EXPECT_EQ(show(wp::term::decode(in, st, 80, 200)), "more");
  in.feed("[");
  EXPECT_EQ(show(wp::term::decode(in, st, 80, 200)), "more");
  in.feed("A");
  EXPECT_EQ(show(wp::term::decode(in, st, 0, 200)), k(key::Up));
  in.feed("\x1b");
  // Idle time equal to the delay is enough to make the ESC a key.
  EXPECT_EQ(show(wp::term::decode(in, st, 200, 200)), k(key::Esc));
}

}  // namespace
