#!/usr/bin/env bash
# The full screen without a terminal to draw on: standard input or output
# redirected, TERM unset, dumb or unknown.  Each is refused with one line
# on standard error and status 2, and the data folder is left exactly as
# it was (no settings file, no index, no journal written).  The other
# descriptor is a pseudo-terminal of its own (tests/pty_run.py), so that
# each case has one fault only.
# Then the commands that write to standard output: a write that fails
# (/dev/full, a closed descriptor) is an error with a message and status 1.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init no_terminal
BIN="$E2E_BINARY_DIR/wedding"
PTY="python3 $E2E_SOURCE_DIR/tests/pty_run.py"

# What a folder holds, byte for byte and with its times.
folder_state() {
  (cd "$1" && find . -printf '%P %s %T@ %m\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# name | environment ("-" for none; "unset" unsets TERM) | redirections | words the line must hold
cases=(
  "stdin_null|TERM=xterm-256color|</dev/null|standard input is not a terminal"
  "stdin_pipe|TERM=xterm-256color|PIPE|standard input is not a terminal"
  "stdin_closed|TERM=xterm-256color|<&-|standard input is not a terminal"
  "stdout_closed|TERM=xterm-256color|>&-|standard output is not a terminal"
  "stdout_file|TERM=xterm-256color|>\"\$OUT\"|standard output is not a terminal"
  "both|TERM=xterm-256color|</dev/null >\"\$OUT\"|standard input and standard output are not terminals"
  "term_dumb|TERM=dumb||TERM=dumb cannot show the full screen"
  "term_unset|unset||TERM is not set"
  "term_empty|TERM=||TERM is not set"
  "term_unknown|TERM=no-such-terminal||TERM=no-such-terminal names no terminal"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name envs redir want <<<"$c"
  data=$(e2e_data "$name")
  before=$(folder_state "$data")
  err="$E2E_TMP/$name.err"
  out="$E2E_TMP/$name.out"
  if [ "$redir" = PIPE ]; then
    script='echo | "$0" 2>"$ERR"'
  else
    script="exec \"\$0\" $redir 2>\"\$ERR\""
  fi
  case "$envs" in
    unset) run=(env -u TERM) ;;
    *) run=(env "$envs") ;;
  esac
  run+=(ERR="$err" OUT="$out")
  status=$($PTY --cwd "$data" --timeout 10 -- "${run[@]}" sh -c "$script" "$BIN")
  [ "$status" = "exit 2" ] || e2e_fail "$name: $status, want exit 2 ($(cat "$err"))"
  [ "$(wc -l <"$err")" = 1 ] || e2e_fail "$name: want one line on standard error, got: $(cat "$err")"
  grep -qF "$want" "$err" || e2e_fail "$name: the line does not say '$want': $(cat "$err")"
  grep -q "^wedding: " "$err" || e2e_fail "$name: the line does not name the program: $(cat "$err")"
  if [[ "$name" == std* || "$name" == both ]]; then
    grep -qF "wedding --help" "$err" || e2e_fail "$name: no word of wedding --help: $(cat "$err")"
  fi
  [ -s "$out" ] && e2e_fail "$name: something was drawn into the redirected output"
  after=$(folder_state "$data")
  [ "$before" = "$after" ] || e2e_fail "$name: the folder changed: $(diff <(echo "$before") <(echo "$after"))"
done

# --- standard output that cannot be written --------------------------------
data=$(e2e_data export)
(cd "$data" && "$BIN" export guests >"$E2E_TMP/guests.csv" 2>"$E2E_TMP/export.err") ||
  e2e_fail "export to a file failed: $(cat "$E2E_TMP/export.err")"
[ -s "$E2E_TMP/guests.csv" ] || e2e_fail "export wrote nothing"
if [ -w /dev/full ]; then
  (cd "$data" && "$BIN" export guests >/dev/full 2>"$E2E_TMP/full.err")
  code=$?
  [ "$code" = 1 ] || e2e_fail "export to /dev/full: status $code, want 1"
  grep -q "^wedding export: .*standard output" "$E2E_TMP/full.err" ||
    e2e_fail "export to /dev/full: no message: $(cat "$E2E_TMP/full.err")"
  (cd "$data" && "$BIN" --help >/dev/full 2>"$E2E_TMP/help.err")
  code=$?
  [ "$code" = 1 ] || e2e_fail "--help to /dev/full: status $code, want 1"
fi
(cd "$data" && "$BIN" export guests >&- 2>"$E2E_TMP/closed.err")
code=$?
[ "$code" = 1 ] || e2e_fail "export to a closed standard output: status $code, want 1"
grep -q "standard output" "$E2E_TMP/closed.err" ||
  e2e_fail "export to a closed standard output: no message: $(cat "$E2E_TMP/closed.err")"
echo PASS
