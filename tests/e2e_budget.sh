#!/usr/bin/env bash
# The real binary's budget and payments: costs imported with their budget,
# paid and due date; `wedding budget`; `wedding report budget` whose totals
# equal the sums an independent dBASE reader finds, over budget and not;
# `wedding report payments` by due date; the export carrying the fields and
# an import held to their masks; a costs table of the older layout (with
# memos) read by the report and the program's start without being
# written, then upgraded at its first write, every record and
# memo kept; and a payment due in five
# days on the main screen's reminder, its window opened with F9 and a
# payment typed there added to what is paid.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init budget
W=$E2E_BINARY_DIR/wedding
data=$(e2e_data)
csv=$E2E_TMP/costs.csv
in5=$(date -d "+5 days" +%Y-%m-%d)
in20=$(date -d "+20 days" +%Y-%m-%d)

{
  printf 'C_ITEM,C_COST,C_BNAME,C_BCONTACT,C_BPHONE,C_MEMO,C_BUDGET,C_PAID,C_DUE\n'
  printf 'Band,900,Jazz Trio,Sam,(503)555-1234,"plays\nfour hours",1000,300,%s\n' "$in5"
  printf 'Cake,1234.5,Sweet Bakery,Ann,(503)555-0000,three tiers,1000,1234.5,\n'
  printf 'Flowers,650,Bloom,Lee,(503)555-7777,,700,0,%s\n' "$in20"
  printf 'Venue,5000.25,Old Mill,Kim,(503)555-8888,deposit paid,4500,2500,\n'
} >"$csv"
(cd "$data" && "$W" import costs "$csv" >"$E2E_TMP/out" 2>"$E2E_TMP/err") || e2e_fail "import: $(cat "$E2E_TMP/err")"

# An amount that does not fit the window's mask is refused, nothing added.
printf 'C_ITEM,C_COST,C_PAID\nCar,10,123456\n' >"$E2E_TMP/bad.csv"
(cd "$data" && "$W" import costs "$E2E_TMP/bad.csv" >/dev/null 2>"$E2E_TMP/err")
[ $? = 1 ] || e2e_fail "an over-wide C_PAID was taken"
grep -q "C_PAID" "$E2E_TMP/err" || e2e_fail "the refusal does not name the column: $(cat "$E2E_TMP/err")"

(cd "$data" && "$W" export costs -o "$E2E_TMP/out.csv") || e2e_fail "export"
head -1 "$E2E_TMP/out.csv" | grep -q ",C_BUDGET,C_PAID,C_DUE" || e2e_fail "export lacks the fields: $(head -1 "$E2E_TMP/out.csv")"
grep -q "four hours\",1000.00,300.00,$in5" "$E2E_TMP/out.csv" || e2e_fail "export lacks Band's payments: $(cat "$E2E_TMP/out.csv")"

# The budget report against two whole budgets: over and not.
check_budget() { # BUDGET WANT(over|left)
  (cd "$data" && "$W" budget "$1") || e2e_fail "wedding budget $1"
  (cd "$data" && "$W" report budget -o BUDGET.TXT 2>"$E2E_TMP/err") || e2e_fail "report budget: $(cat "$E2E_TMP/err")"
  /usr/bin/python3 - "$data" "$1" "$2" <<'PY' || e2e_fail "the budget report does not add up (budget $1)"
import re, sys
from dbfread import DBF
d, budget, want = sys.argv[1], float(sys.argv[2]), sys.argv[3]
rows = list(DBF(d + "/costs.dbf", load=True))
sums = [round(sum(r[f] for r in rows), 2) for f in ("C_BUDGET", "C_COST", "C_PAID")]
sums.append(round(sum(r["C_COST"] - r["C_PAID"] for r in rows), 2))
text = open(d + "/BUDGET.TXT", encoding="utf-8").read().replace("\f", "").split("\n")
at = text.index("*** Total ***")
got = [float(x) for x in text[at + 1].split()]
assert got == sums, (got, sums)
for item in ("Band", "Cake", "Flowers", "Venue"):
    assert any(l.startswith(item) for l in text), item
over = [l for l in text if l.startswith("Venue")][0]
assert over.rstrip().endswith("OVER"), over
cost = sums[1]
def amount(prefix):
    line = [l for l in text if l.startswith(prefix)]
    return float(line[0].split("$")[1]) if line else None
assert amount("THE WHOLE BUDGET") == budget, text
assert amount("THE COSTS ADD UP TO") == cost, text
if want == "over":
    assert amount("OVER BUDGET BY") == round(cost - budget, 2), text
    assert amount("LEFT OF THE BUDGET") is None
else:
    assert amount("LEFT OF THE BUDGET") == round(budget - cost, 2), text
    assert amount("OVER BUDGET BY") is None
PY
}
check_budget 7000 over
check_budget 9000.50 left
(cd "$data" && "$W" budget -12 2>/dev/null)
[ $? = 2 ] || e2e_fail "a negative budget was taken"

# What is still owed, by due date, the undated last, the paid-up left out.
(cd "$data" && "$W" report payments >"$E2E_TMP/pay.txt") || e2e_fail "report payments"
/usr/bin/python3 - "$E2E_TMP/pay.txt" <<'PY' || e2e_fail "the payments report: $(cat "$E2E_TMP/pay.txt")"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
items = [w for l in lines for w in ("Band", "Cake", "Flowers", "Venue") if w in l.split()]
assert items == ["Band", "Flowers", "Venue"], items
band = [i for i, l in enumerate(lines) if " Band " in l][0]
assert "Jazz Trio" in lines[band] and "(503)555-1234" in lines[band] and "600.00" in lines[band], lines[band]
assert "Sam" in lines[band + 1], lines[band + 1]
PY

# The older layout: the three fields taken off the file (their bytes end
# every record), the memo file as it is.
/usr/bin/python3 - "$data/costs.dbf" <<'PY' || e2e_fail "could not write the older table"
import struct, sys
p = sys.argv[1]
b = bytearray(open(p, "rb").read())
n, head, size = struct.unpack("<IHH", b[4:12])
fields = (head - 33) // 32
names = [bytes(b[32 + 32 * i:43 + 32 * i]).rstrip(b"\0").decode() for i in range(fields)]
assert names[-3:] == ["C_BUDGET", "C_PAID", "C_DUE"], names
cut = 9 + 9 + 8
out = bytearray(b[:32]) + b[32:32 + 32 * (fields - 3)] + b"\r"
struct.pack_into("<HH", out, 8, head - 96, size - cut)
for i in range(n):
    rec = b[head + i * size:head + (i + 1) * size]
    out += rec[:size - cut]
out += b"\x1a"
open(p, "wb").write(out)
PY
/usr/bin/python3 - "$data" >"$E2E_TMP/before.txt" <<'PY' || e2e_fail "dbfread could not read the older table"
import sys
from dbfread import DBF
for r in DBF(sys.argv[1] + "/costs.dbf", load=True):
    print(r["C_ITEM"], "%.2f" % r["C_COST"], repr(r["C_MEMO"]))
PY
cp "$data/costs.dbf" "$E2E_TMP/old.dbf"
(cd "$data" && "$W" report budget >"$E2E_TMP/old.txt" 2>"$E2E_TMP/err") || e2e_fail "report on the older table: $(cat "$E2E_TMP/err")"
grep -q "^Venue" "$E2E_TMP/old.txt" || e2e_fail "the older table's report lacks its items"
cmp -s "$data/costs.dbf" "$E2E_TMP/old.dbf" || e2e_fail "the report wrote the older table"

# The program's start and the cost editor only look at the table (the new
# fields read as blank); its first write, an import here, brings it up to
# date.
e2e_start "$data" "$W"
e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "main screen did not appear"
cmp -s "$data/costs.dbf" "$E2E_TMP/old.dbf" || e2e_fail "the start wrote the older table"
e2e_keys Right Enter 3
e2e_wait_for "THERE ARE 4 PURCHASED ITEM RECORDS" 5 || e2e_fail "the cost editor's list did not appear: $(e2e_capture)"
e2e_keys Escape
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "the editor did not return to the menu"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"
cmp -s "$data/costs.dbf" "$E2E_TMP/old.dbf" || e2e_fail "the cost editor wrote the older table"
printf 'C_ITEM,C_COST,C_PAID\nTent,10,4\n' >"$E2E_TMP/tent.csv"
(cd "$data" && "$W" import costs "$E2E_TMP/tent.csv" >/dev/null 2>"$E2E_TMP/err") ||
  e2e_fail "import into the older table: $(cat "$E2E_TMP/err")"
/usr/bin/python3 - "$data" "$E2E_TMP/before.txt" <<'PY' || e2e_fail "the upgraded table lost something"
import sys
from dbfread import DBF
t = DBF(sys.argv[1] + "/costs.dbf", load=True)
assert t.field_names[-3:] == ["C_BUDGET", "C_PAID", "C_DUE"], t.field_names
rows = list(t)
old = rows[:-1]
got = "".join("%s %.2f %r\n" % (r["C_ITEM"], r["C_COST"], r["C_MEMO"]) for r in old)
assert got == open(sys.argv[2]).read(), got
assert all(r["C_PAID"] in (0, None) and r["C_DUE"] is None for r in old)
assert rows[-1]["C_ITEM"] == "Tent" and rows[-1]["C_PAID"] == 4, rows[-1]
PY
[ -f "$data/costs.bkf" ] && [ -f "$data/costs.bkt" ] || e2e_fail "no backup of the older table"
cmp -s "$data/costs.bkf" "$E2E_TMP/old.dbf" || e2e_fail "the backup is not the older table"

# A payment due in five days (its window sets the date) is reminded of.
fresh=$(e2e_data fresh)
(cd "$fresh" && "$W" import costs "$csv" >/dev/null) || e2e_fail "import into the fresh folder"
e2e_kill
e2e_start "$fresh" "$W"
e2e_wait_for "YOU HAVE 0 DATE(S) AND 1 PAYMENT(S) DUE IN 7 DAYS. PRESS F9 TO VIEW" 15 ||
  e2e_fail "no reminder of the payment due: $(e2e_capture)"
e2e_keys F9
e2e_wait_for " PAYMENTS " 5 || e2e_fail "F9 did not open the payment: $(e2e_capture)"
e2e_capture | grep -q "ITEM Band" || e2e_fail "the window is not Band's"
e2e_capture | grep -q 'BALANCE (COST LESS PAID)    \$  600.00' || e2e_fail "the balance is not 600: $(e2e_capture)"
e2e_keys Enter Enter; e2e_field "250"; e2e_keys Enter
e2e_wait_for "SELECTED PRINTER PORT" 5 || e2e_fail "the window did not give the main screen back"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"
/usr/bin/python3 - "$fresh" <<'PY' || e2e_fail "the payment was not added to what is paid"
import sys
from dbfread import DBF
band = [r for r in DBF(sys.argv[1] + "/costs.dbf", load=True) if r["C_ITEM"] == "Band"][0]
assert band["C_PAID"] == 550, band
PY
(cd "$fresh" && "$W" report payments | grep -q "Band .* 350.00") || e2e_fail "the payments report does not owe 350 on the band"
echo "e2e_budget: ok"
