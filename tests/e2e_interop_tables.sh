#!/bin/bash
# Tables written by the program read back with Debian's python3-dbfread, and
# a dBASE III table with memo written by python3-dbf read back through the
# program's table layer (tests/interop_tables.py does the checks).
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
BIN=${WEDDING_BINARY_DIR:-$SRC/build}
GEN="$BIN/tests/demo_tablegen"
[ -x "$GEN" ] || { echo "FAIL: $GEN not built" >&2; exit 1; }
# The system python has the Debian modules; a python3 earlier in PATH may not.
PY=/usr/bin/python3
"$PY" -c 'import dbf, dbfread' 2>/dev/null || { echo "FAIL: python3-dbf / python3-dbfread missing (make deps)" >&2; exit 1; }
WORK=$(mktemp -d /tmp/wp_interop_XXXXXX)
trap 'rm -rf "$WORK"' EXIT
"$PY" -W ignore "$SRC/tests/interop_tables.py" "$GEN" "$WORK"
