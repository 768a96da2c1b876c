#!/usr/bin/env bash
# The real program as a Unix program: it follows the locale and terminfo
# (an ASCII locale gets the terminal's line-drawing set and nothing above
# 0x7F; vt100 gets no colours and no mouse; a tty whose erase character is
# ^H gets one character deleted per ^H), survives a key whose bytes come
# apart (ESCDELAY), keeps the main screen under 6 kB on xterm-256color, refuses
# a folder that is no data folder, and answers --help and --version.
# Byte-exact checks run on a pseudo-terminal of its own (tests/pty_run.py);
# what the screen shows is read in tmux.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init unix
BIN="$E2E_BINARY_DIR/wedding"
NEWDATA="$E2E_BINARY_DIR/wedding-newdata"
PTY="python3 $E2E_SOURCE_DIR/tests/pty_run.py"

# run_pty NAME DIR ENV... -- : the program on a pty until the main screen
# is quiet, then Esc on the menu bar (the program quits); the bytes are in
# $E2E_TMP/NAME.out.
run_pty() {
  local name=$1 dir=$2
  shift 2
  local envs=()
  for e in "$@"; do envs+=(--env "$e"); done
  $PTY --cwd "$dir" --env ESCDELAY=50 "${envs[@]}" --out "$E2E_TMP/$name.out" \
    quiet:2500 send:1b quiet:1500 -- "$BIN" >"$E2E_TMP/$name.status"
}

# --- an ASCII locale: nothing above 0x7F, boxes from the line-drawing set ----
data=$(e2e_data c_locale)
run_pty c_locale "$data" TERM=xterm-256color LANG=C LC_ALL=C
grep -q "exit 0" "$E2E_TMP/c_locale.status" || e2e_fail "the program did not quit under LANG=C: $(cat "$E2E_TMP/c_locale.status")"
high=$(LC_ALL=C grep -c -P '[\x80-\xFF]' "$E2E_TMP/c_locale.out")
[ "$high" = 0 ] || e2e_fail "bytes above 0x7F reached the terminal under LANG=C ($high lines)"
grep -qF $'\e(0' "$E2E_TMP/c_locale.out" || e2e_fail "the boxes are not drawn with the line-drawing set"
# And as the terminal keeps it: tmux marks the cells of the line-drawing
# set (shift out, ^N, in its escaped capture).
E2E_ENV="LANG=C LC_ALL=C"
e2e_start "$(e2e_data c_tmux)" "$BIN"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear under LANG=C"
e2e_capture_esc | sed -n 2p | grep -qP '\x0e(\x1b\[[0-9;]*m)*lqqq' ||
  e2e_fail "the top frame is not in the line-drawing set"
# (The set is left, ^O, where the text begins.)
e2e_capture_esc | sed -n 21p | grep -qP '^(\x1b\[[0-9;]*m|\x0e)*xx(\x1b\[[0-9;]*m)*\x0f(\x1b\[[0-9;]*m)* USE THE ARROW KEYS' ||
  e2e_fail "the hint box is not framed with the line-drawing set"
e2e_kill
E2E_ENV=""

# --- vt100: no colour codes, no mouse mode -----------------------------------
data=$(e2e_data vt100)
run_pty vt100 "$data" TERM=vt100 LANG=C.UTF-8 LC_ALL=C.UTF-8
grep -q "exit 0" "$E2E_TMP/vt100.status" || e2e_fail "the program did not quit on vt100"
python3 - "$E2E_TMP/vt100.out" <<'EOF' || e2e_fail "colour codes or mouse mode sent to vt100"
import re, sys
out = open(sys.argv[1], "rb").read()
bad = []
for m in re.finditer(rb"\x1b\[([0-9;]*)m", out):
    for p in m.group(1).split(b";"):
        if p and not (p in (b"0", b"1", b"7", b"22", b"27")):
            bad.append(p.decode())
if bad:
    print("SGR parameters:", sorted(set(bad)))
for mode in (b"\x1b[?1000h", b"\x1b[?1002h", b"\x1b[?1003h", b"\x1b[?1006h"):
    if mode in out:
        print("mouse mode", mode)
        bad.append("mouse")
if b"\x1b[7m" not in out and b";7m" not in out:
    print("no reverse video for the selected pad")
    bad.append("reverse")
sys.exit(1 if bad else 0)
EOF

# --- the main screen's bytes on xterm-256color --------------------------------
data=$(e2e_data bytes)
$PTY --cwd "$data" --env TERM=xterm-256color --env LANG=C.UTF-8 --env LC_ALL=C.UTF-8 --env ESCDELAY=50 \
  --out "$E2E_TMP/bytes.out" --marks "$E2E_TMP/bytes.marks" \
  quiet:2500 mark winch quiet:1000 mark send:1b quiet:1500 -- "$BIN" >/dev/null
{ read -r before; read -r after; } <"$E2E_TMP/bytes.marks"
main=$((after - before))
echo "main screen on xterm-256color: $main bytes"
[ "$main" -gt 200 ] || e2e_fail "main screen redraw not seen ($main bytes)"
# The shading goes out whole (REP follows only one-byte characters, so
# that tmux and screen show it): about 5.3 kB, most of it the 1326 cells
# of three bytes each.
[ "$main" -lt 6000 ] || e2e_fail "main screen is $main bytes on xterm-256color (want under 6000)"

# --- the tty's erase character ^H: ^H deletes one character -------------------
data=$(e2e_data erase)
e2e_start "$data" sh -c 'stty erase ^H; exec "$0"' "$BIN"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
e2e_keys Enter 1
e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "add form did not appear"
e2e_keys -l "SMITH JONESX"
e2e_hex 08
e2e_wait_for "SMITH JONES" 5 || e2e_fail "typed name not shown"
sleep 0.3
screen=$(e2e_capture)
grep -qF "SMITH JONESX" <<<"$screen" && e2e_fail "^H deleted nothing"
grep -qF "SMITH JONES" <<<"$screen" || e2e_fail "^H deleted more than one character"
e2e_kill

# --- an arrow key split 80 ms apart with ESCDELAY=200 -------------------------
E2E_ENV="ESCDELAY=200"
e2e_start "$(e2e_data escdelay)" "$BIN"
E2E_ENV=""
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
e2e_keys Enter
sleep 0.5
first=$(e2e_row 22)
e2e_hex 1b; sleep 0.08; e2e_hex 5b; sleep 0.08; e2e_hex 42
sleep 0.6
[ -s "$E2E_TMP/exit_code" ] && e2e_fail "the program ended on a split arrow key"
second=$(e2e_row 22)
[ "$first" != "$second" ] || e2e_fail "the split Down did not move the pull-down's highlight"
row=$(e2e_row 1)
[ "${row:0:1}" = "┌" ] || e2e_fail "the pull-down was closed by a split arrow key"
e2e_kill

# --- a folder that is no data folder -------------------------------------------
for kind in empty other_files; do
  dir="$E2E_TMP/$kind"
  mkdir -p "$dir"
  [ "$kind" = other_files ] && echo x >"$dir/notes.txt"
  before=$(ls -A "$dir")
  err=$( (cd "$dir" && "$BIN" </dev/null >"$E2E_TMP/$kind.stdout" 2>&1; echo "status $?") )
  grep -q "status 2" <<<"$err" || e2e_fail "$kind folder: exit status, want 2: $err"
  msg=$(cat "$E2E_TMP/$kind.stdout")
  [ "$(wc -l <<<"$msg")" = 1 ] || e2e_fail "$kind folder: want one line, got: $msg"
  grep -qF "$dir" <<<"$msg" || e2e_fail "$kind folder: the message does not name the folder: $msg"
  grep -qF "wedding-newdata DIR" <<<"$msg" || e2e_fail "$kind folder: no hint how to make one: $msg"
  [ "$(ls -A "$dir")" = "$before" ] || e2e_fail "$kind folder: files were created: $(ls -A "$dir")"
done

# --- --help and --version of both commands -------------------------------------
version=$(sed -n 's/^project(wedding VERSION \([0-9.]*\).*/\1/p' "$E2E_SOURCE_DIR/CMakeLists.txt")
for cmd in "$BIN" "$NEWDATA"; do
  name=$(basename "$cmd")
  out=$(cd "$E2E_TMP" && "$cmd" --help 2>/dev/null) || e2e_fail "$name --help: status $?"
  grep -q "^usage: $name" <<<"$out" || e2e_fail "$name --help: no usage: $out"
  out=$("$cmd" --version 2>/dev/null) || e2e_fail "$name --version: status $?"
  [ "$out" = "$name $version" ] || e2e_fail "$name --version: '$out', want '$name $version'"
  (cd "$E2E_TMP" && "$cmd" --bogus >/dev/null 2>"$E2E_TMP/bogus.err")
  code=$?
  [ "$code" = 2 ] || e2e_fail "$name --bogus: status $code, want 2"
  grep -q "usage: $name" "$E2E_TMP/bogus.err" || e2e_fail "$name --bogus: no usage on standard error"
  [ -e "$E2E_TMP/--bogus" ] && e2e_fail "$name --bogus made a folder"
done
[ -e "$E2E_TMP/--help" ] && e2e_fail "wedding-newdata --help made a folder"
echo "PASS"
