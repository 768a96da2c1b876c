#!/bin/bash
# The terminal backend in a real terminal (tmux, 80x25), driven through the
# demo program: glyphs, colours, key and mouse decoding, idle CPU, running
# an external command, a too-small terminal, and the terminal restored
# after SIGTERM.
set -u
. "$(dirname "$0")/e2e_lib.sh"
DEMO="$E2E_BINARY_DIR/tests/demo_term"
[ -x "$DEMO" ] || { echo "missing $DEMO (build the demo_term target)" >&2; exit 1; }

e2e_init terminal
e2e_start "$E2E_SOURCE_DIR/share/wedding" "$DEMO"
e2e_wait_for "TERMINAL DEMO" 10 || e2e_fail "demo did not draw its screen"
[ "$(e2e_format '#{alternate_on}')" = 1 ] || e2e_fail "not on the alternate screen"
[ "$(e2e_format '#{mouse_sgr_flag}#{mouse_button_flag}')" = 11 ] || e2e_fail "SGR button-event mouse mode not enabled"

# --- glyphs: code page 437 shown as Unicode -------------------------------
screen=$(e2e_capture)
for glyph in "╔════" "┌────" "║ DOUBLE FRAME" "SHADES ░▒▓█" "ARROWS ↑↓↕↔" "ACCENT éèç POUND £"; do
  grep -qF -- "$glyph" <<<"$screen" || e2e_fail "glyphs not shown: $glyph"
done

# --- colours: 16-colour terminal gets bright foregrounds as 90-97 -----------
colours=$(e2e_capture_esc)
grep -qF $'\e[93mYELLOW' <<<"$colours" || e2e_fail "yellow (bright brown) is not SGR 93"
grep -qF $'\e[96mCYAN' <<<"$colours" || e2e_fail "bright cyan is not SGR 96"
grep -qF $'\e[90m 8 ' <<<"$colours" || e2e_fail "dark grey is not SGR 90"
grep -qF $'\e[34m 1 ' <<<"$colours" || e2e_fail "DOS blue is not ANSI blue"
grep -qF $'\e[33m 6 ' <<<"$colours" || e2e_fail "DOS brown is not ANSI yellow"
grep -qF $'\e[44m' <<<"$colours" || e2e_fail "blue background missing"
grep -qF "COLOURS: 16" <<<"$screen" || e2e_fail "tmux-256color not seen as a 16-colour terminal"

# --- keys ----------------------------------------------------------------------
expect_key() {  # number, text after it
  e2e_wait_for "KEY $1: $2" 5 || e2e_fail "key $1 not decoded as '$2'"
}
e2e_keys F2;      expect_key 1 "F2 = -1"
e2e_keys C-w;     expect_key 2 "CTRL+END = 23"
e2e_keys Up;      expect_key 3 "UP = 5"
e2e_keys -l "é";  expect_key 4 "CHAR é = 130"
e2e_keys Escape;  expect_key 5 "ESC = 27"
e2e_keys BSpace;  expect_key 6 "BACKSPACE = 8"
e2e_keys C-Left;  expect_key 7 "CTRL+LEFT = 26"
e2e_keys BTab;    expect_key 8 "SHIFT+TAB = 271"
e2e_keys F10;     expect_key 9 "F10 = -9"
# A character without a code page 437 form is refused: no key, the next
# key gets the next number.
e2e_keys -l "€"; e2e_keys End
expect_key 10 "END = 6"
e2e_capture | grep -q "KEY 11" && e2e_fail "refused character produced a key"
# Esc, and a key typed after it, are two keys; ESC and a key arriving
# together are that key pressed with Alt, and ignored (no Esc).
e2e_keys Escape
sleep 0.3
e2e_keys Enter
expect_key 11 "ESC = 27"; expect_key 12 "ENTER = 13"
e2e_hex 1b 78
e2e_hex 1b 0d
sleep 0.3
e2e_capture | grep -q "KEY 13" && e2e_fail "a key pressed with Alt produced a key"

# --- mouse: SGR reports as raw bytes ESC [ < 0 ; 10 ; 5 M / m --------------
e2e_hex 1b 5b 3c 30 3b 31 30 3b 35 4d
e2e_wait_for "MOUSE BUTTONS=1 ROW=4 COL=9" 5 || e2e_fail "SGR mouse press not decoded"
e2e_hex 1b 5b 3c 30 3b 31 30 3b 35 6d
e2e_wait_for "MOUSE BUTTONS=0 ROW=4 COL=9" 5 || e2e_fail "SGR mouse release not decoded"

# --- idle CPU: waiting for a key costs next to nothing -----------------------
before=$(e2e_cpu_seconds) || e2e_fail "cannot read the program's CPU time"
sleep 5
after=$(e2e_cpu_seconds)
idle=$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.3f", a - b }')
echo "idle CPU over 5 s: ${idle} s"
awk -v d="$idle" 'BEGIN { exit !(d < 0.2) }' || e2e_fail "idle CPU ${idle} s over 5 s"

# --- an external command gets the terminal and gives it back -----------------
e2e_keys r
e2e_wait_for "W E D D I N G" 5 || e2e_fail "logo card not shown"
e2e_wait_for "RUN -> 0" 5 || e2e_fail "demo did not come back after the logo"
e2e_wait_for "TERMINAL DEMO" 2 || e2e_fail "screen not redrawn after the logo"
[ "$(e2e_format '#{alternate_on}')" = 1 ] || e2e_fail "alternate screen not re-entered"
e2e_keys x
e2e_wait_for "RUN -> -1 Bad command or file name" 5 || e2e_fail "missing command not reported"

# --- a terminal smaller than 80x25 ------------------------------------------
e2e_resize 60 20
e2e_wait_for "Please enlarge the terminal to at least 80x25" 5 || e2e_fail "no message on a small terminal"
e2e_keys F3  # dropped while the screen is too small
sleep 0.3
e2e_resize 80 25
e2e_wait_for "RESIZED" 5 || e2e_fail "no redraw after growing back"
e2e_wait_gone "Please enlarge" 2 || e2e_fail "message left on the screen"
screen=$(e2e_capture)
grep -qF "TERMINAL DEMO" <<<"$screen" || e2e_fail "screen not redrawn"
grep -qF "ARROWS ↑↓↕↔" <<<"$screen" || e2e_fail "screen not redrawn in full"
grep -qF "F3" <<<"$screen" && e2e_fail "a key typed while too small was taken"

# --- SIGTERM: orderly exit, terminal restored ---------------------------------
e2e_signal TERM
code=$(e2e_wait_exit 5) || e2e_fail "demo did not end on SIGTERM"
[ "$code" = 143 ] || e2e_fail "exit code $code after SIGTERM, want 143"
e2e_tty_restored || e2e_fail "tty mode not restored"
[ "$(e2e_format '#{alternate_on}')" = 0 ] || e2e_fail "still on the alternate screen"
[ "$(e2e_format '#{cursor_flag}')" = 1 ] || e2e_fail "cursor left hidden"
[ "$(e2e_format '#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}')" = 000 ] || e2e_fail "mouse reports left on"
e2e_kill

# --- an 8-colour terminal: bright as bold --------------------------------------
if infocmp screen >/dev/null 2>&1; then
  E2E_TERM=screen
  e2e_start "$E2E_SOURCE_DIR/share/wedding" "$DEMO"
  e2e_wait_for "COLOURS: 8" 10 || e2e_fail "screen not seen as an 8-colour terminal"
  colours=$(e2e_capture_esc)
  # The FG row: bold switches on exactly where the bright colours begin.
  grep -qE $' 7 \e\\[1m(\e\\[[0-9;]*m)* 8 ' <<<"$colours" || e2e_fail "bright colours not shown as bold"
  grep -qF $'\e[9' <<<"$colours" && e2e_fail "SGR 90-97 sent to an 8-colour terminal"
  e2e_keys q
  code=$(e2e_wait_exit 5) || e2e_fail "demo did not quit"
  [ "$code" = 0 ] || e2e_fail "exit code $code after q"
  e2e_tty_restored || e2e_fail "tty mode not restored after q"
fi
echo "PASS"
