#!/bin/bash
# Set-up: `make run` asks only for what building and running need, `make
# test` adds the test tools, no package ties the build to one release of
# the fuzzing runtime, and the program configures and builds without
# GoogleTest.  Works on a copy of the make commands (make -n), installing
# nothing.
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
fail() { echo "FAIL: $*" >&2; exit 1; }
run_cmds=$(make -s -n -C "$SRC" run BUILD=/nonexistent-build)
test_cmds=$(make -s -n -C "$SRC" test BUILD=/nonexistent-build)
for p in libgtest-dev libgmock-dev libbenchmark-dev tmux python3-dbfread clang libclang-rt; do
  grep -q -- "$p" <<<"$run_cmds" && fail "make run installs $p"
done
for p in libncurses-dev cmake g++; do grep -q -- "$p" <<<"$run_cmds" || fail "make run does not install $p"; done
for p in libgtest-dev tmux python3-dbfread clang libclang-rt-dev; do
  grep -q -- "$p" <<<"$test_cmds" || fail "make test does not install $p"
done
grep -Eq 'libclang-rt-[0-9]+' "$SRC/Makefile" && fail "the Makefile names one release's fuzzing runtime"
# Without GoogleTest the program still configures (the tests are left out).
work=$(mktemp -d /tmp/wp_setup_XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake -S "$SRC" -B "$work" -DGTest_DIR=/nonexistent -DGTEST_INCLUDE_DIR=/nonexistent \
  -DGTEST_LIBRARY=/nonexistent -DGTEST_MAIN_LIBRARY=/nonexistent -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/cfg.log" 2>&1 || { cat "$work/cfg.log" >&2; fail "configure without GoogleTest"; }
grep -q "GoogleTest not found" "$work/cfg.log" || fail "no word that the tests are left out"
echo "e2e_setup: passed"
