#!/usr/bin/env bash
# The real program under the terminal hosts people run it in, with
# LANG=C.UTF-8: tmux with TERM=xterm-256color (the usual advice for colours
# in tmux, whose terminfo has REP and bce), GNU screen with its own TERM,
# and GNU screen with TERM=xterm-256color.  The main screen, the ADD DATA
# pull-down and the guest add form with a typed name are read cell for
# cell and must equal what the program shows in tmux under tmux-256color
# (no REP, no bce: every cell sent), text and colours alike where the
# host passes colours through unchanged, text where it maps them.  The
# reference itself is checked: whole frames, rows of shading.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init hosts
BIN="$E2E_BINARY_DIR/wedding"
command -v screen >/dev/null || e2e_fail "GNU screen is not installed (package screen)"

# GNU screen on a socket directory of its own; a hang-up ends its windows
# (no detached session is left behind).
SCREENDIR_OWN="$E2E_TMP/screens"
mkdir -p "$SCREENDIR_OWN" && chmod 700 "$SCREENDIR_OWN"
cat >"$E2E_TMP/screenrc" <<'EOF'
startup_message off
autodetach off
maptimeout 0
defutf8 on
vbell off
msgwait 0
EOF
hosts_cleanup() {
  local s
  for s in "$SCREENDIR_OWN"/*; do
    [ -e "$s" ] && SCREENDIR="$SCREENDIR_OWN" screen -S "$(basename "$s")" -X quit >/dev/null 2>&1
  done
  e2e_cleanup
}
trap hosts_cleanup EXIT

# settle: until the pane has not changed for 0.4 s.
settle() {
  local last="" now i
  for ((i = 0; i < 50; i++)); do
    now=$(e2e_capture_esc)
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.2
  done
}

# capture NAME SCREEN: the pane's text and its text with colours, and the
# cursor, into $E2E_TMP/NAME.SCREEN{.txt,.esc,.cur}.
capture() {
  settle
  e2e_capture >"$E2E_TMP/$1.$2.txt"
  e2e_tmux capture-pane -p -e -N -t "$E2E_SESSION" >"$E2E_TMP/$1.$2.esc"
  e2e_format '#{cursor_x},#{cursor_y},#{cursor_flag}' >"$E2E_TMP/$1.$2.cur"
}

# run_screens NAME PROGRAM...: the program (or its host) in a fresh folder;
# the main screen, the pull-down and the add form with a typed name.
run_screens() {
  local name=$1
  shift
  e2e_start "$(e2e_data "$name")" "$@"
  e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "$name: main screen did not appear"
  e2e_wait_gone "NOW INITIALIZING" 10 || e2e_fail "$name: the start screen stayed"
  capture "$name" main
  e2e_keys Enter
  e2e_wait_for "1.WEDDING GUESTS" 5 || e2e_fail "$name: the pull-down did not open"
  capture "$name" pulldown
  e2e_keys 1
  e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "$name: the add form did not appear"
  e2e_keys -l "Smith"
  e2e_wait_for "Smith" 5 || e2e_fail "$name: the typed name is not shown"
  capture "$name" form
  e2e_kill
}

# same NAME KIND: NAME's screens equal the reference's, cell for cell:
# KIND txt the characters, KIND esc the characters and their colours and
# attributes (a blank's foreground is not seen and is not compared).
same() {
  local s
  for s in main pulldown form; do
    if [ "$2" = txt ]; then
      cmp -s "$E2E_TMP/reference.$s.txt" "$E2E_TMP/$1.$s.txt" ||
        e2e_fail "$1: the $s screen differs from the reference:
$(diff "$E2E_TMP/reference.$s.txt" "$E2E_TMP/$1.$s.txt")"
    else
      python3 - "$E2E_TMP/reference.$s.esc" "$E2E_TMP/$1.$s.esc" <<'PY' || e2e_fail "$1: the $s screen's colours differ from the reference"
import re, sys

def cells(path):
    """Rows of (character, foreground, background, attributes) as tmux
    captured them with -e -N."""
    rows = []
    fg = bg = None
    attrs = frozenset()
    for line in open(path, encoding="utf-8").read().split("\n")[:25]:
        row = []
        for m in re.finditer(r"\x1b\[([0-9;:]*)m|(.)", line):
            if m.group(2) is not None:
                row.append((m.group(2), fg, bg, attrs))
                continue
            p = [int(x) if x else 0 for x in re.split("[;:]", m.group(1))]
            i = 0
            while i < len(p):
                v = p[i]
                if v == 0: fg = bg = None; attrs = frozenset()
                elif v in (38, 48):
                    n = 3 if p[i + 1] == 5 else 5
                    val = tuple(p[i + 1:i + n])
                    if v == 38: fg = val
                    else: bg = val
                    i += n - 1
                elif 30 <= v <= 37 or 90 <= v <= 97: fg = v
                elif v == 39: fg = None
                elif 40 <= v <= 47 or 100 <= v <= 107: bg = v
                elif v == 49: bg = None
                elif 1 <= v <= 9: attrs = attrs | {v}
                elif v == 22: attrs = attrs - {1, 2}
                elif 23 <= v <= 29: attrs = attrs - {v - 20}
                i += 1
        rows.append(row)
    return rows

def seen(c):
    ch, fg, bg, attrs = c
    return (ch, None if ch == " " and 7 not in attrs else fg, bg, attrs)

# Cells erased and never written (bce) are left off a row's end by
# tmux's capture: their colours are not known, only that they are blank
# (the text comparison sees to that).
want, got = cells(sys.argv[1]), cells(sys.argv[2])
bad = [(r, c, want[r][c], got[r][c]) for r in range(min(len(want), len(got)))
       for c in range(min(len(want[r]), len(got[r]))) if seen(want[r][c]) != seen(got[r][c])]
for r, c, w, g in bad[:8]:
    print("row %d col %d: %r, want %r" % (r, c, g, w))
sys.exit(1 if bad or len(want) != len(got) else 0)
PY
    fi
  done
}

# --- the reference: tmux-256color, every cell sent ---------------------------
E2E_TERM=tmux-256color
infocmp tmux-256color >/dev/null 2>&1 || E2E_TERM=screen-256color
run_screens reference "$BIN"
ref="$E2E_TMP/reference.main.txt"
frame="╔$(printf '═%.0s' $(seq 78))╗"
shade="║$(printf '▒%.0s' $(seq 78))║"
[ "$(sed -n 2p "$ref")" = "$frame" ] || e2e_fail "reference: the top frame is not whole: $(sed -n 2p "$ref")"
[ "$(sed -n 3,19p "$ref" | sort -u)" = "$shade" ] || e2e_fail "reference: the shaded rows are not whole"
grep -qF "║│ USE THE ARROW KEYS THEN PRESS ENTER" "$ref" || e2e_fail "reference: the hint box is not there"
grep -qF "│1.WEDDING GUESTS │" "$E2E_TMP/reference.pulldown.txt" || e2e_fail "reference: pull-down not whole"
grep -qF "Smith" "$E2E_TMP/reference.form.txt" || e2e_fail "reference: the form has no typed name"

# --- tmux with TERM=xterm-256color: cell for cell, colours too ---------------
E2E_TERM=xterm-256color
run_screens tmux_xterm "$BIN"
same tmux_xterm txt
same tmux_xterm esc
for s in main pulldown form; do
  cmp -s "$E2E_TMP/reference.$s.cur" "$E2E_TMP/tmux_xterm.$s.cur" ||
    e2e_fail "tmux_xterm: the cursor on the $s screen is not where the reference has it"
done

# --- GNU screen, its own TERM, then TERM=xterm-256color inside it -------------
# The outer terminal is tmux (tmux-256color); screen draws its window there.
E2E_TERM=tmux-256color
infocmp tmux-256color >/dev/null 2>&1 || E2E_TERM=screen-256color
E2E_ENV="SCREENDIR=$SCREENDIR_OWN"
run_screens screen_own screen -U -c "$E2E_TMP/screenrc" -S "wedding-own-$$" "$BIN"
same screen_own txt
run_screens screen_xterm screen -U -c "$E2E_TMP/screenrc" -S "wedding-xterm-$$" env TERM=xterm-256color "$BIN"
same screen_xterm txt
E2E_ENV=""
echo PASS
