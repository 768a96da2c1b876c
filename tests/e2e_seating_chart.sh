#!/bin/bash
# wedding seating-chart, the real binary on generated data folders: the
# PDF's text (pdftotext) holds every table id and every guest name, accents
# included; the SVG parses; a folder with nobody seated gives the list of
# the unseated alone; the paper follows --paper and the locale; a folder
# the planner holds is refused at once, and nothing is written.
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
BIN=${WEDDING_BINARY_DIR:-$SRC/build}
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v pdftotext >/dev/null || fail "pdftotext missing (make test installs poppler-utils)"
work=$(mktemp -d /tmp/wp_chart_XXXXXX)
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
W=$BIN/wedding
GEN=$BIN/tests/demo_seatdata

# The text of a PDF as one line of words: lines joined, the no-break
# spaces as blanks, a name broken after its hyphen joined again.
pdf_words() {
  pdftotext -raw -enc UTF-8 "$1" - | python3 -c '
import re, sys
t = sys.stdin.read().replace("\u00a0", " ")
t = re.sub(r"-\s+", "-", t)
print(" ".join(t.split()))'
}

# Every name (column 1 of the generator's list) and every table id
# (column 2, but NONE) is in the words of the chart.
check_all_there() {  # LIST WORDS
  python3 - "$1" "$2" <<'EOF'
import sys
words = open(sys.argv[2], encoding="utf-8").read()
missing = []
for line in open(sys.argv[1], encoding="utf-8"):
    name, tid = line.rstrip("\n").split("\t")
    name = " ".join(name.split())
    if name not in words:
        missing.append(name)
    if tid != "NONE" and (" " + tid + " ") not in (" " + words + " "):
        missing.append("table " + tid)
if missing:
    sys.exit("missing: " + "; ".join(sorted(set(missing))))
EOF
}

# 60 guests on 8 tables and 5 not seated.
mkdir "$work/full"
"$GEN" "$work/full" 60 8 5 06/12/2027 >"$work/full.list"
[ "$(wc -l <"$work/full.list")" = 65 ] || fail "the generator wrote $(wc -l <"$work/full.list") guests"
(cd "$work/full" && LC_ALL= LC_PAPER= LANG=de_DE.UTF-8 "$W" seating-chart >"$work/out" 2>"$work/err") ||
  fail "seating-chart exited $?: $(cat "$work/err")"
grep -q "^seating.pdf: 8 tables, 5 not seated, 3 pages (a4)$" "$work/out" || fail "summary: $(cat "$work/out")"
pdf_words "$work/full/seating.pdf" >"$work/full.words"
check_all_there "$work/full.list" "$work/full.words" || fail "the PDF lacks names or ids"
grep -q "Saturday, June 12, 2027" "$work/full.words" || fail "no wedding date in the heading"
grep -q "Not yet seated: 5 guests" "$work/full.words" || fail "no list of the unseated"
grep -q "Müller" "$work/full.words" || fail "accents lost"
pdfinfo "$work/full/seating.pdf" | grep -q "Pages: *3" || fail "not three pages"
pdfinfo "$work/full/seating.pdf" | grep -q "Page size: *595.2.* x 841.8" || fail "not A4"

# With the reception tables' seats: each table's persons against its
# seats, an over-full one flagged.
first=$(awk -F'\t' '$2 != "NONE" {print $2; exit}' "$work/full.list")
{ echo "T_ID,T_SEATS"; awk -F'\t' '$2 != "NONE" {print $2}' "$work/full.list" | sort -u |
    while read -r t; do [ "$t" = "$first" ] && echo "$t,1" || echo "$t,99"; done; } >"$work/seats.csv"
(cd "$work/full" && "$W" import tables "$work/seats.csv" >/dev/null) || fail "the seats could not be imported"
(cd "$work/full" && "$W" seating-chart -o seats.pdf >/dev/null) || fail "seating-chart with seats exited $?"
pdf_words "$work/full/seats.pdf" >"$work/seats.words"
grep -q "of 99 seats" "$work/seats.words" || fail "no seats on the chart: $(cat "$work/seats.words")"
[ "$(grep -o "OVER-FULL" "$work/seats.words" | wc -l)" = 1 ] || fail "not one table flagged over-full"

# SVG: a well-formed document, one picture of both sheets.
(cd "$work/full" && "$W" seating-chart -o chart.svg >/dev/null) || fail "SVG exited $?"
python3 - "$work/full/chart.svg" <<'EOF' || fail "the SVG does not parse"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag.endswith("svg"), root.tag
assert len(list(root.iter())) > 100
EOF

# The paper: --paper wins, else the locale's territory.
for c in "LC_PAPER=en_US.UTF-8||612 x 792" "LC_ALL=fr_CA.UTF-8||612 x 792" \
         "LANG=en_GB.UTF-8|--paper letter|612 x 792" "LC_PAPER=en_US.UTF-8|--paper a4|595.2"; do
  IFS='|' read -r env opt size <<<"$c"
  rm -f "$work/full/seating.pdf"
  (cd "$work/full" && env LC_ALL= LC_PAPER= LANG= $env "$W" seating-chart $opt >/dev/null) ||
    fail "$env $opt exited $?"
  pdfinfo "$work/full/seating.pdf" | grep -q "Page size: *$size" ||
    fail "$env $opt: $(pdfinfo "$work/full/seating.pdf" | grep 'Page size')"
done

# Nobody seated: the list alone, no table drawn.
mkdir "$work/none"
"$GEN" "$work/none" 0 0 7 >"$work/none.list"
(cd "$work/none" && "$W" seating-chart -o plan.pdf >"$work/out") || fail "unseated-only exited $?"
grep -q "^plan.pdf: 0 tables, 7 not seated, 1 page" "$work/out" || fail "summary: $(cat "$work/out")"
pdf_words "$work/none/plan.pdf" >"$work/none.words"
check_all_there "$work/none.list" "$work/none.words" || fail "the unseated list lacks names"
grep -q "Not yet seated: 7 guests" "$work/none.words" || fail "no list title"
grep -q "Wedding date not set" "$work/none.words" || fail "no word on the missing date"
# The heading is followed at once by the list: no table before it.
grep -q "Page 1 of 1 Not yet seated: 7 guests" "$work/none.words" ||
  fail "something stands between the heading and the list: $(cat "$work/none.words")"

# --help, and a folder held by the planner: refused at once (status 2),
# with a message, and no chart written.
"$W" seating-chart --help >"$work/out" 2>"$work/err" || fail "--help exited $?"
grep -q "^usage: wedding seating-chart" "$work/out" || fail "--help printed no usage"
"$W" --help | grep -q "seating-chart" || fail "wedding --help does not list the command"
python3 "$SRC/tests/hold_lock.py" "$work/none" "$work/locked" &
holder=$!
for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.05; done
[ -e "$work/locked" ] || fail "the lock holder did not start"
start=$(date +%s)
set +e
(cd "$work/none" && timeout 20 "$W" seating-chart -o held.pdf >"$work/out" 2>"$work/err"); st=$?
set -e
[ "$st" = 2 ] || fail "a chart of a folder in use exited $st"
[ $(( $(date +%s) - start )) -lt 5 ] || fail "the refusal waited for the lock"
grep -q "the wedding planner is running on" "$work/err" || fail "no message: $(cat "$work/err")"
[ ! -e "$work/none/held.pdf" ] || fail "a refused run wrote the chart"
# Tables 1 to 15 (ids typed in any order), persons 1 to 3 a guest, the
# couple in RETURN.TXT: the tables in number order, one seat mark per
# person, the index of guests on the last page, every name as SVG text.
mkdir "$work/venue"
cp "$SRC"/share/wedding/* "$work/venue"/
printf 'Ann & Bob Smith\n12 Oak St\nBoston, MA 02101\n' >"$work/venue/RETURN.TXT"
/usr/bin/python3 -W ignore - "$work/venue/guests.dbf" >"$work/venue.list" <<'PY' || fail "could not write the venue's guests"
import sys, dbf
t = dbf.Table(sys.argv[1], codepage="cp437")
t.open(mode=dbf.READ_WRITE)
n = 0
for table in (7, 12, 1, 15, 3, 10, 2, 14, 5, 11, 9, 4, 13, 8, 6):
    for k in range(3):
        n += 1
        name = "Guest %03d of table %d" % (n, table)
        t.append({"g_lname": "L%03d" % n, "g_fname": name, "g_number": 1 + (n % 3), "g_tblid": str(table)})
        print("%s\t%d\t%d" % (name, table, 1 + (n % 3)))
t.close()
PY
(cd "$work/venue" && "$W" seating-chart -o venue.pdf >"$work/out" && "$W" seating-chart -o venue.svg >>"$work/out") ||
  fail "the venue's chart exited $?"
pages=$(pdfinfo "$work/venue/venue.pdf" | sed -n 's/^Pages: *//p')
pdftotext -raw -enc UTF-8 "$work/venue/venue.pdf" "$work/venue.txt"
/usr/bin/python3 - "$work/venue.txt" "$work/venue/venue.svg" "$work/venue.list" "$pages" <<'PY' || fail "the venue's chart"
import re, sys, xml.etree.ElementTree as ET
text, svg, listing, pages = open(sys.argv[1], encoding="utf-8").read(), sys.argv[2], sys.argv[3], int(sys.argv[4])
guests = [l.rstrip("\n").split("\t") for l in open(listing, encoding="utf-8")]
sheets = text.split("\f")
assert "Ann & Bob Smith" in sheets[0], sheets[0][:300]
# The table ids inside the circles come in number order over the pages.
tables_text = "\f".join(sheets[:pages - 1])
order = [int(m.group(1)) for m in re.finditer(r"^(\d+)\n\d+ persons?$", tables_text, re.M)]
assert order == list(range(1, 16)), order
# The last page is the index: every guest with the table, in name order.
last = " ".join(sheets[pages - 1].replace("\u00a0", " ").split())
assert "Guests and their tables" in last, last[:200]
at = -1
for name, table, persons in sorted(guests, key=lambda g: g[0]):
    entry = "%s (%s) %s" % (name, persons, table)
    found = last.find(entry)
    assert found > at, "index entry %r missing or out of order" % entry
    at = found
# The SVG: names as text, one seat mark per person.
root = ET.parse(svg).getroot()
ns = "{http://www.w3.org/2000/svg}"
texts = [" ".join("".join(e.itertext()).replace("\u00a0", " ").split()) for e in root.iter(ns + "text")]
for name, table, persons in guests:
    assert "%s (%s)" % (name, persons) in texts, name
marks = [c for c in root.iter(ns + "circle") if c.get("class") == "seat"]
want = sum(int(p) for _, _, p in guests)
assert len(marks) == want, "%d seat marks for %d persons" % (len(marks), want)
PY
# Place cards for the same folder: a card per seated guest, its text the
# name and then the table, in name order.
(cd "$work/venue" && "$W" place-cards >"$work/out") || fail "place-cards exited $?"
grep -q "^place-cards.pdf: 45 cards, 8 sheets of 6 (a4)$" "$work/out" || fail "place-cards: $(cat "$work/out")"
pdf_words "$work/venue/place-cards.pdf" >"$work/cards.words"
/usr/bin/python3 - "$work/cards.words" "$work/venue.list" <<'PY' || fail "the place cards"
import sys
words = open(sys.argv[1], encoding="utf-8").read()
at = -1
for name, table, persons in sorted((l.rstrip("\n").split("\t") for l in open(sys.argv[2], encoding="utf-8")),
                                   key=lambda g: g[0]):
    found = words.find("%s Table %s " % (name, table))
    assert found > at, "no card %r at table %s after the one before" % (name, table)
    at = found
PY
if [ -n "${E2E_KEEP_PDF:-}" ]; then cp "$work/venue/place-cards.pdf" "$E2E_KEEP_PDF"/; fi
if [ -n "${E2E_KEEP_PDF:-}" ]; then cp "$work/venue/venue.pdf" "$work/venue/venue.svg" "$E2E_KEEP_PDF"/; fi
echo "e2e_seating_chart: passed"
