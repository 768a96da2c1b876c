#!/usr/bin/env bash
# The real program in tmux at 80x25: three guests added through the menu
# with real keys, one edited with PgDn, one deleted with F2 and Y, quit;
# then the guest table, read by an independent dBASE reader, holds exactly
# the two expected guests as typed (a Polish name with its letters outside
# the code page as their nearest letters, a Danish street with its Ø as O)
# and no record marked deleted.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init guests
data=$(e2e_data)

e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"


e2e_keys Enter 1
e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "add form did not appear"
# Guest 1, every field: last, formal, informal, street, city, state, zip,
# phone, alt phone, affiliation, RSVP, persons, shower gift, its
# description, wedding gift, its description.
for v in "Adams" "Mr and Mrs Adams" "John and Mary" "12 Oak St" "Boston" "MA" "02101" \
         "6175551234" "6175559876" "b" "y" "2" "y" "Toaster" "n"; do
  e2e_field "$v"
done
e2e_keys C-w
sleep 0.3
e2e_field "Brown"; e2e_keys -l "Ms Brown"; e2e_keys C-w
sleep 0.3
e2e_field "Clark"; e2e_keys -l "Dr Clark"; e2e_keys C-w
sleep 0.3
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "add flow did not return to the menu"

# Edit: the list, Adams, PgDn to Brown, change the informal name, PgDn.
e2e_keys Right Enter 1
e2e_wait_for "THERE ARE 3 GUEST RECORDS" 5 || e2e_fail "edit list did not show 3 guests"
e2e_keys Enter
e2e_wait_for " EDIT WEDDING GUESTS" 5 || e2e_fail "edit form did not appear"
e2e_keys PageDown
sleep 0.3
e2e_capture | grep -q "LAST NAME Brown" || e2e_fail "PgDn did not move to Brown"
e2e_keys Down Down
# Letters the code page lacks come in as their nearest letter (ó it has;
# Ø is O, not the phi glyph that looks like it).
e2e_keys -l "Jane Łódź"
e2e_keys Enter
e2e_keys -l "Ørsted Vej 2"
e2e_keys PageDown
sleep 0.3
e2e_capture | grep -q "LAST NAME Clark" || e2e_fail "PgDn did not move to Clark"

# Delete Clark (the guest on the form) with F2 and Y.
e2e_keys F2
e2e_wait_for "THERE ARE 3 GUEST RECORDS" 5 || e2e_fail "deletion list did not appear"
e2e_keys Enter
e2e_wait_for "GUEST CHOSEN FOR DELETION-> Dr Clark" 5 || e2e_fail "deletion question did not appear"
e2e_keys y
e2e_wait_for "THERE ARE 2 GUEST RECORDS" 5 || e2e_fail "list not rebuilt after the deletion"
e2e_keys Escape
sleep 0.3
e2e_capture | grep -q "LAST NAME Brown" || e2e_fail "form did not move to the previous guest"
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "edit flow did not return to the menu"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"

/usr/bin/python3 - "$data/guests.dbf" <<'PY' || e2e_fail "guest table is not as typed"
import sys
from dbfread import DBF
t = DBF(sys.argv[1], load=True, char_decode_errors="strict", encoding="cp437")
assert len(t.deleted) == 0, "deleted records left: %r" % (t.deleted,)
rows = [dict(r) for r in t.records]
assert [r["G_LNAME"] for r in rows] == ["Adams", "Brown"], rows
a, b = rows
want_a = {"G_FNAME": "Mr and Mrs Adams", "G_INAME": "John and Mary", "G_STREET": "12 Oak St",
          "G_CITY": "Boston", "G_STATE": "MA", "G_ZIP": "02101", "G_PHONE": "(617)555-1234",
          "GA_PHONE": "(617)555-9876", "G_AFFIL": "B", "G_ACCEPT": True, "G_NUMBER": 2,
          "G_S_GIFT": True, "G_S_GDESC": "Toaster", "G_W_GIFT": False, "G_W_GDESC": "NONE",
          "G_TBLID": "NONE"}
for k, v in want_a.items():
    assert a[k] == v, (k, a[k], v)
want_b = {"G_FNAME": "Ms Brown", "G_INAME": "Jane Lódz", "G_STREET": "Orsted Vej 2", "G_PHONE": "(000)000-0000", "G_NUMBER": 0,
          "G_ACCEPT": False, "G_S_GDESC": "NONE", "G_W_GDESC": "NONE", "G_TBLID": "NONE", "G_AFFIL": ""}
for k, v in want_b.items():
    assert b[k] == v, (k, b[k], v)
PY
echo "e2e_guests: 1 passed, 0 failed"
