#!/bin/bash
# Builds the libFuzzer target of the table, memo and index readers with
# clang and the address and undefined-behaviour sanitizers, in its own build
# directory, and runs it for a bounded time.  Any crash, leak or sanitizer
# report fails the test.
set -euo pipefail
SRC=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
BIN=${WEDDING_BINARY_DIR:-$SRC/build}
FUZZ_BUILD="$BIN/fuzz-build"
SECONDS_TO_RUN=${WEDDING_FUZZ_SECONDS:-30}
command -v clang++ >/dev/null || { echo "FAIL: clang++ missing (make test installs it)" >&2; exit 1; }
# The fuzzing runtime is not packaged on every release: without it the fuzz
# runs are skipped, with a message (exit 77 is CTest's "skipped" here).
probe=$(mktemp -d /tmp/wp_fuzzprobe_XXXXXX)
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  rm -rf "$probe"
  echo "SKIP: no fuzzing runtime for clang here (libclang-rt-dev); fuzz targets not run"
  exit 77
fi
rm -rf "$probe"
cmake -S "$SRC" -B "$FUZZ_BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWEDDING_FUZZ=ON -DWEDDING_TESTS=OFF -DWEDDING_BENCH=OFF -DWEDDING_WERROR=OFF >"$FUZZ_BUILD.log" 2>&1 ||
  { cat "$FUZZ_BUILD.log" >&2; echo "FAIL: configure" >&2; exit 1; }
cmake --build "$FUZZ_BUILD" -j "$(nproc)" --target fuzz_table fuzz_decode >>"$FUZZ_BUILD.log" 2>&1 ||
  { tail -50 "$FUZZ_BUILD.log" >&2; echo "FAIL: build" >&2; exit 1; }
WORK=$(mktemp -d /tmp/wp_fuzzrun_XXXXXX)
# The fuzz targets make their scratch directories under TMPDIR, inside this
# run's own directory: removing it removes only what this run made.
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK"
mkdir -p "$WORK/corpus"
cd "$WORK"
WP_FUZZ_SEED_DIR="$WORK/corpus" "$FUZZ_BUILD/fuzz/fuzz_table" "$WORK/corpus" \
  -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 -max_len=8192 \
  -print_final_stats=1 >"$WORK/fuzz.log" 2>&1 || {
  tail -60 "$WORK/fuzz.log" >&2
  echo "FAIL: the fuzzer found a crash" >&2
  exit 1
}
grep -E "^(stat::number_of_executed_units|#[0-9]+ +DONE)" "$WORK/fuzz.log" || true
echo "fuzz: no crash in ${SECONDS_TO_RUN}s"
# The terminal input decoder gets a shorter run of its own.
mkdir -p "$WORK/decode"
"$FUZZ_BUILD/fuzz/fuzz_decode" "$WORK/decode" -max_total_time="${WEDDING_FUZZ_DECODE_SECONDS:-10}" \
  -rss_limit_mb=2048 -timeout=10 -max_len=256 >"$WORK/decode.log" 2>&1 || {
  tail -60 "$WORK/decode.log" >&2
  echo "FAIL: the fuzzer found a crash in the terminal decoder" >&2
  exit 1
}
echo "fuzz: decoder, no crash"
