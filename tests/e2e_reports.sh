#!/usr/bin/env bash
# The real program in tmux at 80x25: two guests added through the menu,
# then "1.- LIST OF ALL WEDDING GUESTS " to the screen and to a file; the
# screen shows the guests and their total and waits for a key, the file run
# names its file, and AGUESTS.RPT holds the same lines.  Then both guests are seated (each at a
# table of its own) and "7.GUEST SEATING" goes to the printer, LPT1, a queue
# of a private print spooler: exactly one job arrives, holding the guests'
# seating lines and the total of persons, and the screen names the queue.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/spooler_lib.sh"
e2e_init reports
data=$(e2e_data)

spool_start "$E2E_TMP/spool" seating || e2e_fail "private print spooler: $SPOOL_ERROR"
E2E_ENV="CUPS_SERVER=$SPOOL_SOCKET WEDDING_LPT1=queue:seating"
e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"


e2e_keys Enter 1
e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "add form did not appear"
for v in "Adams" "Mr and Mrs Adams" "John and Mary" "12 Oak St" "Boston" "MA" "02101" \
         "6175551234" "6175559876" "b" "y" "2"; do
  e2e_field "$v"
done
e2e_keys C-w
sleep 0.3
for v in "Brown" "Ms Ann Brown" "Ann" "9 Elm Rd" "Salem" "MA" "01970" \
         "9785550000" "" "g" "n" "3"; do
  e2e_field "$v"
done
e2e_keys C-w
sleep 0.3
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "add flow did not return to the menu"

# REPORTS, 1.WEDDING GUESTS, all guests, to the screen.
e2e_keys Right Right Enter 1
e2e_wait_for "GUEST LIST RELATED REPORTS" 5 || e2e_fail "guest reports menu did not appear"
e2e_keys 1
e2e_wait_for "REPORT DESTINATION" 5 || e2e_fail "destination menu did not appear"
e2e_keys 2
e2e_wait_for "Press any key to continue..." 10 || e2e_fail "screen run did not end with its prompt"
screen=$(e2e_capture)
for want in "LIST OF ALL WEDDING GUESTS" "Mr and Mrs Adams" "12 Oak St" "Boston, MA 02101" \
            "(617)555-1234" "Ms Ann Brown" "*** Total ***"; do
  grep -qF -- "$want" <<<"$screen" || e2e_fail "screen lacks \"$want\""
done
grep -qE '^ +5$' <<<"$screen" || e2e_fail "screen lacks the total of 5 persons"
e2e_keys x
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "report did not return to the menu"

# The same report to a file.
e2e_keys Enter 1
e2e_wait_for "GUEST LIST RELATED REPORTS" 5 || e2e_fail "guest reports menu did not come back"
e2e_keys 1
e2e_wait_for "REPORT DESTINATION" 5 || e2e_fail "destination menu did not come back"
e2e_keys 3
e2e_wait_for "WRITTEN TO THE FILE AGUESTS.RPT" 10 || e2e_fail "file run did not name its file"
e2e_keys x
e2e_wait_for "SELECTED PRINTER PORT" 10 || e2e_fail "file run did not return to the menu"
[ -f "$data/AGUESTS.RPT" ] || e2e_fail "AGUESTS.RPT was not written"
for want in "Mr and Mrs Adams" "Ms Ann Brown" "Boston, MA 02101" "*** Total ***"; do
  grep -qF -- "$want" "$data/AGUESTS.RPT" || e2e_fail "AGUESTS.RPT lacks \"$want\""
done
# Every line of the file scrolled over the screen as well.
while IFS= read -r line; do
  line=${line%$'\f'}
  line=${line#$'\f'}
  [ -z "${line// /}" ] && continue
  grep -qF -- "$line" <<<"$screen" || e2e_fail "file line not on the screen: $line"
done < "$data/AGUESTS.RPT"

# SEATING, 1.NEW TABLE: Adams at HEAD, then Brown at GARDEN.
seat() {
  e2e_keys S 1
  e2e_wait_for "ENTER THE I.D. OF THE TABLE YOU WISH TO START ASSIGNING GUESTS TO" 5 ||
    e2e_fail "new table prompt did not appear for $1"
  e2e_keys -l "$1"
  e2e_keys Enter
  e2e_wait_for "TABLE I.D. = $1" 5 || e2e_fail "table screen did not appear for $1"
  e2e_keys a
  e2e_wait_for "THERE ARE 2 GUEST RECORDS" 5 || e2e_fail "guest choice list did not appear for $1"
  e2e_keys "$2" Enter
  local i
  for ((i = 0; i < 100; i++)); do e2e_row 6 | grep -qF "$3" && break; sleep 0.05; done
  e2e_row 6 | grep -qF "$3" || e2e_fail "$3 not seated at $1"
  e2e_keys Escape
  e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "table screen $1 did not return to the menu"
}
seat HEAD Home "Mr and Mrs Adams"
seat GARDEN End "Ms Ann Brown"

# REPORTS, 7.GUEST SEATING, to the printer.
[ "$(spool_job_count seating)" = 0 ] || e2e_fail "the queue held a job before the seating report"
e2e_keys R 7
e2e_wait_for "REPORT DESTINATION" 5 || e2e_fail "destination menu did not appear for the seating report"
e2e_keys 1
spool_expect_one_job seating "the seating report"
# The job is named for the report and carries the default page margins.
[ "$(spool_job_title seating)" = "Reception seating assignments" ] ||
  e2e_fail "the seating job is titled '$(spool_job_title seating)'"
for want in page-left=18 page-right=0 page-top=18 page-bottom=18; do
  spool_job_has_option seating "$want" || e2e_fail "the seating job lacks $want: $(spool_job_options seating)"
done
job=$(tr -d '\r' < "$(spool_capture seating)")
for want in "RECEPTION SEATING ASSIGNMENTS" "Mr and Mrs Adams" "Ms Ann Brown" "*** Total ***"; do
  grep -qF -- "$want" <<<"$job" || e2e_fail "the printed job lacks \"$want\": $job"
done
grep -qE '^ *Adams +Mr and Mrs Adams +HEAD +2 *$' <<<"$job" || e2e_fail "no seating line for Adams: $job"
grep -qE '^ *Brown +Ms Ann Brown +GARDEN +3 *$' <<<"$job" || e2e_fail "no seating line for Brown: $job"
grep -qE '^ +5 *$' <<<"$job" || e2e_fail "the printed job lacks the total of 5 persons: $job"
[ "$(grep -c 'Adams' <<<"$job")" = 1 ] || e2e_fail "the printed job holds Adams more than once: $job"

e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo PASS
