#!/bin/bash
# The real binary on the command line: --help and --version, an unknown
# word, and the data folder's lock (a second run of the program on a folder
# in use is refused before the screen opens).
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
BIN=${WEDDING_BINARY_DIR:-$SRC/build}
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/wp_cli_XXXXXX)
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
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
echo "e2e_cli: passed"
