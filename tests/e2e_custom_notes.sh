#!/usr/bin/env bash
# The real program in tmux at 80x25 on a custom mailing list of three names,
# two of them with notes written by another dBASE program.  In the editor,
# the notes window (F5) of the second name takes F2, F3 and F4 between the
# words typed into it and opens none of the list's pop-ups; a name added
# gets its notes the same way; quit.  An independent dBASE reader then finds
# every name with its own notes and nothing deleted.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init custom_notes
data=$(e2e_data)
PY=/usr/bin/python3
"$PY" -c 'import dbf, dbfread' 2>/dev/null || e2e_fail "python3-dbf / python3-dbfread missing (make deps)"

"$PY" -W ignore - "$data/custom.dbf" <<'PY' || e2e_fail "could not write the custom list"
import sys, dbf
t = dbf.Table(sys.argv[1], codepage="cp437")
t.open(mode=dbf.READ_WRITE)
for last, formal, notes in [("Adams", "Mr Adams", "Adams notes"), ("Brown", "Ms Brown", ""),
                            ("Clark", "Dr Clark", "Clark notes")]:
    t.append({"g_lname": last, "g_fname": formal, "g_memo": notes})
t.close()
PY

e2e_start "$data" "$E2E_BINARY_DIR/wedding"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"

# Each flow key is followed by a word; the word shows in the notes window
# only when the key opened nothing over it.
notes_with_flow_keys() {  # word after F2, after F3, after F4
  e2e_keys F5
  e2e_wait_for "NOTES EDITING WINDOW" 5 || e2e_fail "the notes window did not appear"
  local shown=""
  local k w
  for k in F2 F3 F4; do
    case $k in F2) w=$1 ;; F3) w=$2 ;; F4) w=$3 ;; esac
    e2e_keys "$k"
    e2e_keys -l "$w"
    shown="$shown$w"
    e2e_wait_for "$shown" 5 || e2e_fail "$k opened something over the notes"
    e2e_capture | grep -qE "THERE ARE|Press Enter to continue|CHOSEN FOR DELETION" &&
      e2e_fail "$k opened a pop-up over the notes"
    e2e_capture | grep -qF "NOTES EDITING WINDOW" || e2e_fail "the notes window went after $k"
  done
  e2e_keys C-w
  e2e_wait_gone "NOTES EDITING WINDOW" 5 || e2e_fail "the notes window did not close"
}

# The editor: the first list, the second name, its notes.
e2e_keys L 4
e2e_wait_for "CUSTOM MAILING LIST" 5 || e2e_fail "custom list menu did not appear"
e2e_keys 2
e2e_wait_for "THERE ARE 3 NAMES ON THE LIST" 5 || e2e_fail "the first list did not appear"
e2e_keys Home Down Enter
e2e_wait_for " EDIT CUSTOM LIST" 5 || e2e_fail "the edit form did not appear"
e2e_capture | grep -qF "Ms Brown" || e2e_fail "the second name is not on the form"
notes_with_flow_keys "Brown" " own" " notes"
e2e_wait_for " EDIT CUSTOM LIST" 5 || e2e_fail "the edit form did not come back"
e2e_capture | grep -qF "Ms Brown" || e2e_fail "the form left its name"
e2e_keys Escape
e2e_wait_for "CUSTOM MAILING LIST" 5 || e2e_fail "custom list menu did not come back"

# A name added, with its notes.
e2e_keys 1
e2e_wait_for " ADD CUSTOM LIST" 5 || e2e_fail "custom add form did not appear"
e2e_field "Davis"; e2e_keys -l "Mr Davis"
notes_with_flow_keys "Davis" " notes" " too"
e2e_keys C-w
sleep 0.3
e2e_keys Escape
e2e_wait_for "CUSTOM MAILING LIST" 5 || e2e_fail "custom list menu did not come back after the add"
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "not back on the main screen"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"

"$PY" - "$data/custom.dbf" <<'PY' || e2e_fail "the names do not hold their own notes"
import sys
from dbfread import DBF
t = DBF(sys.argv[1], load=True, char_decode_errors="strict", encoding="cp437")
assert len(t.deleted) == 0, t.deleted
notes = {r["G_LNAME"]: r["G_MEMO"] for r in t.records}
want = {"Adams": "Adams notes", "Brown": "Brown own notes", "Clark": "Clark notes", "Davis": "Davis notes too"}
assert notes == want, notes
PY
echo "e2e_custom_notes: 1 passed, 0 failed"
