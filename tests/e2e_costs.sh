#!/usr/bin/env bash
# The real program in tmux at 80x25: three costs added through the menu (a
# memo on two lines, a memo abandoned with Esc, an empty memo), one edited
# (cost and date), one deleted with F2 and Y, a selection list opened
# inside the deletion list and both left with Esc, quit; then an
# independent dBASE reader finds exactly the two remaining costs as typed.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init costs
data=$(e2e_data)

e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"

fresh_form() { e2e_wait_for " ADD WEDDING COSTS" 5 || e2e_fail "$1"; sleep 0.3; }

e2e_keys Enter 3
fresh_form "cost form did not appear"
# Item, cost, business, contact, date, street, city, state, zip, phone.
for v in "Band" "900" "Jazz Trio" "Sam" "06012027" "1 Music Way" "Salem" "OR" "97301"; do
  e2e_field "$v"
done
e2e_keys -l "5035551234"
e2e_keys C-w
e2e_wait_for "FINISH ADDING A MEMO TO THIS RECORD" 5 || e2e_fail "memo step did not appear"
e2e_keys -l "Plays jazz"; e2e_keys Enter; e2e_keys -l "Four hours"; e2e_keys C-w
fresh_form "no fresh form after the memo"
e2e_field "Cake"; e2e_field "350.75"; e2e_keys -l "Sweet Bakery"; e2e_keys C-w
e2e_wait_for "MEMO EDITING WINDOW" 5 || e2e_fail "memo step did not appear for the cake"
e2e_keys -l "not kept"; e2e_keys Escape
fresh_form "no fresh form after the abandoned memo"
e2e_field "Flowers"; e2e_field "200"; e2e_keys -l "Bloom"; e2e_keys C-w
e2e_wait_for "MEMO EDITING WINDOW" 5 || e2e_fail "memo step did not appear for the flowers"
e2e_keys C-w
fresh_form "no fresh form after the empty memo"
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "add loop did not return to the menu"

# Edit the cake's cost and date, then PgDn to the flowers and delete them.
e2e_keys Right Enter 3
e2e_wait_for "THERE ARE 3 PURCHASED ITEM RECORDS" 5 || e2e_fail "edit list did not show 3 costs"
e2e_keys Down Enter
e2e_wait_for " EDIT WEDDING COSTS" 5 || e2e_fail "edit form did not appear"
e2e_capture | grep -q "ITEM(S) PURCHASED Cake" || e2e_fail "the form does not show the cake"
e2e_keys Enter; e2e_field "400"; e2e_keys Enter Enter; e2e_keys -l "07042027"; e2e_keys PageDown
e2e_wait_for "ITEM(S) PURCHASED Flowers" 5 || e2e_fail "PgDn did not move to the flowers"
e2e_keys F2
e2e_wait_for "THERE ARE 3 PURCHASED ITEM RECORDS" 5 || e2e_fail "deletion list did not appear"
e2e_keys Enter
e2e_wait_for "ITEM CHOSEN FOR DELETION-> Flowers" 5 || e2e_fail "deletion question did not appear"
e2e_keys y
e2e_wait_for "THERE ARE 2 PURCHASED ITEM RECORDS" 5 || e2e_fail "list not rebuilt after the deletion"
e2e_keys Escape
e2e_wait_for "ITEM(S) PURCHASED Cake" 5 || e2e_fail "form did not move to the previous cost"
e2e_capture | grep -q "TOTAL COST \$  400.00" || e2e_fail "the new cost is not shown"
# The selection list opened inside the deletion list, both left with Esc:
# the form comes back on the cake, and the next hot key finds it too.
e2e_keys F2
e2e_wait_for "THERE ARE 2 PURCHASED ITEM RECORDS" 5 || e2e_fail "deletion list did not appear"
sleep 0.3
e2e_keys F4
sleep 0.5
e2e_keys Escape
sleep 0.3
e2e_keys Escape
e2e_wait_for "ITEM(S) PURCHASED Cake" 5 || e2e_fail "the nested pop-ups did not give the form back on the cake"
e2e_capture | grep -q "TOTAL COST \$  400.00" || e2e_fail "the cake's cost is not shown after the pop-ups"
e2e_keys F3
e2e_wait_for "Press Enter to continue" 5 || e2e_fail "the listing did not appear"
e2e_keys Enter
e2e_wait_for "ITEM(S) PURCHASED Cake" 5 || e2e_fail "the listing did not give the form back on the cake"
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "editor did not return to the menu"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"

/usr/bin/python3 - "$data/costs.dbf" <<'PY' || e2e_fail "cost table is not as typed"
import datetime, sys
from dbfread import DBF
t = DBF(sys.argv[1], load=True, char_decode_errors="strict", encoding="cp437")
assert len(t.deleted) == 0, "deleted records left: %r" % (t.deleted,)
cost = [f for f in t.fields if f.name == "C_COST"][0]
assert cost.type == "N" and cost.decimal_count == 2, cost
rows = [dict(r) for r in t.records]
assert [r["C_ITEM"] for r in rows] == ["Band", "Cake"], rows
band, cake = rows
want_band = {"C_COST": 900.0, "C_BNAME": "Jazz Trio", "C_BCONTACT": "Sam", "C_DATE": datetime.date(2027, 6, 1),
             "C_BSTREET": "1 Music Way", "C_BCITY": "Salem", "C_BSTATE": "OR", "C_BZIP": "97301",
             "C_BPHONE": "(503)555-1234", "C_MEMO": "Plays jazz Four hours"}
for k, v in want_band.items():
    assert band[k] == v, (k, band[k], v)
want_cake = {"C_COST": 400.0, "C_BNAME": "Sweet Bakery", "C_DATE": datetime.date(2027, 7, 4),
             "C_BPHONE": "(000)000-0000", "C_MEMO": "NONE"}
for k, v in want_cake.items():
    assert cake[k] == v, (k, cake[k], v)
PY
echo "e2e_costs: 1 passed, 0 failed"
