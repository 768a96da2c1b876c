#!/usr/bin/env bash
# Label sheets through the spooler's real text filter to PDF: 50 guests
# (one with a long name and a long street), three across, printed from the
# real program in tmux to a private spooler whose queues have the generic
# PDF printer's PPD, on an A4 queue and on a US-letter one (the program's
# paper from the locale), without and with a sheet offset set on the
# offset screen.  Each time: the cut label is counted before the job goes
# and listed in LABELCUT.TXT; the PDF has one page per sheet of ten rows,
# every label's first line on the sheet's grid (1 in apart, at the
# offset) on every page, in order, and no label split across pages; the
# long label keeps both halves of its street and its city line.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/spooler_lib.sh"
e2e_init label_sheets
PY=/usr/bin/python3
"$PY" -c 'import dbf' 2>/dev/null || e2e_fail "python3-dbf missing (make deps)"
command -v pdftotext >/dev/null || e2e_fail "pdftotext missing (make test installs poppler-utils)"
command -v lp >/dev/null || e2e_fail "lp missing (package cups-client)"
SPOOL_PPD=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -r "$SPOOL_PPD" ] || e2e_fail "no PDF printer PPD (package cups-filters, make deps)"
command -v texttopdf >/dev/null || [ -x /usr/lib/cups/filter/texttopdf ] || e2e_fail "no texttopdf (cups-filters)"

# A queue for each run (each then holds exactly its one job), and one for
# the calibration.
spool_start "$E2E_TMP/spool" calib a4 a4moved letter lettermoved || e2e_fail "private print spooler: $SPOOL_ERROR"
for q in a4 a4moved; do
  CUPS_SERVER=$SPOOL_SOCKET timeout 10 lpadmin -p $q -o PageSize=A4 || e2e_fail "could not give $q A4 paper"
done
for q in letter lettermoved; do
  CUPS_SERVER=$SPOOL_SOCKET timeout 10 lpadmin -p $q -o PageSize=Letter || e2e_fail "could not give $q letter"
done

# The filter's font writes each character as its glyph number, which
# pdftotext shows as it is: one calibration job gives the map back.
calib="ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ,.-"
printf '%s\n' "$calib" >"$E2E_TMP/calib.txt"
CUPS_SERVER=$SPOOL_SOCKET timeout 10 lp -d calib "$E2E_TMP/calib.txt" >/dev/null || e2e_fail "calibration job refused"
spool_wait_idle calib 1 30 || e2e_fail "no calibration job: $(spool_log)"
pdftotext -bbox "$(spool_capture calib)" "$E2E_TMP/calib.html" || e2e_fail "the calibration PDF does not read"

data=$(e2e_data)
long_name="Mr and Mrs Bartholomew Worthington-Smyth"
long_street="1234 North Saint Lawrence Boulevard"
"$PY" -W ignore - "$data/guests.dbf" "$long_name" "$long_street" <<'PY' || e2e_fail "could not add the guests"
import sys, dbf
t = dbf.Table(sys.argv[1], codepage="cp437")
t.open(mode=dbf.READ_WRITE)
for i in range(49):
    t.append({"g_lname": "G%02d" % i, "g_fname": "Guest G%02d" % i, "g_street": "%d Main St" % (i + 1),
              "g_city": "Salem", "g_state": "OR", "g_zip": "97301", "g_phone": "(000)000-0000",
              "ga_phone": "(000)000-0000", "g_number": 1, "g_tblid": "NONE"})
# Last in name order: the 50th label.
t.append({"g_lname": "Z", "g_fname": sys.argv[2], "g_street": sys.argv[3], "g_city": "Rancho Santa Margari",
          "g_state": "CALIFORN", "g_zip": "92688-1234", "g_phone": "(000)000-0000",
          "ga_phone": "(000)000-0000", "g_number": 1, "g_tblid": "NONE"})
t.close()
PY

# check_sheets PDF LEFT_PT TOP_PT PAPER: the PDF's pages against the grid.
check_sheets() {
  "$PY" - "$E2E_TMP/calib.html" "$calib" "$@" "$long_name" <<'PY'
import html, re, subprocess, sys
calib_html, calib, pdf, left, top, paper, long_name = sys.argv[1:8]
# A line's words start at the page's left margin, their tops 1.5 pt below
# the line's top.
left, top = float(left), float(top) + 1.5
word = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">(.*?)</word>')
shown = "".join(html.unescape(m.group(3)) for m in word.finditer(open(calib_html, encoding="utf-8").read()))
assert len(shown) == len(calib), "calibration: %r" % shown
back = dict(zip(shown, calib))
out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, check=True).stdout
pages = []
for part in out.split("<page ")[1:]:
    size = re.match(r'width="([\d.]+)" height="([\d.]+)"', part)
    grid = {}  # line -> {column: char}
    for m in word.finditer(part):
        x, y, text = float(m.group(1)), float(m.group(2)), "".join(back.get(c, "?") for c in html.unescape(m.group(3)))
        line, col = (y - top) / 12, (x - left) / 7.2
        assert abs(line - round(line)) < 0.3 and abs(col - round(col)) < 0.05, \
            "page %d: text off the 12 pt grid at x=%.2f y=%.2f: %r" % (len(pages) + 1, x, y, text)
        row = grid.setdefault(round(line), {})
        for i, c in enumerate(text):
            row[round(col) + i] = c
    lines = {n: "".join(r.get(i, " ") for i in range(max(r) + 1)).rstrip() for n, r in grid.items()}
    pages.append((float(size.group(1)), float(size.group(2)), lines))
want_size = (595, 842) if paper == "a4" else (612, 792)
assert len(pages) == 2, "%d pages, want 2 (ten rows, then seven)" % len(pages)
label = 0
for p, (w, h, lines) in enumerate(pages):
    assert abs(w - want_size[0]) < 1 and abs(h - want_size[1]) < 1, "page %d is %gx%g" % (p + 1, w, h)
    rows = 10 if p == 0 else 7
    assert max(lines) <= rows * 6 - 2, "page %d: text below the sheet's last row: line %d" % (p + 1, max(lines))
    for n, text in lines.items():
        assert n % 6 != 5, "page %d line %d between labels: %r" % (p + 1, n, text)
    for r in range(rows):
        for k in range(3):
            if label == 50:
                break
            name = lines.get(r * 6, "")[k * 27:k * 27 + 26].rstrip()
            street = lines.get(r * 6 + 1, "")[k * 27:k * 27 + 26].rstrip()
            if label < 49:
                city = lines.get(r * 6 + 2, "")[k * 27:k * 27 + 26].rstrip()
                assert name == "Guest G%02d" % label, "page %d row %d col %d: %r" % (p + 1, r, k, name)
                assert (street, city) == ("%d Main St" % (label + 1), "Salem, OR 97301"), (label, street, city)
            else:
                got = [lines.get(r * 6 + i, "")[k * 27:k * 27 + 26].rstrip() for i in range(5)]
                assert got == ["Mr and Mrs Bartholomew", "1234 North Saint Lawrence", "Boulevard",
                               "Rancho Santa Margari,", "CALIFORN 92688-1234"], got
            label += 1
assert label == 50, label
PY
}

# print_sheets QUEUE LEFT TOP: LABELS, all guests, three across (after the
# offset screen when LEFT or TOP is not 0), the cut label said and let go,
# to the printer; the PDF checked.
run=0
print_sheets() {
  local q=$1 left=$2 top=$3 paper_env=$4 paper=$5
  run=$((run + 1))
  E2E_ENV="CUPS_SERVER=$SPOOL_SOCKET WEDDING_LPT1=queue:$q $paper_env"
  rm -f "$data/LABELCUT.TXT"
  e2e_start "$data" "$E2E_BINARY_DIR/wedding"
  e2e_wait_for "SELECTED PRINTER PORT" 15 || e2e_fail "run $run: main screen did not appear"
  e2e_keys L 1
  e2e_wait_for "MAILING LABEL SHEETS" 5 || e2e_fail "run $run: sheet menu did not appear"
  e2e_keys 5
  e2e_wait_for "LABEL SHEET OFFSET" 5 || e2e_fail "run $run: offset screen did not appear"
  e2e_wait_for "MOST PRINTERS NEED AN OFFSET OF ABOUT 2 (0.2 IN) EACH WAY." 5 ||
    e2e_fail "run $run: the offset screen does not say what most printers need"
  e2e_keys -l "$left"; e2e_keys Enter; e2e_keys -l "$top"; e2e_keys Enter
  e2e_wait_for "MAILING LABEL SHEETS" 5 || e2e_fail "run $run: offset $left/$top was not taken: $(e2e_capture)"
  e2e_keys 2
  e2e_wait_for "1 LABEL IS CUT: THE TEXT DOES NOT FIT ON THE LABEL." 10 ||
    e2e_fail "run $run: the cut label was not counted before the job: $(e2e_capture)"
  e2e_wait_for "THEIR NAMES ARE IN THE FILE LABELCUT.TXT." 5 || e2e_fail "run $run: the list's file is not named"
  [ "$(spool_job_count "$q")" = 0 ] || e2e_fail "run $run: a job went before the question was answered"
  printf '%s\n' "$long_name" | cmp -s - "$data/LABELCUT.TXT" ||
    e2e_fail "run $run: LABELCUT.TXT: $(cat -A "$data/LABELCUT.TXT" 2>&1)"
  e2e_keys y
  e2e_wait_for "REPORT DESTINATION" 5 || e2e_fail "run $run: destination menu did not appear"
  e2e_keys 1
  spool_expect_one_job "$q" "run $run"
  e2e_keys Escape
  e2e_wait_exit 15 >/dev/null || e2e_fail "run $run: the program did not end"
  e2e_kill
  for want in "page-left=$(((left * 72 + 5) / 10))" "page-top=$(((top * 72 + 5) / 10))" page-bottom=0 cpi=10 lpi=6; do
    spool_job_has_option "$q" "$want" || e2e_fail "run $run: the job lacks $want: $(spool_job_options "$q")"
  done
  cp "$(spool_capture "$q")" "$E2E_TMP/run$run.pdf"
  check_sheets "$E2E_TMP/run$run.pdf" "$(((left * 72 + 5) / 10))" "$(((top * 72 + 5) / 10))" "$paper" ||
    e2e_fail "run $run ($q, offset $left right, $top down): the sheets are off the grid"
}

print_sheets a4 0 0 "" a4
print_sheets a4moved 2 3 "" a4
print_sheets letter 0 0 "LC_ALL= LC_PAPER=en_US.UTF-8" letter
print_sheets lettermoved 5 5 "LC_ALL= LC_PAPER=en_US.UTF-8" letter
if [ -n "${E2E_KEEP_PDF:-}" ]; then cp "$E2E_TMP"/run*.pdf "$E2E_KEEP_PDF"/; fi
echo "e2e_label_sheets: 1 passed, 0 failed"
