#!/usr/bin/env bash
# The real binary's export and import: a folder filled through import
# (accents, memos with line breaks, a spreadsheet's byte-order mark,
# semicolons and mixed spellings), each of the five tables exported and
# imported into a fresh folder, the two folders read by an independent
# dBASE reader and compared; an import refused while the program runs on
# the folder; and a table saved as LibreOffice saves it (byte 29 = 0,
# UTF-8 texts) showing its accents on the guest list.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init interchange
W=$E2E_BINARY_DIR/wedding
src=$(e2e_data src)
dst=$(e2e_data dst)
csv=$E2E_TMP/csv
mkdir -p "$csv"

printf '\xef\xbb\xbfG_LNAME;G_FNAME;G_CITY;G_ACCEPT;G_NUMBER;G_TBLID\r\n' >"$csv/in_guests.csv"
printf 'M\xc3\xbcller;"H\xc3\xa9l\xc3\xa8ne; L\xc3\xa9na";K\xc3\xb6ln;yes;2;T1\r\n' >>"$csv/in_guests.csv"
printf 'Adams;"John ""Jack""";Boston;F;1;NONE\r\n' >>"$csv/in_guests.csv"
printf 'G_LNAME,G_FNAME,G_FUNC,G_MEMO\nBrown,Ann,Maid of honour,"Arrives Friday,\nbrings the veil"\n' >"$csv/in_party.csv"
printf 'C_ITEM,C_COST,C_DATE,C_MEMO\nCake,1234.5,06/12/2027,"three\ntiers"\nBand,900,,\n' >"$csv/in_costs.csv"
printf 'D_DATE,D_MEMO\n2027-01-02,Book the hall\n12/31/2026,"Order the\n\xc5\xbcurek"\n' >"$csv/in_dates.csv"
printf 'G_LNAME,G_FNAME,G_MEMO\n\xc3\x98re,Kai,cousin\n' >"$csv/in_custom.csv"
for t in guests party costs dates custom; do
  (cd "$src" && "$W" import "$t" "$csv/in_$t.csv" >"$E2E_TMP/out" 2>"$E2E_TMP/err") ||
    e2e_fail "import $t: $(cat "$E2E_TMP/err")"
done
grep -q "^1 record added, 0 skipped, table custom$" "$E2E_TMP/out" || e2e_fail "summary: $(cat "$E2E_TMP/out")"

# Out of one folder and into the other, the party first: its guest copies
# are then already there when the guest list comes, and are skipped.
for t in party guests costs dates custom; do
  (cd "$src" && "$W" export "$t" -o "$csv/$t.csv") || e2e_fail "export $t"
  (cd "$dst" && "$W" import "$t" "$csv/$t.csv" >"$E2E_TMP/out" 2>"$E2E_TMP/err") ||
    e2e_fail "import $t into the new folder: $(cat "$E2E_TMP/err")"
  if [ "$t" = guests ]; then
    grep -q "^2 records added, 1 skipped, table guests$" "$E2E_TMP/out" || e2e_fail "guests: $(cat "$E2E_TMP/out")"
    grep -q "skipped, already in the guests table: Brown, Ann" "$E2E_TMP/err" || e2e_fail "the copy not named"
  fi
done
head -c 3 "$csv/guests.csv" | od -An -tx1 | grep -q "ef bb bf" && e2e_fail "a byte-order mark without --bom"
(cd "$src" && "$W" export guests --bom) | head -c 3 | od -An -tx1 | grep -q "ef bb bf" || e2e_fail "--bom wrote none"

/usr/bin/python3 - "$src" "$dst" <<'PY' || e2e_fail "the imported folder differs from the exported one"
import sys
from dbfread import DBF
def rows(d, t):
    recs = [dict(r) for r in DBF("%s/%s.dbf" % (d, t), load=True, encoding="cp437", char_decode_errors="strict").records]
    return sorted(recs, key=repr)
for t in ["guests", "wparty", "costs", "dates", "custom"]:
    a, b = rows(sys.argv[1], t), rows(sys.argv[2], t)
    assert a == b, (t, a, b)
g = {r["G_LNAME"]: r for r in rows(sys.argv[1], "guests")}
assert g["Müller"]["G_FNAME"] == "Hélène; Léna" and g["Müller"]["G_CITY"] == "Köln", g
assert g["Adams"]["G_FNAME"] == 'John "Jack"' and g["Adams"]["G_ACCEPT"] is False
assert g["Brown"]["G_NUMBER"] == 1 and g["Brown"]["G_TBLID"] == "NONE", g["Brown"]
d = rows(sys.argv[1], "dates")
assert sorted((r["D_DATE"].isoformat(), r["D_MEMO"]) for r in d) == [
    ("2026-12-31", "Order the\nzurek"), ("2027-01-02", "Book the hall")], d
# A memo keeps the line ends of the file it came from.
assert len(rows(sys.argv[1], "wparty")) == 1 and rows(sys.argv[1], "wparty")[0]["G_MEMO"] == "Arrives Friday,\nbrings the veil"
PY

# A bad row: nothing written, the row named.
before=$(md5sum <"$dst/guests.dbf")
printf 'G_LNAME,G_FNAME,G_NUMBER\nOk,Row,1\nBad,Row,many\n' >"$csv/bad.csv"
(cd "$dst" && "$W" import guests "$csv/bad.csv" >"$E2E_TMP/out" 2>"$E2E_TMP/err"); st=$?
[ "$st" = 1 ] || e2e_fail "a bad row exited $st"
grep -q "line 3, column G_NUMBER: not a number" "$E2E_TMP/err" || e2e_fail "bad row not named: $(cat "$E2E_TMP/err")"
[ "$(md5sum <"$dst/guests.dbf")" = "$before" ] || e2e_fail "a bad file changed the table"

# A table saved by LibreOffice: the guest list shows its accents; the
# import is refused while the program runs on the folder.
lo=$(e2e_data lo)
/usr/bin/python3 "$E2E_SOURCE_DIR/tests/foreign_table.py" "$lo/guests.dbf" utf-8 0 "Müller,Hélène Zoë" "Łódź,Żaneta" ||
  e2e_fail "could not write the LibreOffice-style table"
cp "$lo/guests.dbf" "$E2E_TMP/lo_guests.dbf"
e2e_start "$lo" "$W"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
printf 'G_LNAME,G_FNAME\nNew,Guest\n' >"$csv/one.csv"
(cd "$lo" && "$W" import guests "$csv/one.csv" >"$E2E_TMP/out" 2>"$E2E_TMP/err"); st=$?
[ "$st" = 2 ] || e2e_fail "an import while the program runs exited $st"
grep -q "running" "$E2E_TMP/err" || e2e_fail "no refusal message: $(cat "$E2E_TMP/err")"
e2e_keys Right Enter 1
e2e_wait_for "THERE ARE 2 GUEST RECORDS" 5 || e2e_fail "guest list did not show 2 guests"
e2e_capture | grep -q "Hélène Zoë" || e2e_fail "accents not shown on the guest list"
e2e_capture | grep -q "Zaneta" || e2e_fail "a letter outside the code page not shown as its nearest"
e2e_keys Escape
sleep 0.5
e2e_keys Escape
sleep 0.5
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"
# Only looked at, the table stays as it was saved; the first write (an
# import here) stores it in code page 437, the original kept as guests.orig.dbf.
cmp -s "$lo/guests.dbf" "$E2E_TMP/lo_guests.dbf" || e2e_fail "reading the table changed it"
(cd "$lo" && "$W" import guests "$csv/one.csv" >"$E2E_TMP/out" 2>"$E2E_TMP/err") ||
  e2e_fail "import into the LibreOffice-style table: $(cat "$E2E_TMP/err")"
cmp -s "$lo/guests.orig.dbf" "$E2E_TMP/lo_guests.dbf" || e2e_fail "the original was not kept as guests.orig.dbf"
/usr/bin/python3 - "$lo" <<'PY' || e2e_fail "the table was not stored in code page 437 with its letters"
import sys
from dbfread import DBF
t = DBF(sys.argv[1] + "/guests.dbf", load=True, encoding="cp437", char_decode_errors="strict")
names = sorted(r["G_FNAME"] for r in t.records)
assert names == ["Guest", "Hélène Zoë", "Zaneta"], names
with open(sys.argv[1] + "/guests.dbf", "rb") as f:
    assert f.read(30)[29] == 1
PY
# Spreadsheets as people write them: the forms' labels as headers, phones,
# sides and dates as typed, Vietnamese names and a word processor's
# punctuation folded, an empty row; the same names typed on the form.
vn=$(e2e_data vn)
printf 'Last Name;Formal Name(s);Home Phone #;Affiliation;RSVP\r\n' >"$csv/vn.csv"
printf 'Nguy\xe1\xbb\x85n;Ph\xe1\xba\xa1m \xe2\x80\x9cTr\xe1\xba\xa7n\xe2\x80\x9d;617.555.1234;Bride;yes\r\n' >>"$csv/vn.csv"
printf ';;;;\r\n' >>"$csv/vn.csv"
printf '\xc4\x90\xe1\xba\xb7ng;O\xe2\x80\x99Brien \xe2\x80\x93 Jr;+1 617 555 9876;groom;no\r\n' >>"$csv/vn.csv"
(cd "$vn" && "$W" import guests "$csv/vn.csv" >"$E2E_TMP/out" 2>"$E2E_TMP/err") ||
  e2e_fail "import of the spreadsheet file: $(cat "$E2E_TMP/err")"
grep -q "^2 records added, 0 skipped, table guests$" "$E2E_TMP/out" || e2e_fail "vn summary: $(cat "$E2E_TMP/out")"
e2e_kill
e2e_start "$vn" "$W"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear (vn)"
e2e_keys Enter 1
e2e_wait_for " ADD WEDDING GUESTS" 5 || e2e_fail "add form did not appear"
e2e_field "Trần"; e2e_keys -l "Lê Thị ‘Hồng’"; e2e_keys C-w
sleep 0.3
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "add flow did not return to the menu"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end (vn)"
/usr/bin/python3 - "$vn" <<'PY' || e2e_fail "the folded names were not stored"
import sys
from dbfread import DBF
t = DBF(sys.argv[1] + "/guests.dbf", load=True, encoding="cp437", char_decode_errors="strict")
g = {r["G_LNAME"]: r for r in t.records}
assert g["Nguyên"]["G_FNAME"] == 'Pham "Trân"', g
assert g["Nguyên"]["G_PHONE"] == "(617)555-1234" and g["Nguyên"]["G_AFFIL"] == "B" and g["Nguyên"]["G_ACCEPT"] is True, g
assert g["Dang"]["G_FNAME"] == "O'Brien - Jr" and g["Dang"]["G_PHONE"] == "(617)555-9876" and g["Dang"]["G_AFFIL"] == "G", g
assert g["Trân"]["G_FNAME"] == "Lê Thi 'Hông'", g
PY
# Export never writes over the folder's own files; /dev/null stays a device.
before=$(md5sum <"$vn/guests.dbf")
for name in guests.dbf GUESTS.DBT logo WEDDATE.MEM guests.idx guests.bkf RETURN.TXT STEPS.JNL aguests.frm labels1.lbl; do
  (cd "$vn" && "$W" export guests -o "$name" >/dev/null 2>"$E2E_TMP/err"); st=$?
  [ "$st" = 2 ] || e2e_fail "export -o $name exited $st"
  grep -q "planner's own files" "$E2E_TMP/err" || e2e_fail "export -o $name: $(cat "$E2E_TMP/err")"
done
[ "$(md5sum <"$vn/guests.dbf")" = "$before" ] || e2e_fail "an export changed the guest table"
(cd "$vn" && "$W" export guests -o /dev/null) || e2e_fail "export to /dev/null"
[ -c /dev/null ] || e2e_fail "/dev/null is no longer a device"
(cd "$vn" && "$W" export guests -o /dev/stdout) | grep -q "^Nguyên," || e2e_fail "export to /dev/stdout"
echo "e2e_interchange: passed"
