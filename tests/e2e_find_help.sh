#!/usr/bin/env bash
# The real program in tmux at 80x25 on 1,000 guests: "smi" typed in the
# guest edit list selects the first Smith (the list shows formal names, in
# last-name order); F1 in the edit form lists its keys; Esc goes back to
# the form with what was typed in it.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init find_help
data=$(e2e_data)

/usr/bin/python3 - "$E2E_TMP/guests.csv" <<'PY'
import sys
names = ["Adams", "Baker", "Simms", "Small", "Smithers", "Taylor", "Young", "Zimmer"]
with open(sys.argv[1], "w") as f:
    f.write("G_LNAME,G_FNAME\n")
    for i in range(1000):
        if i in (300, 500, 700):
            first = {300: "Paul", 500: "Adam", 700: "Carol"}[i]
            f.write(f"Smith,Mr and Mrs {first} Smith\n")
        else:
            last = names[i % len(names)]
            f.write(f"{last},Mr {last} {i:04d}\n")
PY
(cd "$data" && "$E2E_BINARY_DIR/wedding" import guests "$E2E_TMP/guests.csv" >/dev/null) ||
  e2e_fail "the guests could not be imported"

e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
e2e_keys Right Enter 1
e2e_wait_for "THERE ARE 1000 GUEST RECORDS" 10 || e2e_fail "edit list did not show 1000 guests"
e2e_keys -l "smi"
e2e_wait_for " SMI " 5 || e2e_fail "the typed text is not shown in the list's frame"
e2e_keys Enter
e2e_wait_for " EDIT WEDDING GUESTS" 5 || e2e_fail "edit form did not appear"
e2e_capture | grep -q "Mr and Mrs Adam Smith" || e2e_fail "smi did not select the first Smith: $(e2e_capture)"

# Type into the formal name, then F1: the form's keys.
e2e_keys Enter End
e2e_keys -l " Jr"
e2e_keys F1
e2e_wait_for "KEYS OF THIS SCREEN" 5 || e2e_fail "F1 showed no key help"
screen=$(e2e_capture)
for k in F2 F3 F4 F10 Ctrl+W PgUp PgDn Esc; do
  grep -qF "║ $k " <<<"$screen" || e2e_fail "the key help does not list $k: $screen"
done
e2e_keys Escape
e2e_wait_gone "KEYS OF THIS SCREEN" 5 || e2e_fail "Esc did not close the key help"
e2e_capture | grep -q "Mr and Mrs Adam Smith Jr" || e2e_fail "the typed text is gone: $(e2e_capture)"
e2e_keys C-w
sleep 0.3
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "the edit flow did not return to the menu"
e2e_keys Escape
e2e_wait_exit 20 || e2e_fail "the program did not end"

/usr/bin/python3 - "$data/guests.dbf" <<'PY' || e2e_fail "the edited guest is not as typed"
import sys
from dbfread import DBF
names = [r["G_FNAME"] for r in DBF(sys.argv[1], encoding="cp437")]
assert "Mr and Mrs Adam Smith Jr" in names, [n for n in names if "Smith" in n]
PY
echo "e2e_find_help: 1 passed, 0 failed"
