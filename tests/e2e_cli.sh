#!/bin/bash
# The real binary on the command line: --help and --version, an unknown
# word, the data folder's lock (a second run of the program on a folder in
# use is refused before the screen opens, a command held up by another is
# told which), the backup zip and its restore, export all and import all,
# and a FIFO at the step journal.
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
BIN=${WEDDING_BINARY_DIR:-$SRC/build}
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/wp_cli_XXXXXX)
holder=""
importer=""
trap 'for p in $holder $importer; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
W=$BIN/wedding

"$W" --help >"$work/out" 2>"$work/err" || fail "--help exited $?"
grep -q "^usage: wedding" "$work/out" || fail "--help printed no usage"
[ ! -s "$work/err" ] || fail "--help wrote on standard error"
"$W" --version >"$work/out" || fail "--version exited $?"
grep -Eq "^wedding [0-9]+\.[0-9]+" "$work/out" || fail "--version: $(cat "$work/out")"
set +e
"$W" --no-such-option >"$work/out" 2>"$work/err"; st=$?
set -e
[ "$st" = 2 ] || fail "an unknown option exited $st"
grep -q "unknown option --no-such-option" "$work/err" || fail "unknown option not named"
[ ! -s "$work/out" ] || fail "an unknown option wrote on standard output"

# Another process holds the folder: the program says so and exits 2
# without touching the terminal or the folder.
mkdir "$work/data"
cp -r "$SRC/share/wedding/." "$work/data/"
python3 "$SRC/tests/hold_lock.py" "$work/data" "$work/locked" &
holder=$!
for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.05; done
[ -e "$work/locked" ] || fail "the lock holder did not start"
before=$(ls "$work/data" | sort)
set +e
(cd "$work/data" && "$W" </dev/null >"$work/out" 2>"$work/err"); st=$?
set -e
[ "$st" = 2 ] || fail "a run on a folder in use exited $st"
grep -q "in use" "$work/err" || fail "no message: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "the refused run wrote to the terminal"
[ "$(ls "$work/data" | sort)" = "$before" ] || fail "the refused run changed the folder"

# wedding seat: refused while the folder is in use; once free, every
# household seated, no table over its seats (read back with dbfread).
set +e
(cd "$work/data" && "$W" seat >"$work/out" 2>"$work/err"); st=$?
set -e
[ "$st" = 2 ] || fail "seat on a folder in use exited $st"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null || true; holder=""

# The folder's data out and back: a zip that unzip lists and that restore
# takes into an empty folder, every data file equal; export all and import
# all into a new folder, the exports byte for byte the same and the party
# member keeping her own seated guest row.
d=$work/data
printf 'G_LNAME,G_FNAME,G_TBLID,G_ACCEPT\nAdams,Mr Adams,T1,Y\nBaker,Ms Baker,T2,Y\n' >"$work/g.csv"
printf 'G_LNAME,G_FNAME,G_FUNC\nBaker,Ms Baker,Maid of honour\n' >"$work/p.csv"
(cd "$d" && "$W" import guests "$work/g.csv" >/dev/null && "$W" import party "$work/p.csv" >/dev/null) ||
  fail "import before the backup"
printf 'The Adams\n12 Oak St\n' >"$d/RETURN.TXT"
[ -n "$(ls "$d/backups")" ] || fail "no snapshot before the imports"
(cd "$d" && "$W" backup -o "$work/all.zip" >"$work/out" 2>"$work/err") || fail "backup: $(cat "$work/err")"
unzip -l "$work/all.zip" >"$work/list" || fail "unzip cannot list the backup"
for f in guests.dbf wparty.dbf wparty.dbt costs.dbf RETURN.TXT aguests.frm labels1.lbl; do
  grep -q " $f\$" "$work/list" || fail "$f is not in the backup"
done
mkdir "$work/back"
(cd "$work/back" && "$W" restore "$work/all.zip" >"$work/out" 2>"$work/err") || fail "restore: $(cat "$work/err")"
for f in $(cd "$d" && ls *.dbf *.dbt *.frm *.lbl RETURN.TXT); do
  cmp -s "$d/$f" "$work/back/$f" || fail "$f differs after the restore"
done
(cd "$d" && "$W" export all -o "$work/x1" 2>"$work/err") || fail "export all: $(cat "$work/err")"
mkdir "$work/new" && cp "$SRC"/share/wedding/*.dbf "$SRC"/share/wedding/*.dbt "$work/new/"
(cd "$work/new" && "$W" import all "$work/x1" >/dev/null 2>"$work/err") || fail "import all: $(cat "$work/err")"
(cd "$work/new" && "$W" export all -o "$work/x2" 2>"$work/err") || fail "export all again: $(cat "$work/err")"
diff -r "$work/x1" "$work/x2" >/dev/null || fail "the exports differ after import all"
grep -q "^Baker,Ms Baker,.*,Y,.*,T2" "$work/x2/guests.csv" || fail "the member lost her seat: $(cat "$work/x2/guests.csv")"

# A command held up by another: the refusal names it.
mkfifo "$work/slow"
(cd "$d" && exec "$W" import guests - <"$work/slow" >/dev/null 2>&1) &
importer=$!
exec 7>"$work/slow"
for _ in $(seq 100); do
  (cd "$d" && "$W" export guests >/dev/null 2>"$work/err") || break
  sleep 0.05
done
grep -q "wedding export: wedding import guests - (process $importer) is working on" "$work/err" ||
  fail "the refusal does not name the import: $(cat "$work/err")"
exec 7>&-
wait "$importer" || true
importer=""

# A FIFO at the step journal: the import is refused at once, naming it.
mkfifo "$d/STEPS.JNL"
set +e
start=$(date +%s%N)
(cd "$d" && timeout 5 "$W" import guests "$work/g.csv" >/dev/null 2>"$work/err"); st=$?
took=$((($(date +%s%N) - start) / 1000000))
set -e
rm -f "$d/STEPS.JNL"
[ "$st" = 2 ] || fail "an import with a FIFO at STEPS.JNL exited $st"
grep -q "is a FIFO" "$work/err" || fail "the FIFO is not named: $(cat "$work/err")"
[ "$took" -lt 1000 ] || fail "the refusal took $took ms"

# wedding seat, the folder free: every household seated, no table over its
# seats, the keep-apart pairs apart (read back with dbfread).
{ echo "T_ID,T_SEATS,T_NOTE"; for i in $(seq 16); do echo "T$i,10,"; done; } >"$work/tables.csv"
{ echo "G_LNAME,G_FNAME,G_AFFIL,G_NUMBER"
  for i in $(seq 150); do echo "FAMILY$((i / 3)),GUEST $i,$([ $((i % 2)) = 0 ] && echo B || echo G),$([ $((i % 19)) = 0 ] && echo 2 || echo 1)"; done
} >"$work/guests.csv"
printf 'GUEST 3,GUEST 4\nGUEST 30,GUEST 31\n' >"$work/apart.csv"
(cd "$work/data" && "$W" import tables "$work/tables.csv" >/dev/null && "$W" import guests "$work/guests.csv" >/dev/null) ||
  fail "the seating folder could not be filled"
(cd "$work/data" && "$W" seat --keep-apart "$work/apart.csv" >"$work/out" 2>"$work/err") || fail "seat: $(cat "$work/err")"
grep -q "^placed 150 households" "$work/out" || fail "seat: $(cat "$work/out")"
/usr/bin/python3 - "$work/data/guests.dbf" <<'PY' || fail "the seated guest table is wrong"
import sys
from collections import Counter
from dbfread import DBF
rows = list(DBF(sys.argv[1], encoding="cp437"))
at = {r["G_FNAME"].strip(): r["G_TBLID"].strip() for r in rows}
assert all(t != "NONE" for t in at.values()), "a household is not seated"
persons = Counter()
for r in rows: persons[r["G_TBLID"].strip()] += int(r["G_NUMBER"])
assert max(persons.values()) <= 10, persons
assert at["GUEST 3"] != at["GUEST 4"] and at["GUEST 30"] != at["GUEST 31"], "a keep-apart pair shares a table"
PY
sum1=$(md5sum <"$work/data/guests.dbf")
(cd "$work/data" && "$W" seat --keep-apart "$work/apart.csv" >"$work/out") || fail "a second seat failed"
[ "$(md5sum <"$work/data/guests.dbf")" = "$sum1" ] || fail "a second seat changed the guest table"
echo "e2e_cli: passed"
