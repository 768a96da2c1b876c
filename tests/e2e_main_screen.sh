#!/usr/bin/env bash
# The real program in tmux at 80x25: the main screen, every pull-down's
# geometry, quitting through the shutdown (Esc on the bar and the QUIT pad),
# and the error alert for a missing table.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init main_screen
BIN="$E2E_BINARY_DIR/wedding"


# cell ROW COL LEN: text of the pane at a row and column (0-based).
cell() { local line; line=$(e2e_row "$1"); echo "${line:$2:$3}"; }

# The screen is given up to 5 s to show it, so that a slow machine is no
# failure; a wrong screen still fails.
expect_cell() {
  local got i
  for ((i = 0; i < 100; i++)); do
    got=$(cell "$1" "$2" "${#3}")
    [ "$got" = "$3" ] && return 0
    sleep 0.05
  done
  e2e_fail "row $1 col $2: expected '$3', got '$got'"
}

data=$(e2e_data data1)
e2e_start "$data" "$BIN"
e2e_wait_for "SELECTED PRINTER PORT: LPT1" 15 || e2e_fail "main screen did not appear"

# Menu bar pads.
i=0
for pad in "ADD DATA" "EDIT DATA" "REPORTS" "LABELS" "SEATING" "INVITATIONS" "PRINTER SETUP" "QUIT"; do
  cols=(0 10 21 30 38 47 60 75)
  expect_cell 0 "${cols[$i]}" "$pad"
  i=$((i + 1))
done
expect_cell 1 0 "╔"
expect_cell 1 79 "╗"
expect_cell 22 0 "╚"
for r in 2 10 18; do expect_cell "$r" 1 "$(printf '▒%.0s' $(seq 78))"; done
expect_cell 19 1 "┌"
expect_cell 20 3 "USE THE ARROW KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION"
expect_cell 24 26 "SELECTED PRINTER PORT: LPT1"
expect_cell 22 25 "ADD NEW DATA TO THE DATABASES"

# Every pull-down: top-left, top-right and bottom-right corners of its box.
boxes=("0 18 8" "10 28 7" "21 42 10" "30 52 7" "38 55 7" "47 63 6" "60 75 4")
for n in 0 1 2 3 4 5 6; do
  read -r left right bottom <<<"${boxes[$n]}"
  e2e_keys Enter
  sleep 0.3
  expect_cell 1 "$left" "┌"
  expect_cell 1 "$right" "┐"
  expect_cell "$bottom" "$right" "┘"
  expect_cell "$bottom" "$left" "└"
  e2e_keys Escape
  sleep 0.2
  expect_cell 2 "$((left + 1))" "▒"
  e2e_keys Right
  sleep 0.2
done

# Alt+X and a terminal's title string on the bar are no Esc: the program
# stays on the menu bar.
e2e_hex 1b 78
e2e_hex 1b 5d 32 3b 74 69 74 6c 65 07
e2e_hex 1b 58
sleep 0.5
kill -0 "$(e2e_pid)" 2>/dev/null || e2e_fail "Alt+X or a title string ended the program"
expect_cell 24 26 "SELECTED PRINTER PORT: LPT1"
expect_cell 22 33 "RETURN TO DOS"

# Esc on the bar quits through the shutdown.
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end after Esc on the bar"
[ "$code" = 0 ] || e2e_fail "exit code $code after Esc"
e2e_tty_restored || e2e_fail "terminal not restored"
for f in guests.bkf wparty.bkf costs.bkf dates.bkf costs.bkt dates.bkt wparty.bkt; do
  [ -f "$data/$f" ] || e2e_fail "backup $f missing after shutdown"
done
[ -f "$data/NEW_FILE.DBF" ] && e2e_fail "NEW_FILE.DBF left behind"
e2e_kill

# The QUIT pad quits the same way.
data=$(e2e_data data2)
e2e_start "$data" "$BIN"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear (2)"
e2e_keys q
code=$(e2e_wait_exit 15) || e2e_fail "QUIT did not end the program"
[ "$code" = 0 ] || e2e_fail "exit code $code after QUIT"
[ -f "$data/guests.bkf" ] || e2e_fail "no backup after QUIT"
e2e_kill

# A missing table: the error alert with the file name and DOS code 2;
# Quit ends with exit code 1 and the terminal restored.
data=$(e2e_data data3)
rm "$data/dates.dbf"
e2e_start "$data" "$BIN"
e2e_wait_for "DOS error 2" 15 || e2e_fail "no error alert for the missing table"
e2e_capture | grep -q "dates.dbf" || e2e_fail "alert does not name the file"
e2e_keys q
code=$(e2e_wait_exit 15) || e2e_fail "Quit did not end the program"
[ "$code" = 1 ] || e2e_fail "exit code $code after the alert's Quit, expected 1"
e2e_tty_restored || e2e_fail "terminal not restored after Quit"
[ -f "$data/dates.dbf" ] && e2e_fail "the missing table was created"
e2e_kill

# A second copy of the program on the same files: it says the folder is
# in use and ends with status 2 before opening the screen; the first copy
# goes on unharmed.
data=$(e2e_data data4)
e2e_tmux new-session -d -s first -x 80 -y 25 -c "$data" "TERM=$E2E_TERM $BIN; sleep 3600"
for i in $(seq 100); do
  e2e_tmux capture-pane -p -t first | grep -q "SELECTED PRINTER PORT" && break
  sleep 0.1
done
e2e_start "$data" "$BIN"
e2e_wait_for "is in use by another run" 15 || e2e_fail "the second copy did not say the folder is in use"
code=$(e2e_wait_exit 15) || e2e_fail "second copy did not end"
[ "$code" = 2 ] || e2e_fail "second copy ended with $code, expected 2"
e2e_tty_restored || e2e_fail "terminal not restored after the refused second copy"
e2e_tmux send-keys -t first Enter 1
sleep 0.5
e2e_tmux capture-pane -p -t first | grep -q " ADD WEDDING GUESTS" || e2e_fail "first copy stopped working"
e2e_tmux send-keys -t first Escape
sleep 0.5
e2e_tmux send-keys -t first Escape
sleep 1
/usr/bin/python3 -c "
import sys
from dbfread import DBF
for n in ('guests', 'dates', 'costs', 'wparty'):
    list(DBF('$data/%s.dbf' % n))
" || e2e_fail "tables damaged after the second copy"
echo "e2e_main_screen: 1 passed, 0 failed"
