#!/usr/bin/env python3
"""Write guests.dbf as another program would: the program's guest fields,
the texts in a given encoding and header byte 29 set to a given mark.

usage: foreign_table.py FILE ENCODING MARK LNAME,FNAME [LNAME,FNAME ...]
"""
import struct
import sys

FIELDS = [("G_LNAME", "C", 30, 0), ("G_FNAME", "C", 40, 0), ("G_INAME", "C", 40, 0),
          ("G_STREET", "C", 35, 0), ("G_CITY", "C", 20, 0), ("G_STATE", "C", 8, 0),
          ("G_ZIP", "C", 10, 0), ("G_PHONE", "C", 13, 0), ("GA_PHONE", "C", 13, 0),
          ("G_AFFIL", "C", 1, 0), ("G_ACCEPT", "L", 1, 0), ("G_NUMBER", "N", 3, 0),
          ("G_S_GIFT", "L", 1, 0), ("G_S_GDESC", "C", 23, 0), ("G_W_GIFT", "L", 1, 0),
          ("G_W_GDESC", "C", 23, 0), ("G_TBLID", "C", 10, 0)]


def main():
    path, encoding, mark = sys.argv[1], sys.argv[2], int(sys.argv[3], 0)
    people = [p.split(",", 1) for p in sys.argv[4:]]
    rec_size = 1 + sum(f[2] for f in FIELDS)
    head_size = 32 + 32 * len(FIELDS) + 1
    out = bytearray(struct.pack("<B3BIHH", 3, 126, 1, 1, len(people), head_size, rec_size))
    out += bytes(17) + bytes([mark]) + bytes(2)
    for name, typ, width, dec in FIELDS:
        out += name.encode().ljust(11, b"\0") + typ.encode() + bytes(4) + bytes([width, dec]) + bytes(14)
    out += b"\r"
    for lname, fname in people:
        values = {"G_LNAME": lname, "G_FNAME": fname, "G_TBLID": "NONE", "G_PHONE": "(000)000-0000",
                  "GA_PHONE": "(000)000-0000", "G_S_GDESC": "NONE", "G_W_GDESC": "NONE"}
        rec = b" "
        for name, typ, width, dec in FIELDS:
            if typ == "C":
                # Cut by bytes, as a writer that counts bytes does.
                rec += values.get(name, "").encode(encoding)[:width].ljust(width, b" ")
            elif typ == "L":
                rec += b"F"
            else:
                rec += b"1".rjust(width)
        out += rec
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
