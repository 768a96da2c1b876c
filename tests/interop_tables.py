#!/usr/bin/python3
"""Interoperability of the program's tables with independent dBASE code.

1. Tables and memos written by the program (demo_tablegen write) are read
   back with dbfread: texts, numbers with decimals, dates blank and set,
   logicals, memos, deleted flags.
2. A dBASE III table with memo written by python-dbf is read through the
   program's layer (demo_tablegen dump) and must give the same values.

usage: interop_tables.py DEMO_TABLEGEN WORKDIR
"""
import datetime
import os
import subprocess
import sys

import dbf
import dbfread

failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def ours_read_by_dbfread(gen, work):
    subprocess.run([gen, "write", work], check=True)
    path = os.path.join(work, "people.dbf")
    with open(path, "rb") as f:
        head = f.read(32)
    check("version byte", head[0], 0x83)
    check("code page mark", head[29], 0x01)
    # The mark lets a reader decode the names without being told the code page.
    unaided = dbfread.DBF(path, load=True, char_decode_errors="strict")
    check("names read without options", [r["NAME"] for r in unaided.records], ["Smith", "Müller", "Brown"])
    table = dbfread.DBF(path, encoding="cp437", load=True, char_decode_errors="strict")
    check("field names", table.field_names, ["NAME", "AMOUNT", "COUNT", "BORN", "OK", "NOTES"])
    live = [dict(r) for r in table.records]
    gone = [dict(r) for r in table.deleted]
    check("live records", len(live), 3)
    check("deleted records", len(gone), 1)
    long_memo = "".join(f"Line {i} of a long memo text.\r\n" for i in range(40))
    want_live = [
        {"NAME": "Smith", "AMOUNT": 1234.56, "COUNT": 12, "BORN": datetime.date(1990, 5, 17), "OK": True,
         "NOTES": "first memo"},
        {"NAME": "Müller", "AMOUNT": -3.5, "COUNT": 0, "BORN": None, "OK": False, "NOTES": None},
        {"NAME": "Brown", "AMOUNT": 99999.99, "COUNT": 9999, "BORN": datetime.date(1899, 12, 31), "OK": True,
         "NOTES": "changed: café"},
    ]
    for i, (got, want) in enumerate(zip(live, want_live)):
        for k, v in want.items():
            g = got.get(k)
            if k == "NOTES" and v is None and g == "":
                g = None
            check(f"record {i} {k}", g, v)
    if gone:
        check("deleted NAME", gone[0]["NAME"], "Jones")
        check("deleted AMOUNT", gone[0]["AMOUNT"], 0.01)
        check("deleted COUNT", gone[0]["COUNT"], -7)
        check("deleted BORN", gone[0]["BORN"], datetime.date(2024, 2, 29))
        check("deleted NOTES", gone[0]["NOTES"], long_memo)
    plain = dbfread.DBF(os.path.join(work, "plain.dbf"), load=True)
    with open(os.path.join(work, "plain.dbf"), "rb") as f:
        plain_head = f.read(32)
    check("plain version byte", plain_head[0], 0x03)
    check("plain code page mark", plain_head[29], 0x01)
    check("plain records", [dict(r) for r in plain.records], [{"CODE": "A1", "DAY": datetime.date(2030, 1, 1)}])


def theirs_read_by_us(gen, work):
    path = os.path.join(work, "theirs.dbf")
    t = dbf.Table(path, "NAME C(20); AMOUNT N(10,2); BORN D; OK L; NOTES M", dbf_type="db3", codepage="cp437")
    t.open(mode=dbf.READ_WRITE)
    long_memo = "x" * 1000 + "\r\nend"
    t.append(("Smith", 12.5, datetime.date(2023, 4, 5), True, "memo one"))
    t.append(("Müller", -3.25, None, False, ""))
    t.append(("Gone", 1, datetime.date(1999, 12, 31), False, long_memo))
    t.append(("Last", 0, datetime.date(2000, 2, 29), True, "ünïcode ½"))
    dbf.delete(t[2])
    t.close()
    out = subprocess.run([gen, "dump", path], check=True, capture_output=True, text=True).stdout
    lines = out.splitlines()
    want = [
        "1\t \tNAME=Smith\tAMOUNT=12.50\tBORN=20230405\tOK=T\tNOTES=memo one",
        "2\t \tNAME=Müller\tAMOUNT=-3.25\tBORN=\tOK=F\tNOTES=",
        "3\t*\tNAME=Gone\tAMOUNT=1.00\tBORN=19991231\tOK=F\tNOTES=" + "x" * 1000 + "\\r\\nend",
        "4\t \tNAME=Last\tAMOUNT=0.00\tBORN=20000229\tOK=T\tNOTES=ünïcode ½",
    ]
    check("records read from python-dbf", len(lines), len(want))
    for got, w in zip(lines, want):
        check("python-dbf record", got, w)


def main():
    gen, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    ours_read_by_dbfread(gen, work)
    theirs_read_by_us(gen, work)
    for f in failures:
        print("FAIL:", f)
    print("interop:", "ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
