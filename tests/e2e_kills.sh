#!/usr/bin/env bash
# The real program in tmux at 80x25, killed (SIGKILL) in the middle of a
# step and started again: a wedding-party member whose memo window was open
# gets its guest copy at the next start; a guest form killed while open
# leaves no blank guest; a member whose new city was stored by the edit
# form, killed before the member was saved, has its copy's city in step.  An independent dBASE reader
# checks the tables after each next start.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init kills
data=$(e2e_data)

start() {
  e2e_start "$data" "$E2E_BINARY_DIR/wedding"
  e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
}
kill_it() {
  e2e_signal KILL
  e2e_wait_exit 10 >/dev/null || e2e_fail "program did not die"
  e2e_kill
}
quit() {
  e2e_keys Escape
  code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
  [ "$code" = 0 ] || e2e_fail "exit code $code"
  e2e_kill
}
check() {
  /usr/bin/python3 - "$data" "$1" <<'PY' || e2e_fail "tables are not in step after: $1"
import sys
from dbfread import DBF
d, what = sys.argv[1], sys.argv[2]
members = [dict(r) for r in DBF(d + "/wparty.dbf", load=True, encoding="cp437").records]
guests = [dict(r) for r in DBF(d + "/guests.dbf", load=True, encoding="cp437").records]
for m in members:
    assert m["G_LNAME"] and m["G_FNAME"], ("blank member", m)
    copies = [g for g in guests if (g["G_LNAME"], g["G_FNAME"]) == (m["G_LNAME"], m["G_FNAME"])]
    assert len(copies) == 1, (what, m, guests)
    for k in ("G_LNAME", "G_FNAME", "G_INAME", "G_STREET", "G_CITY", "G_STATE", "G_ZIP", "G_PHONE", "GA_PHONE"):
        assert copies[0][k] == m[k], (what, k, copies[0][k], m[k])
for g in guests:
    assert g["G_LNAME"] and g["G_FNAME"], ("blank guest", what, g)
want = {"memo": 1, "guest form": 1, "edit": 1}[what]
assert len(members) == want and len(guests) == want, (what, members, guests)
if what == "edit":
    assert members[0]["G_CITY"] == "Austin", members[0]
PY
}

# A member saved, its memo window open: killed.
start
e2e_keys Enter 2
e2e_wait_for " ADD TO THE WEDDING PARTY" 5 || e2e_fail "party form did not appear"
for v in "Adams" "Mr John Adams" "John" "12 Oak St" "Boston"; do e2e_field "$v"; done
e2e_keys C-w
e2e_wait_for "MEMO EDITING WINDOW" 5 || e2e_fail "memo window did not appear"
kill_it
start
quit
check memo

# A guest form open, nothing typed: killed.
start
e2e_keys Enter 1
e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "guest form did not appear"
kill_it
start
quit
check "guest form"

# The member's city typed and left on the edit form (stored in the member),
# killed before Ctrl-W: the next start brings the copy in step.
start
e2e_keys Right Enter 2
e2e_wait_for " EDIT THE WEDDING PARTY" 5 || e2e_fail "edit form did not appear"
e2e_keys Down Down Down Down C-y
e2e_keys -l "Austin"
e2e_keys Enter
sleep 0.3
kill_it
start
quit
check edit
# A record half typed in an add form (a last name without the formal
# name, a cost without its item), the program then stopped by SIGHUP (the
# terminal closed), SIGTERM or SIGKILL: the next start removes it, as the
# form would have, with its step note.
half_typed=0
for form in guests party costs; do
  case $form in
    guests) item=1 title=" ADD WEDDING GUESTS" dbf=guests.dbf ;;
    party) item=2 title=" ADD TO THE WEDDING PARTY" dbf=wparty.dbf ;;
    costs) item=3 title=" ADD WEDDING COSTS" dbf=costs.dbf ;;
  esac
  for sig in HUP TERM KILL; do
    start
    e2e_keys Enter $item
    e2e_wait_for "$title" 5 || e2e_fail "$form form did not appear"
    sleep 0.3
    if [ $form = costs ]; then e2e_keys Enter; e2e_field "120"; else e2e_field "Smith"; fi
    sleep 0.3
    e2e_signal $sig
    e2e_wait_exit 10 >/dev/null || e2e_fail "program did not end on SIG$sig"
    e2e_kill
    start
    quit
    [ ! -e "$data/STEPS.JNL" ] || e2e_fail "the step note stayed after SIG$sig in the $form form"
    /usr/bin/python3 - "$data/$dbf" "$form SIG$sig" <<'PY' || e2e_fail "a half-typed record stayed: $form, SIG$sig"
import sys
from dbfread import DBF
t = DBF(sys.argv[1], load=True, encoding="cp437")
assert not t.deleted and t.header.numrecords == len(t.records), (sys.argv[2], t.deleted)
for r in t.records:
    if "C_ITEM" in r:
        assert r["C_ITEM"] and r["C_COST"] != 120, (sys.argv[2], r)
    else:
        assert r["G_LNAME"] != "Smith" and r["G_LNAME"] and r["G_FNAME"], (sys.argv[2], r)
PY
    half_typed=$((half_typed + 1))
  done
done
echo "e2e_kills: $((3 + half_typed)) passed, 0 failed"
