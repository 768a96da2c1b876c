# Helpers for end-to-end tests that drive a program in a real terminal:
# tmux, detached, exactly 80x25, on a private server socket per test so
# that tests can run in parallel.  Source it from a test script:
#
#   . "$(dirname "$0")/e2e_lib.sh"
#   e2e_init guests_add                    # unique name; cleans up on exit
#   e2e_start "$dir" "$WEDDING_BINARY_DIR/wedding"
#   e2e_wait_for "MAIN MENU" 10 || e2e_fail "menu did not appear"
#   e2e_keys F2 Enter                      # tmux key names
#   e2e_keys -l "Smith"                    # literal text
#   e2e_hex 1b 5b 3c 30 3b 31 30 3b 35 4d  # raw bytes (SGR mouse press)
#   e2e_click 4 9                          # left click at row 4, column 9 (0-based)
#   e2e_capture                            # pane text
#   e2e_capture_esc                        # pane text with SGR escapes
#   code=$(e2e_wait_exit 10)               # exit code of the program
#
# The program runs under a small wrapper in the pane: it records the
# program's pid, its exit code and the tty mode before and after, then
# keeps the pane open so that the screen left behind can be inspected.
# Variables: E2E_TMP (private temporary directory), E2E_TERM (the TERM the
# program gets; tmux-256color or screen-256color when terminfo has them),
# E2E_ENV (more environment, e.g. "LANG=C LC_ALL=C ESCDELAY=200").

E2E_SOURCE_DIR=${WEDDING_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
E2E_BINARY_DIR=${WEDDING_BINARY_DIR:-$E2E_SOURCE_DIR/build}
E2E_SESSION=main

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${E2E_SOCKET:-}" ] && e2e_tmux has-session -t "$E2E_SESSION" 2>/dev/null; then
    echo "---- screen ----" >&2
    e2e_capture >&2
    echo "----------------" >&2
  fi
  exit 1
}

e2e_pick_term() {
  local t
  for t in tmux-256color screen-256color screen; do
    if infocmp "$t" >/dev/null 2>&1; then echo "$t"; return; fi
  done
  echo screen
}

# e2e_init NAME: private socket and temporary directory; cleanup at exit.
e2e_init() {
  command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
  E2E_SOCKET="wedding-$1-$$-$RANDOM"
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/e2e-$1.XXXXXX")
  E2E_TERM=${E2E_TERM:-$(e2e_pick_term)}
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  if [ -n "${E2E_SOCKET:-}" ]; then
    tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
  fi
  if [ -n "${E2E_TMP:-}" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_TMP"; fi
}

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

# e2e_start DIR PROGRAM [ARGS...]: start the program in DIR in a new
# 80x25 session.  Extra environment: set E2E_ENV="NAME=value ..." before.
e2e_start() {
  local dir=$1
  shift
  rm -f "$E2E_TMP/pid" "$E2E_TMP/exit_code" "$E2E_TMP/stty.before" "$E2E_TMP/stty.after"
  local wrapper="$E2E_TMP/run.sh"
  {
    echo '#!/bin/sh'
    printf 'cd %q || exit 1\n' "$dir"
    printf 'T=%q\n' "$E2E_TMP"
    echo 'stty -g > "$T/stty.before"'
    # The inner shell records its pid and then becomes the program.
    echo 'sh -c '\''echo $$ > "$0.tmp" && mv "$0.tmp" "$0" && exec "$@"'\'' "$T/pid" "$@"'
    echo 'echo $? > "$T/exit_code.tmp"; stty -g > "$T/stty.after"; mv "$T/exit_code.tmp" "$T/exit_code"'
    echo 'exec sleep 3600'
  } > "$wrapper"
  chmod +x "$wrapper"
  local cmd
  # tmux passes keys at once (escape-time 0): the program's Esc delay is
  # that of a local terminal unless E2E_ENV sets ESCDELAY.
  printf -v cmd '%q ' env TERM="$E2E_TERM" LANG=C.UTF-8 LC_ALL=C.UTF-8 ESCDELAY=50 ${E2E_ENV:-} "$wrapper" "$@"
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 "$cmd" ||
    e2e_fail "tmux could not start"
  e2e_tmux set-option -g status off >/dev/null
  e2e_tmux set-option -g escape-time 0 >/dev/null
  e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25 >/dev/null 2>&1
  local i
  for i in $(seq 1 100); do
    [ -s "$E2E_TMP/pid" ] && return 0
    sleep 0.05
  done
  e2e_fail "program did not start"
}

# Pid of the program (not of the wrapper).
# e2e_data [NAME]: a data folder made from the shipped files inside the
# test's own directory (NAME defaults to "data"); prints its path.
e2e_data() {
  local d="$E2E_TMP/${1:-data}"
  mkdir -p "$d" && cp -r "$E2E_SOURCE_DIR/share/wedding/." "$d/" && echo "$d"
}

# e2e_field TEXT: type TEXT literally into the field and leave it with Enter.
e2e_field() { e2e_keys -l "$1"; e2e_keys Enter; }

e2e_pid() { cat "$E2E_TMP/pid" 2>/dev/null; }

# e2e_keys KEY...: tmux send-keys (key names such as F2 Up C-w Enter
# Escape, or -l TEXT for literal text).
e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# e2e_hex BYTE...: raw bytes given in hex, sent as they are.
e2e_hex() { e2e_tmux send-keys -t "$E2E_SESSION" -H "$@"; }

# e2e_mouse BUTTON ROW COL PRESS(M)|RELEASE(m): one SGR mouse report;
# ROW and COL count from 0 as the program does.
e2e_mouse() {
  local report hex=()
  report=$(printf '\033[<%d;%d;%d%s' "$1" $(($3 + 1)) $(($2 + 1)) "$4")
  local i
  for ((i = 0; i < ${#report}; i++)); do hex+=("$(printf '%02x' "'${report:i:1}")"); done
  e2e_hex "${hex[@]}"
}

# e2e_click ROW COL: left press and release.
e2e_click() {
  e2e_mouse 0 "$1" "$2" M
  e2e_mouse 0 "$1" "$2" m
}

e2e_capture() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }
e2e_capture_esc() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }
# One row (0-based) of the pane text.
e2e_row() { e2e_capture | sed -n "$(($1 + 1))p"; }

# e2e_format FORMAT: a tmux format of the pane, e.g. '#{alternate_on}'.
e2e_format() { e2e_tmux display-message -p -t "$E2E_SESSION" "$1"; }

# e2e_wait_for TEXT [SECONDS]: wait until TEXT appears on the screen.
e2e_wait_for() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    e2e_capture | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  return 1
}

# e2e_wait_gone TEXT [SECONDS]: wait until TEXT is no longer on the screen.
e2e_wait_gone() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    e2e_capture | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  return 1
}

# e2e_wait_exit [SECONDS]: wait for the program to end; prints its exit
# code, or fails when it is still running after SECONDS.
e2e_wait_exit() {
  local limit=${1:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if [ -s "$E2E_TMP/exit_code" ]; then cat "$E2E_TMP/exit_code"; return 0; fi
    sleep 0.05
  done
  return 1
}

# True when the tty mode after the program is the one it found.
e2e_tty_restored() {
  [ -s "$E2E_TMP/stty.after" ] && cmp -s "$E2E_TMP/stty.before" "$E2E_TMP/stty.after"
}

e2e_signal() { kill -s "$1" "$(e2e_pid)"; }

# e2e_resize COLS ROWS
e2e_resize() { e2e_tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2"; }

# CPU seconds (user + system) the program has used so far.
e2e_cpu_seconds() {
  local pid stat ticks
  pid=$(e2e_pid)
  stat=$(cat "/proc/$pid/stat") || return 1
  stat=${stat##*) }  # the fields after the command name
  set -- $stat
  ticks=$(getconf CLK_TCK)
  awk -v u="${12}" -v s="${13}" -v t="$ticks" 'BEGIN { printf "%.3f\n", (u + s) / t }'
}

e2e_kill() { e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1; }

# Run directly (it is also a CTest case), the helpers test themselves on a
# plain shell command.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  e2e_init lib
  e2e_start "$E2E_TMP" sh -c 'stty -echo; read line; echo "got [$line] $(tput cols)x$(tput lines)"; exit 3'
  e2e_keys -l "hello"
  e2e_hex 21 0d  # "!" and CR
  e2e_wait_for "got [hello!] 80x25" 5 || e2e_fail "keys or size wrong"
  code=$(e2e_wait_exit 5) || e2e_fail "exit not seen"
  [ "$code" = 3 ] || e2e_fail "exit code $code, want 3"
  e2e_tty_restored && e2e_fail "tty change inside the program not noticed"
  echo PASS
fi
