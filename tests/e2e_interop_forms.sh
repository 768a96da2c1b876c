#!/bin/bash
# The shipped report definitions read by a separate reader written from the
# published .FRM layout alone (Python, struct offsets), checked against
# what each report must show: its fields, its totals, a title, columns
# that fit the page width, the thank-you column of the gift reports.
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
PY=/usr/bin/python3
"$PY" - "$SRC/share/wedding" <<'PY'
import os, struct, sys

d = sys.argv[1]

def read_frm(path):
    b = open(path, "rb").read()
    assert len(b) == 1990, (path, len(b))
    assert struct.unpack_from("<H", b, 0)[0] == 2 and struct.unpack_from("<H", b, 1988)[0] == 2, path
    lens = struct.unpack_from("<55H", b, 4)
    offs = struct.unpack_from("<55H", b, 114)
    pool = b[224:224 + 1440]
    def expr(n):
        if n == 0xFFFF:
            return None
        text = pool[offs[n]:offs[n] + lens[n] - 1]
        assert pool[offs[n] + lens[n] - 1] == 0, (path, n)
        return text.decode("cp437")
    title, group, sub, gh, sh, width, lines, left, right, count = struct.unpack_from("<10H", b, 1964)
    cols = []
    for i in range(1, count + 1):
        at = 1664 + 12 * i
        w = struct.unpack_from("<H", b, at)[0]
        totals = chr(b[at + 5])
        dec, contents, heading = struct.unpack_from("<3H", b, at + 6)
        cols.append(dict(width=w, totals=totals == "Y", decimals=dec, contents=expr(contents), heading=expr(heading)))
    return dict(title=expr(title), group=expr(group), width=width, lines=lines, left=left, right=right,
                double=chr(b[1984]), summary=chr(b[1985]), cols=cols)

want_fields = {
    "aguests": ["G_FNAME", "G_STREET", "G_CITY", "G_PHONE", "GA_PHONE", "G_NUMBER"],
    "rguests": ["G_FNAME", "G_ACCEPT", "G_NUMBER"],
    "bguests": ["G_FNAME", "G_STREET", "G_NUMBER"],
    "gguests": ["G_FNAME", "G_STREET", "G_NUMBER"],
    "wparty": ["G_FNAME", "G_FUNC", "G_STREET", "G_PHONE"],
    "wcosts": ["C_ITEM", "C_BNAME", "C_DATE", "C_COST"],
    "wgifts": ["G_FNAME", "G_W_GDESC"],
    "sgifts": ["G_FNAME", "G_S_GDESC"],
    "dates": ["D_DATE", "D_MEMO"],
    "tables": ["G_LNAME", "G_FNAME", "G_TBLID", "G_NUMBER"],
}
totals = {"aguests": "G_NUMBER", "rguests": "G_NUMBER", "bguests": "G_NUMBER", "gguests": "G_NUMBER",
          "wcosts": "C_COST", "tables": "G_NUMBER"}
for name, fields in want_fields.items():
    f = read_frm(os.path.join(d, name + ".frm"))
    text = " ".join(c["contents"] for c in f["cols"]).upper()
    for field in fields:
        assert field in text, (name, field, text)
    assert f["summary"] == "N", name
    assert f["left"] + sum(c["width"] for c in f["cols"]) + len(f["cols"]) - 1 <= f["width"] - f["right"], name
    assert f["title"], name
    summed = [c["contents"] for c in f["cols"] if c["totals"]]
    assert summed == ([totals[name]] if name in totals else []), (name, summed)
    if name in ("wgifts", "sgifts"):
        assert any("THANK YOU" in (c["heading"] or "") for c in f["cols"]), name
print("PASS")
PY
