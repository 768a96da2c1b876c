#!/usr/bin/env bash
# The real program in tmux at 80x25 with its clock set to Monday 10 June
# 2024 (libfaketime): three important dates added with memos through the
# menu, two of them within the next seven days; the main screen's reminder
# counts two; F9 lists both; one memo edited from that list; one date
# deleted in the editor; quit.  Then an independent dBASE reader finds
# dates.dbf and its memo file whole, with the two dates and their memos.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init dates
data=$(e2e_data)

lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$lib" ] || e2e_fail "libfaketime is not installed (make deps)"
offset=$(( $(date -u -d "2024-06-10 12:00:00" +%s) - $(date -u +%s) ))
E2E_ENV="TZ=UTC LD_PRELOAD=$lib FAKETIME=$offset FAKETIME_DONT_FAKE_MONOTONIC=1"
e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
e2e_capture | grep -q "IMPORTANT DATE" && e2e_fail "a reminder with no dates"

add_date() {  # date digits, memo
  e2e_wait_for " ADD CALENDAR DATES" 5 || e2e_fail "add form did not appear"
  e2e_keys -l "$1"
  e2e_keys Enter
  e2e_wait_for "SAVE THE RECORD" 5 || e2e_fail "memo step did not appear for $1"
  e2e_keys -l "$2"
  e2e_keys C-w
  sleep 0.3
}
e2e_keys Enter 4
e2e_wait_for "CALENDAR DATE 06/10/2024" 5 || e2e_fail "a new date does not start as today"
add_date 06122024 "CAKE TASTING"
add_date 06152024 "DRESS FITTING"
add_date 07202024 "BAND"
e2e_wait_for " ADD CALENDAR DATES" 5 || e2e_fail "no fresh form after the third date"
e2e_keys Escape
e2e_wait_for "YOU HAVE 2 IMPORTANT DATE(S) WITHIN THE NEXT 7 DAYS. PRESS F9 TO VIEW THEM" 5 ||
  e2e_fail "the reminder does not count the two near dates"

# F9: both near dates; the first one's memo gets two more words.
e2e_keys F9
e2e_wait_for "THERE ARE 2 IMPORTANT DATE RECORDS" 5 || e2e_fail "F9 did not list the near dates"
e2e_capture | grep -q "06/12/2024 CAKE TASTING" || e2e_fail "06/12 not in the near-dates list"
e2e_capture | grep -q "06/15/2024 DRESS FITTING" || e2e_fail "06/15 not in the near-dates list"
e2e_capture | grep -q "07/20/2024" && e2e_fail "07/20 is not near"
e2e_keys Enter
e2e_wait_for "VIEW/EDIT CALENDAR DATE" 5 || e2e_fail "view screen did not appear"
e2e_keys Enter
e2e_wait_for "SAVE THE RECORD" 5 || e2e_fail "memo editor did not open in the view screen"
e2e_keys End
e2e_keys -l " AT NOON"
e2e_keys C-w
e2e_wait_for "THERE ARE 2 IMPORTANT DATE RECORDS" 5 || e2e_fail "the list did not come back"
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "the main screen did not come back"

# The editor: 07/20 chosen, deleted with F2, 1 and y.
e2e_keys Right Enter 4
e2e_wait_for "THERE ARE 3 IMPORTANT DATE RECORDS" 5 || e2e_fail "edit list did not show 3 dates"
e2e_keys Down Down Enter
e2e_wait_for " EDIT CALENDAR DATES" 5 || e2e_fail "edit form did not appear"
e2e_capture | grep -q "CALENDAR DATE 07/20/2024" || e2e_fail "the editor is not on 07/20"
e2e_keys F2
e2e_wait_for "DELETE A DATE" 5 || e2e_fail "deletion menu did not appear"
e2e_keys 1
e2e_wait_for "THERE ARE 3 IMPORTANT DATE RECORDS" 5 || e2e_fail "deletion list did not appear"
e2e_keys Enter
e2e_wait_for "DATE CHOSEN FOR DELETION-> 07/20/2024     BAND" 5 || e2e_fail "deletion question did not appear"
e2e_keys y
e2e_wait_for "THERE ARE 2 IMPORTANT DATE RECORDS" 5 || e2e_fail "list not rebuilt after the deletion"
e2e_keys Escape
e2e_wait_for "CALENDAR DATE 06/15/2024" 5 || e2e_fail "form did not move to the previous date"
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "edit flow did not return to the menu"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"

/usr/bin/python3 - "$data/dates.dbf" <<'PY' || e2e_fail "date table is not as typed"
import datetime, sys
from dbfread import DBF
t = DBF(sys.argv[1], load=True, char_decode_errors="strict", encoding="cp437")
assert len(t.deleted) == 0, "deleted records left: %r" % (t.deleted,)
rows = sorted((r["D_DATE"], r["D_MEMO"]) for r in t.records)
want = [(datetime.date(2024, 6, 12), "CAKE TASTING AT NOON"), (datetime.date(2024, 6, 15), "DRESS FITTING")]
assert rows == want, rows
PY
echo "e2e_dates: 1 passed, 0 failed"
