#!/bin/bash
# make install into a private prefix: the program (stripped), the shipped
# files, the manual page and wedding-newdata, which makes a working data
# folder (and never overwrites one).  make install installs what was built
# and neither builds nor installs packages.
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
BIN=${WEDDING_BINARY_DIR:-$SRC/build}
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/wp_install_XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with blank"
make -n -C "$SRC" install BUILD="$BIN" PREFIX="$prefix" >"$work/plan.log" 2>&1 || { cat "$work/plan.log" >&2; fail "make -n install"; }
if grep -E "apt-get|dpkg|sudo|cmake --build" "$work/plan.log" >&2; then fail "make install builds or installs packages"; fi
make -s -C "$SRC" install BUILD="$BIN" PREFIX="$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install"; }
# Installing needs a build: without one it says so and installs nothing.
if make -s -C "$SRC" install BUILD="$work/no-build" PREFIX="$work/p2" >"$work/none.log" 2>&1; then fail "install without a build succeeded"; fi
grep -q "run make first" "$work/none.log" || fail "install without a build does not say what to do"
[ ! -e "$work/p2" ] || fail "install without a build installed something"
[ -x "$prefix/bin/wedding" ] || fail "no program in bin/"
[ -x "$prefix/bin/wedding-newdata" ] || fail "no wedding-newdata in bin/"
if readelf -S "$prefix/bin/wedding" | grep -qE '\.debug_|\.symtab'; then fail "installed program is not stripped"; fi
size=$(stat -c %s "$prefix/bin/wedding")
echo "installed program: $size bytes (built: $(stat -c %s "$BIN/wedding"))"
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
