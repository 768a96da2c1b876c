#!/usr/bin/env bash
# The real program in tmux at 80x25: two guests added through the menu, a
# wedding-party member already in its table; the envelope size set to 7.5
# by 4 (after 9.5 is refused), outside envelopes for the two guests to a
# file, wedding-party labels to a file and to the printer (LPT1, a queue of
# a private print spooler: exactly one job, the lines of the file ended by CR LF), a
# name added to the custom list; quit.  On the next run the envelope size screen shows the new size; the
# custom list, read by an independent dBASE reader, holds the name.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/spooler_lib.sh"
e2e_init labels
data=$(e2e_data)
PY=/usr/bin/python3
"$PY" -c 'import dbf, dbfread' 2>/dev/null || e2e_fail "python3-dbf / python3-dbfread missing (make deps)"

# A wedding-party member written by another dBASE program.
"$PY" -W ignore - "$data/wparty.dbf" <<'PY' || e2e_fail "could not add the wedding-party member"
import sys, dbf
t = dbf.Table(sys.argv[1], codepage="cp437")
t.open(mode=dbf.READ_WRITE)
t.append({"g_lname": "Hill", "g_fname": "Ms Carol Hill", "g_street": "2 Bay Rd", "g_city": "Mystic",
          "g_state": "CT", "g_zip": "06355", "g_phone": "(000)000-0000", "ga_phone": "(000)000-0000",
          "g_func": "Maid of honor"})
t.close()
PY

spool_start "$E2E_TMP/spool" labels || e2e_fail "private print spooler: $SPOOL_ERROR"
E2E_ENV="CUPS_SERVER=$SPOOL_SOCKET WEDDING_LPT1=queue:labels"
e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
menu() { e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "$1: not back on the main screen"; }
field() { e2e_keys -l "$1"; e2e_keys Enter; }

# Two guests: last, formal, informal, street, city, state, zip, then Ctrl-W.
e2e_keys Enter 1
e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "add form did not appear"
for v in "Adams" "Mr and Mrs John Adams" "John and Mary" "12 Oak St" "Boston" "MA" "02101"; do field "$v"; done
e2e_keys C-w
sleep 0.3
for v in "Brown" "Ms Lee Brown" "Lee" "9 Elm Rd" "Dover" "DE" "19901"; do field "$v"; done
e2e_keys C-w
sleep 0.3
e2e_keys Escape
menu "guests"

# INVITATIONS, envelope size: 9.5 is refused and asked again, then 7.5 by 4.
e2e_keys I 1
e2e_wait_for "ENVELOPE SIZE SELECTION" 5 || e2e_fail "envelope size screen did not appear"
field "9.5"; field "4"
e2e_wait_for "THE ENVELOPE LENGTH MUST BE FROM 4.5 TO 9 INCHES." 5 || e2e_fail "9.5 was not refused"
e2e_keys Enter
e2e_wait_gone "MUST BE FROM" 5 || e2e_fail "the message stayed"
e2e_capture | grep -q "ENVELOPE LENGTH IN INCHES     9.50" || e2e_fail "the refused length is not on the form"
field "7.5"; field "4"
menu "envelope size"

# Outside envelopes to a file.
e2e_keys Enter 2
e2e_wait_for "REPORT DESTINATION" 5 || e2e_fail "destination menu did not appear"
e2e_keys 3
e2e_wait_for "WRITTEN TO THE FILE ENVELOPE.TXT" 5 || e2e_fail "the envelope run did not name its file"
e2e_keys x
menu "envelopes"
[ -s "$data/ENVELOPE.TXT" ] || e2e_fail "ENVELOPE.TXT was not written"
"$PY" - "$data/ENVELOPE.TXT" <<'PY' || e2e_fail "ENVELOPE.TXT is not two 7.5 by 4 inch envelopes"
import sys
text = open(sys.argv[1], encoding="utf-8").read()
pages = text.split("\f")
assert pages[-1] == "" and len(pages) == 3, repr(text)
# 75 columns by 24 lines: the block starts two fifths across, line 12.
want = [["Mr and Mrs John Adams", "12 Oak St", "Boston, MA 02101"], ["Ms Lee Brown", "9 Elm Rd", "Dover, DE 19901"]]
for page, block in zip(pages, want):
    lines = page.split("\n")
    assert lines[:11] == [""] * 11, lines
    assert lines[11:14] == [" " * 30 + l for l in block], lines[11:14]
PY

# Wedding-party labels, one across, to LABELS.TXT.
e2e_keys L 3
e2e_wait_for "MAILING LABEL SHEETS" 5 || e2e_fail "sheet menu did not appear"
e2e_keys 1
e2e_wait_for "REPORT DESTINATION" 5 || e2e_fail "destination menu did not appear for the labels"
e2e_keys 3
e2e_wait_for "WRITTEN TO THE FILE LABELS.TXT" 5 || e2e_fail "the label run did not name its file"
e2e_keys x
menu "labels"
# One sheet, ended by a form feed after its last row.
printf 'Ms Carol Hill\n2 Bay Rd\nMystic, CT 06355\n\n\n\f' | cmp -s - "$data/LABELS.TXT" ||
  e2e_fail "LABELS.TXT is not the member's label: $(cat -A "$data/LABELS.TXT")"

# The same labels to the printer: one job holding the file's lines, ended by CR LF.
[ "$(spool_job_count labels)" = 0 ] || e2e_fail "the queue held a job before the labels were printed"
e2e_keys L 3
e2e_wait_for "MAILING LABEL SHEETS" 5 || e2e_fail "sheet menu did not appear for the printer"
e2e_keys 1
e2e_wait_for "REPORT DESTINATION" 5 || e2e_fail "destination menu did not appear for the printer"
e2e_keys 1
spool_expect_one_job labels "the labels"
[ "$(spool_job_title labels)" = "Wedding party labels" ] ||
  e2e_fail "the label job is titled '$(spool_job_title labels)'"
# No sheet offset: the sheet starts at the corner of the page.
for want in page-left=0 page-top=0; do
  spool_job_has_option labels "$want" || e2e_fail "the label job lacks $want: $(spool_job_options labels)"
done
"$PY" -c 'import sys; sys.exit(open(sys.argv[1], "rb").read().replace(b"\n", b"\r\n") != open(sys.argv[2], "rb").read())' \
  "$data/LABELS.TXT" "$(spool_capture labels)" ||
  e2e_fail "the printed labels are not LABELS.TXT with CR LF line ends: $(cat -A "$(spool_capture labels)")"

# The custom list: one name, with notes.
e2e_keys Enter 4
e2e_wait_for "CUSTOM MAILING LIST" 5 || e2e_fail "custom list menu did not appear"
e2e_keys 1
e2e_wait_for " ADD CUSTOM LIST" 5 || e2e_fail "custom add form did not appear"
field "Ward"; e2e_keys -l "Rev Ward"; e2e_keys F5
e2e_wait_for "NOTES EDITING WINDOW" 5 || e2e_fail "notes window did not appear"
e2e_keys -l "Officiant"; e2e_keys C-w
e2e_wait_gone "NOTES EDITING WINDOW" 5 || e2e_fail "notes window did not close"
e2e_keys C-w
sleep 0.3
e2e_keys Escape
e2e_wait_for "CUSTOM MAILING LIST" 5 || e2e_fail "custom list menu did not come back"
e2e_keys Escape
menu "custom list"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"
[ -f "$data/custom.bkf" ] || e2e_fail "the custom list was not backed up"

# The next run starts with the saved envelope size.
e2e_kill
e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear on the second run"
e2e_keys I 1
e2e_wait_for "ENVELOPE SIZE SELECTION" 5 || e2e_fail "envelope size screen did not appear on the second run"
e2e_capture | grep -q "ENVELOPE LENGTH IN INCHES     7.50" || e2e_fail "the length was not kept"
e2e_capture | grep -q "ENVELOPE WIDTH IN INCHES      4.00" || e2e_fail "the width was not kept"
e2e_keys Escape
menu "second run"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end on the second run"
[ "$code" = 0 ] || e2e_fail "exit code $code on the second run"

"$PY" - "$data/custom.dbf" <<'PY' || e2e_fail "the custom list is not as typed"
import sys
from dbfread import DBF
t = DBF(sys.argv[1], load=True, char_decode_errors="strict", encoding="cp437")
assert len(t.deleted) == 0, t.deleted
rows = [dict(r) for r in t.records]
assert len(rows) == 1, rows
assert rows[0]["G_LNAME"] == "Ward" and rows[0]["G_FNAME"] == "Rev Ward", rows
assert rows[0]["G_MEMO"] == "Officiant", rows
PY
echo "e2e_labels: 1 passed, 0 failed"
