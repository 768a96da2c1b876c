#!/bin/bash
# The seating plan in a real terminal: four guests added through ADD DATA,
# a new table created from SEATING, two guests seated at it, the table
# renamed, the program quit from the menu bar; then the guest table is read
# with Debian's python3-dbfread: the new id on exactly the two seated
# guests, "NONE" on the others; and the run left a snapshot in backups/
# holding the seated guest list.
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"

PY=/usr/bin/python3
"$PY" -c 'import dbfread' 2>/dev/null || { echo "FAIL: python3-dbfread missing (make deps)" >&2; exit 1; }
BIN="$E2E_BINARY_DIR/wedding"
[ -x "$BIN" ] || { echo "FAIL: $BIN not built" >&2; exit 1; }

e2e_init seating
DATA="$E2E_TMP/data"
mkdir -p "$DATA"
if [ -e "$E2E_SOURCE_DIR/share/wedding/guests.dbf" ]; then
  cp -r "$E2E_SOURCE_DIR/share/wedding/." "$DATA/"
else
  "$E2E_BINARY_DIR/mkdata" "$DATA"
fi

e2e_start "$DATA" "$BIN"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"

# ADD DATA > 1.WEDDING GUESTS: last name, Enter, formal name, Ctrl+W each.
e2e_keys Enter
e2e_wait_for "1.WEDDING GUESTS" || e2e_fail "ADD DATA pull-down did not open"
e2e_keys 1
e2e_wait_for "ADD WEDDING GUESTS" || e2e_fail "guest form did not appear"
for guest in "ADAMS:MS ADAMS" "BAKER:MR BAKER" "CLARK:MR CLARK" "DAVIS:MS DAVIS"; do
  e2e_keys -l "${guest%%:*}"
  e2e_keys Enter
  e2e_keys -l "${guest#*:}"
  e2e_keys C-w
  e2e_wait_gone "${guest#*:}" || e2e_fail "form for ${guest#*:} was not saved"
done
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" || e2e_fail "add flow did not return to the menu"

# SEATING > 1.NEW TABLE
e2e_keys Right Right Right Right Enter
e2e_wait_for "1.NEW TABLE" || e2e_fail "SEATING pull-down did not open"
e2e_keys 1
e2e_wait_for "ENTER THE I.D. OF THE TABLE YOU WISH TO START ASSIGNING GUESTS TO" ||
  e2e_fail "new table prompt did not appear"
e2e_keys -l "main"
e2e_keys Enter
e2e_wait_for "TABLE I.D. = MAIN" || e2e_fail "table screen did not appear (id upper-cased)"

# Seat BAKER (second in name order) and DAVIS (last).
e2e_keys a
e2e_wait_for "THERE ARE 4 GUEST RECORDS" || e2e_fail "guest choice list did not appear"
e2e_keys Down Enter
for i in $(seq 1 100); do e2e_row 6 | grep -q "MR BAKER" && break; sleep 0.05; done
e2e_row 6 | grep -q "MR BAKER" || e2e_fail "MR BAKER not seated on row 6"
e2e_keys A
e2e_wait_for "THERE ARE 4 GUEST RECORDS" || e2e_fail "guest choice list did not appear again"
e2e_keys End Enter
for i in $(seq 1 100); do e2e_row 7 | grep -q "MS DAVIS" && break; sleep 0.05; done
e2e_row 7 | grep -q "MS DAVIS" || e2e_fail "MS DAVIS not seated on row 7"

# Rename the table.
e2e_keys r
e2e_wait_for "ENTER THE NEW I.D. FOR THE TABLE YOU ARE CURRENTLY WORKING WITH" ||
  e2e_fail "rename prompt did not appear"
e2e_keys -l "head"
e2e_keys Enter
e2e_wait_for "TABLE I.D. = HEAD" || e2e_fail "table screen did not show the new id"
e2e_capture | grep -q "TOTAL SEATS FILLED AT THIS TABLE =  0" || e2e_fail "seat total line missing"

# Leave the table screen, then quit with Esc on the bar.
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" || e2e_fail "table screen did not return to the menu"
e2e_keys Escape
code=$(e2e_wait_exit 30) || e2e_fail "program did not end after Esc on the bar"
[ "$code" = 0 ] || e2e_fail "exit code $code"

"$PY" - "$DATA/guests.dbf" <<'EOF'
import sys
from dbfread import DBF

table = DBF(sys.argv[1], load=True)
seats = {r["G_LNAME"].strip(): r["G_TBLID"].strip() for r in table.records}
expected = {"ADAMS": "NONE", "BAKER": "HEAD", "CLARK": "NONE", "DAVIS": "HEAD"}
if seats != expected or len(table.records) != 4 or table.deleted:
    print("FAIL: guest table holds", seats, "deleted:", len(table.deleted), file=sys.stderr)
    sys.exit(1)
print("guest table: HEAD on BAKER and DAVIS, NONE on ADAMS and CLARK")
EOF

# The run ended with a snapshot of the data in backups/, seats and all.
snap=$(ls -d "$DATA"/backups/20??-??-??_?????? 2>/dev/null | tail -1)
[ -n "$snap" ] || e2e_fail "no snapshot in backups/ after the run"
cmp -s "$snap/guests.dbf" "$DATA/guests.dbf" || e2e_fail "the snapshot does not hold the seated guest list"
