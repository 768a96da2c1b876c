#!/bin/bash
# The prompt menu and the list chooser with a real mouse in a real
# terminal: SGR mouse reports sent through tmux choose the menu prompt and
# a list item; a click outside the list cancels it.  Also checks that the
# waiting menu and list use no CPU.
set -u
. "$(dirname "$0")/e2e_lib.sh"
e2e_init picklist_mouse
DEMO="$E2E_BINARY_DIR/tests/demo_picklist"
[ -x "$DEMO" ] || e2e_fail "demo_picklist is not built ($DEMO)"

# idle_cpu LABEL: CPU seconds used while the program waits 2 seconds.
idle_cpu() {
  local before after used
  before=$(e2e_cpu_seconds) || e2e_fail "no cpu figures"
  sleep 2
  after=$(e2e_cpu_seconds) || e2e_fail "no cpu figures"
  used=$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.3f", a - b }')
  echo "idle CPU while the $1 waits: ${used} s in 2 s"
  awk -v u="$used" 'BEGIN { exit !(u < 0.05) }' || e2e_fail "the $1 uses CPU while waiting: ${used} s"
}

# Run 1: click the first prompt, move with the scroll bar's down arrow,
# click item 5 (row 8: the window starts on row 4).
e2e_start "$E2E_TMP" "$DEMO"
e2e_wait_for "1.GUEST LIST" 10 || e2e_fail "menu did not appear"
e2e_wait_for "CHOOSE A GUEST" 5 || e2e_fail "menu message missing"
idle_cpu menu
e2e_click 5 32
e2e_wait_for "GUEST 14" 5 || e2e_fail "list did not appear"
idle_cpu "pick list"
e2e_click 17 39  # down arrow of the scroll bar: one item down
sleep 0.5
e2e_row 5 | grep -q "GUEST 02" || e2e_fail "row 5 should show GUEST 02"
e2e_click 8 20
e2e_wait_for "CHOSEN 5 " 5 || e2e_fail "item 5 was not chosen by the click"
e2e_wait_for "LAST KEY 0" 1 || e2e_fail "the mouse changed the last key"
e2e_keys Enter
code=$(e2e_wait_exit 10) || e2e_fail "demo did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_tty_restored || e2e_fail "tty mode not restored"
e2e_kill

# Run 2: a left click outside the list cancels it.
e2e_start "$E2E_TMP" "$DEMO"
e2e_wait_for "1.GUEST LIST" 10 || e2e_fail "menu did not appear (run 2)"
e2e_keys Enter
e2e_wait_for "GUEST 14" 5 || e2e_fail "list did not appear (run 2)"
e2e_click 20 60
e2e_wait_for "CHOSEN 0 " 5 || e2e_fail "a click outside did not cancel the list"
e2e_wait_for "LAST KEY 13" 1 || e2e_fail "the cancel changed the last key"
e2e_keys Enter
code=$(e2e_wait_exit 10) || e2e_fail "demo did not end (run 2)"
[ "$code" = 0 ] || e2e_fail "exit code $code (run 2)"
echo "PASS"
