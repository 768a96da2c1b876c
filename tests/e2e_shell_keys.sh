#!/usr/bin/env bash
# Keys a Unix user presses by reflex, and letters as other input methods
# send them, in the real program in tmux at 80x25:
# - Ctrl+C in the guest add form after typing a last name ends the flow
#   exactly as Esc does, and nothing is stored;
# - Ctrl+Z in a form, run from an interactive shell: the job stops (the
#   shell says so and takes the terminal), fg brings the form back with its
#   typed text, and typing goes on where it was;
# - under a Latin-1 locale Ø, Ã and ã are stored as O, A and a, as under
#   UTF-8;
# - a letter and a combining accent sent together are stored composed.
# The guest table is read back with an independent dBASE reader.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init shell_keys
BIN="$E2E_BINARY_DIR/wedding"

# live_guests DBF: the last names of the records not marked deleted, one a line.
live_guests() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from dbfread import DBF
for r in DBF(sys.argv[1], load=True, encoding="cp437", char_decode_errors="strict"):
    print("%s|%s" % (r["G_LNAME"], r["G_FNAME"]))
PY
}

# open_add_form: from the main screen to the guest add form.
open_add_form() {
  e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
  e2e_keys Enter 1
  e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "add form did not appear"
}

# --- Ctrl+C does what Esc does, and stores nothing ---------------------------
for k in Escape C-c; do
  data=$(e2e_data "leave_$k")
  e2e_start "$data" "$BIN"
  open_add_form
  e2e_keys -l "Halfway"
  e2e_wait_for "Halfway" 5 || e2e_fail "typed name not shown"
  e2e_keys "$k"
  e2e_wait_gone " ADD WEDDING GUESTS" 5 || e2e_fail "$k did not end the add flow"
  sleep 0.5
  e2e_capture >"$E2E_TMP/after_$k.txt"
  e2e_keys Escape
  code=$(e2e_wait_exit 15) || e2e_fail "$k: the program did not quit"
  [ "$code" = 0 ] || e2e_fail "$k: exit code $code"
  e2e_kill
  guests=$(live_guests "$data/guests.dbf") || e2e_fail "$k: guest table unreadable"
  [ -z "$guests" ] || e2e_fail "$k stored a guest: $guests"
done
cmp -s "$E2E_TMP/after_Escape.txt" "$E2E_TMP/after_C-c.txt" ||
  e2e_fail "the screen after Ctrl+C is not the one after Esc: $(diff "$E2E_TMP/after_Escape.txt" "$E2E_TMP/after_C-c.txt")"

# --- Ctrl+Z stops the job; fg brings the form back ---------------------------
data=$(e2e_data suspend)
e2e_start "$data" env PS1='shell$ ' bash --norc --noprofile -i
e2e_wait_for 'shell$' 5 || e2e_fail "the shell did not start"
e2e_keys -l "\"$BIN\""
e2e_keys Enter
open_add_form
e2e_keys -l "Suspended"
e2e_wait_for "Suspended" 5 || e2e_fail "typed name not shown"
e2e_keys C-z
e2e_wait_for "Stopped" 5 || e2e_fail "the shell did not see the job stop"
[ "$(e2e_format '#{alternate_on}')" = 0 ] || e2e_fail "the stopped program left the alternate screen on"
[ "$(e2e_format '#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}')" = 000 ] ||
  e2e_fail "the stopped program left mouse reports on"
e2e_keys -l 'echo "shell $((6 * 7))"'
e2e_keys Enter
e2e_wait_for "shell 42" 5 || e2e_fail "the shell did not get the terminal back"
e2e_keys -l "fg"
e2e_keys Enter
e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "fg did not bring the form back"
e2e_wait_for "Suspended" 5 || e2e_fail "the typed text is gone after fg"
[ "$(e2e_format '#{alternate_on}')" = 1 ] || e2e_fail "the alternate screen is not back after fg"
e2e_capture | grep -q "echo" && e2e_fail "what was typed at the shell reached the form"
e2e_keys -l "Again"
e2e_wait_for "SuspendedAgain" 5 || e2e_fail "typing did not go on in the field after fg"
e2e_keys Escape
e2e_wait_gone " ADD WEDDING GUESTS" 5 || e2e_fail "Esc did not end the add flow after fg"
e2e_keys Escape
e2e_wait_gone "SELECTED PRINTER PORT" 15 || e2e_fail "the program did not end after fg"
e2e_keys -l 'echo "wedding status $?"'  # the status of fg: the program's
e2e_keys Enter
e2e_wait_for "wedding status 0" 5 || e2e_fail "the program did not end with status 0 after fg"
e2e_kill

# --- a letter and its combining accent are stored composed ------------------
data=$(e2e_data combining)
e2e_start "$data" "$BIN"
open_add_form
e2e_hex 4a 6f 73 65 cc 81  # "Jose" and U+0301, as one input
e2e_keys Enter
e2e_keys -l "Mr Jos"
e2e_hex 65 cc 81
e2e_keys C-w
sleep 0.5
e2e_keys Escape
e2e_wait_gone " ADD WEDDING GUESTS" 5 || e2e_fail "the add flow did not end"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "the program did not quit"
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_kill
guests=$(live_guests "$data/guests.dbf")
[ "$guests" = "José|Mr José" ] || e2e_fail "combining accent not composed: '$guests'"

# --- Latin-1: letters the code page lacks come as their nearest letter -------
loc="$E2E_TMP/locale"
mkdir -p "$loc"
localedef -i en_US -f ISO-8859-1 "$loc/en_US.ISO-8859-1" >"$E2E_TMP/localedef.log" 2>&1 ||
  e2e_fail "cannot make a Latin-1 locale (package locales): $(cat "$E2E_TMP/localedef.log")"
data=$(e2e_data latin1)
E2E_ENV="LOCPATH=$loc LANG=en_US.ISO-8859-1 LC_ALL=en_US.ISO-8859-1"
e2e_start "$data" "$BIN"
E2E_ENV=""
open_add_form
e2e_hex d8 72 73 74 65 64  # Ørsted in Latin-1
e2e_keys Enter
e2e_hex c3 6e 67 65 6c 61 20 4a 6f e3 6f 20 d5  # "Ãngela João Õ" in Latin-1
e2e_keys C-w
sleep 0.5
e2e_keys Escape
e2e_wait_gone " ADD WEDDING GUESTS" 5 || e2e_fail "the add flow did not end"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "the program did not quit under Latin-1"
[ "$code" = 0 ] || e2e_fail "exit code $code under Latin-1"
e2e_kill
guests=$(live_guests "$data/guests.dbf")
[ "$guests" = "Orsted|Angela Joao O" ] || e2e_fail "Latin-1 letters not folded: '$guests'"
echo PASS
