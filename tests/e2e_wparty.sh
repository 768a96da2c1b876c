#!/usr/bin/env bash
# The real program in tmux at 80x25: a guest and two wedding-party members
# added through the menu (memo on two lines for the first, memo abandoned
# for the second), the first edited (city, then memo through F10 and Ctrl-W),
# the second deleted with F2 and Y, quit; then an independent dBASE reader
# finds the remaining member with its memo, its guest copy in step, the
# deleted member's copy gone and the hand-entered guest as typed.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init wparty
data=$(e2e_data)

e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"


# A guest of the couple's own, who shares a last name with a member.
e2e_keys Enter 1
e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "guest form did not appear"
e2e_field "Brown"; e2e_keys -l "Mr Brown"; e2e_keys C-w
sleep 0.3
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "guest flow did not return to the menu"

e2e_keys Enter 2
e2e_wait_for " ADD TO THE WEDDING PARTY" 5 || e2e_fail "party form did not appear"
# Member 1, every field: last, formal, informal, street, city, state, zip,
# phone, alt phone, function.
for v in "Adams" "Mr John Adams" "John" "12 Oak St" "Boston" "MA" "02101" "6175551234" "6175559876"; do
  e2e_field "$v"
done
e2e_keys -l "Best man"
e2e_keys C-w
e2e_wait_for "MEMO EDITING WINDOW" 5 || e2e_fail "memo window did not appear"
e2e_keys -l "Holds the rings"; e2e_keys Enter; e2e_keys -l "Gives a speech"; e2e_keys C-w
e2e_wait_for " ADD TO THE WEDDING PARTY" 5 || e2e_fail "no fresh form after the memo"
sleep 0.3
e2e_field "Brown"; e2e_field "Ms Ann Brown"; e2e_field ""; e2e_field ""; e2e_keys -l "Denver"; e2e_keys C-w
e2e_wait_for "MEMO EDITING WINDOW" 5 || e2e_fail "memo window did not appear for the second member"
e2e_keys -l "not kept"; e2e_keys Escape
e2e_wait_for " ADD TO THE WEDDING PARTY" 5 || e2e_fail "no fresh form after the abandoned memo"
sleep 0.3
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "party add flow did not return to the menu"

# Edit Adams: the city, then the memo through F10; Ctrl-W there saves and
# brings the guest copy up to date, and the form moves on to Brown.
e2e_keys Right Enter 2
e2e_wait_for "THERE ARE 2 MEMBERS IN THE WEDDING PARTY" 5 || e2e_fail "edit list did not show 2 members"
e2e_keys Enter
e2e_wait_for " EDIT THE WEDDING PARTY" 5 || e2e_fail "edit form did not appear"
e2e_capture | grep -q "LAST NAME Adams" || e2e_fail "the form does not show Adams"
e2e_keys Down Down Down Down C-y
e2e_keys -l "Austin"
e2e_keys F10
e2e_wait_for "FINISH EDITING" 5 || e2e_fail "memo window (edit) did not appear"
e2e_capture | grep -q "Holds the rings Gives a speech" || e2e_fail "the memo is not one line"
e2e_keys End; e2e_keys -l " and the toast"; e2e_keys C-w
e2e_wait_for "LAST NAME Brown" 5 || e2e_fail "saving the memo did not move on to Brown"

# Delete Brown, the member on the form.
e2e_keys F2
e2e_wait_for "THERE ARE 2 MEMBERS IN THE WEDDING PARTY" 5 || e2e_fail "deletion list did not appear"
e2e_keys Down Enter
e2e_wait_for "GUEST CHOSEN FOR DELETION-> Ms Ann Brown" 5 || e2e_fail "deletion question did not appear"
e2e_keys y
# One member left: the question comes straight back for it; Esc ends.
e2e_wait_for "GUEST CHOSEN FOR DELETION-> Mr John Adams" 5 || e2e_fail "question for the last member missing"
e2e_keys Escape
e2e_wait_for "LAST NAME Adams" 5 || e2e_fail "form did not move to the previous member"
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "edit flow did not return to the menu"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"

/usr/bin/python3 - "$data" <<'PY' || e2e_fail "tables are not as typed"
import sys
from dbfread import DBF
d = sys.argv[1]
w = DBF(d + "/wparty.dbf", load=True, char_decode_errors="strict", encoding="cp437")
assert len(w.deleted) == 0, "deleted members left: %r" % (w.deleted,)
members = [dict(r) for r in w.records]
assert len(members) == 1, members
m = members[0]
want_m = {"G_LNAME": "Adams", "G_FNAME": "Mr John Adams", "G_INAME": "John", "G_STREET": "12 Oak St",
          "G_CITY": "Austin", "G_STATE": "MA", "G_ZIP": "02101", "G_PHONE": "(617)555-1234",
          "GA_PHONE": "(617)555-9876", "G_FUNC": "Best man",
          "G_MEMO": "Holds the rings Gives a speech and the toast"}
for k, v in want_m.items():
    assert m[k] == v, (k, m[k], v)
g = DBF(d + "/guests.dbf", load=True, char_decode_errors="strict", encoding="cp437")
assert len(g.deleted) == 0, "deleted guests left: %r" % (g.deleted,)
rows = sorted((dict(r) for r in g.records), key=lambda r: r["G_LNAME"])
assert [(r["G_LNAME"], r["G_FNAME"]) for r in rows] == [("Adams", "Mr John Adams"), ("Brown", "Mr Brown")], rows
copy, own = rows
for k in ("G_LNAME", "G_FNAME", "G_INAME", "G_STREET", "G_CITY", "G_STATE", "G_ZIP", "G_PHONE", "GA_PHONE"):
    assert copy[k] == m[k], (k, copy[k], m[k])
want_copy = {"G_NUMBER": 1, "G_TBLID": "NONE", "G_S_GDESC": "NONE", "G_W_GDESC": "NONE", "G_AFFIL": "",
             "G_ACCEPT": False}
for k, v in want_copy.items():
    assert copy[k] == v, (k, copy[k], v)
want_own = {"G_CITY": "", "G_NUMBER": 0, "G_PHONE": "(000)000-0000", "G_TBLID": "NONE"}
for k, v in want_own.items():
    assert own[k] == v, (k, own[k], v)
PY
echo "e2e_wparty: 1 passed, 0 failed"
