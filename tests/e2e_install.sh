#!/bin/bash
# make install into a private prefix: the program, the shipped files, the
# manual page and wedding-newdata, which makes a working data folder (and
# never overwrites one).
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
BIN=${WEDDING_BINARY_DIR:-$SRC/build}
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/wp_install_XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with blank"
cmake --install "$BIN" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install"; }
[ -x "$prefix/bin/wedding" ] || fail "no program in bin/"
[ -x "$prefix/bin/wedding-newdata" ] || fail "no wedding-newdata in bin/"
[ -f "$prefix/share/man/man1/wedding.1" ] || fail "no manual page"
for f in guests.dbf wparty.dbf wparty.dbt costs.dbf costs.dbt dates.dbf dates.dbt; do
  [ -f "$prefix/share/wedding/$f" ] || fail "share/wedding/$f not installed"
done
[ -x "$prefix/share/wedding/logo" ] || fail "installed logo is not executable"
"$prefix/bin/wedding-newdata" "$work/data" >/dev/null || fail "wedding-newdata failed"
for f in guests.dbf wparty.dbt logo; do cmp -s "$SRC/share/wedding/$f" "$work/data/$f" || fail "$f not copied"; done
[ -x "$work/data/logo" ] || fail "copied logo is not executable"
echo changed >"$work/data/guests.dbf"
if "$prefix/bin/wedding-newdata" "$work/data" 2>/dev/null; then fail "an existing data folder was accepted"; fi
[ "$(cat "$work/data/guests.dbf")" = changed ] || fail "an existing data folder was overwritten"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/wedding.1" 2>/dev/null | grep -q "wedding-newdata" || fail "manual page does not read"
fi
echo "e2e_install: passed"
