# A private print spooler for the end-to-end tests: a CUPS scheduler of
# the test's own, in a directory the test names, listening only on a
# unix-domain socket there, with queues whose backend captures every job
# into a file.  Nothing system-wide is read or touched.  Source it after
# e2e_lib.sh (or on its own):
#
#   . "$(dirname "$0")/spooler_lib.sh"
#   spool_start "$E2E_TMP/spool" office || e2e_fail "no spooler: $SPOOL_ERROR"
#   E2E_ENV="CUPS_SERVER=$SPOOL_SOCKET WEDDING_LPT1=queue:office"
#   ... print from the program ...
#   spool_wait_idle office 1 30 || e2e_fail "no job: $(spool_log)"
#   spool_job_count office        # jobs the backend received
#   cat "$(spool_capture office)" # their bytes, one after the other
#
# With SPOOL_PPD naming a PPD file (the generic PDF printer's, from
# cups-filters), every queue gets it: a text job then goes through the
# spooler's real text filter and arrives as PDF.
#
# spool_start makes the directory itself (it must not exist yet) and, at
# exit, stops the scheduler by its pid and removes that directory only
# (kept when E2E_KEEP is set).  The scheduler also gets SIGTERM when the
# test's shell dies, however it dies.  Every wait is bounded.

SPOOL_CUPSD=${SPOOL_CUPSD:-/usr/sbin/cupsd}
SPOOL_DIR=
SPOOL_SOCKET=
SPOOL_PID=
SPOOL_ERROR=

# spool_start DIR QUEUE...: lay out DIR, start the scheduler, wait (at most
# SPOOL_START_SECONDS, 20 by default) until it answers and every queue is
# idle and accepting.  Fails with SPOOL_ERROR saying why.
spool_start() {
  local dir=$1 q
  shift
  SPOOL_ERROR=
  [ $# -gt 0 ] || { SPOOL_ERROR="no queue named"; return 1; }
  [ -x "$SPOOL_CUPSD" ] || { SPOOL_ERROR="$SPOOL_CUPSD not installed (package cups-daemon, make deps)"; return 1; }
  command -v lpstat >/dev/null || { SPOOL_ERROR="lpstat not installed (package cups-client, make deps)"; return 1; }
  [ -n "$SPOOL_PID" ] && { SPOOL_ERROR="a private spooler is already running"; return 1; }
  for q in "$@"; do
    case $q in '' | *[!A-Za-z0-9_-]*) SPOOL_ERROR="not a plain queue name: '$q'"; return 1 ;; esac
  done
  case $dir in /*) ;; *) SPOOL_ERROR="spooler directory must be absolute: $dir"; return 1 ;; esac
  # A unix socket path has room for 107 bytes.
  [ ${#dir} -le 96 ] || { SPOOL_ERROR="spooler directory path too long for a socket: $dir"; return 1; }
  mkdir -m 700 "$dir" || { SPOOL_ERROR="cannot create $dir"; return 1; }
  if [ -n "${SPOOL_PPD:-}" ]; then
    [ -r "$SPOOL_PPD" ] || { SPOOL_ERROR="no PPD $SPOOL_PPD (package cups-filters, make deps)"; return 1; }
    # The filters run as the scheduler's user (lp): it must reach the
    # spooled files and the filter links, so the directories on the way
    # may be passed through (not listed).
    local up=$dir
    while [ "$up" != / ] && [ "$up" != "${TMPDIR:-/tmp}" ]; do
      chmod a+x "$up" || { SPOOL_ERROR="cannot open $up to the spooler's filters"; return 1; }
      up=$(dirname "$up")
    done
  fi
  SPOOL_DIR=$dir
  SPOOL_SOCKET=$dir/cups.sock
  spool__chain_traps
  spool__layout "$@" || { SPOOL_ERROR="cannot lay out the scheduler's files in $dir"; return 1; }

  # setpriv: the scheduler ends with this shell even when it is killed.
  local launch=()
  setpriv --help 2>/dev/null | grep -q -- --pdeathsig && launch=(setpriv --pdeathsig TERM --)
  "${launch[@]}" "$SPOOL_CUPSD" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    </dev/null >"$dir/log/cupsd.out" 2>&1 &
  SPOOL_PID=$!

  local limit=${SPOOL_START_SECONDS:-20} i ready
  for ((i = 0; i < limit * 10; i++)); do
    if ! kill -0 "$SPOOL_PID" 2>/dev/null; then
      wait "$SPOOL_PID" 2>/dev/null
      SPOOL_PID=
      SPOOL_ERROR="cupsd ended at once: $(cat "$dir/log/cupsd.out" 2>/dev/null) $(spool_log)"
      return 1
    fi
    ready=1
    for q in "$@"; do
      spool__lpstat -p "$q" 2>/dev/null | grep -q "^printer $q is idle" || { ready=; break; }
    done
    if [ -n "$ready" ]; then
      for q in "$@"; do
        spool__lpstat -a "$q" 2>/dev/null | grep -q "^$q accepting" || { ready=; break; }
      done
    fi
    [ -n "$ready" ] && return 0
    sleep 0.1
  done
  SPOOL_ERROR="cupsd did not answer within ${limit}s: $(spool_log)"
  spool_stop
  return 1
}

# spool_stop: end the scheduler (SIGTERM, SIGKILL after 10 s) and remove
# the directory spool_start made.  Safe to call twice.
spool_stop() {
  local i
  if [ -n "$SPOOL_PID" ]; then
    kill -TERM "$SPOOL_PID" 2>/dev/null
    for ((i = 0; i < 100; i++)); do
      kill -0 "$SPOOL_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$SPOOL_PID" 2>/dev/null && kill -KILL "$SPOOL_PID" 2>/dev/null
    wait "$SPOOL_PID" 2>/dev/null
    SPOOL_LAST_PID=$SPOOL_PID
    SPOOL_PID=
  fi
  if [ -n "$SPOOL_DIR" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf -- "$SPOOL_DIR"; fi
  SPOOL_DIR=
}

# spool_capture QUEUE: the file holding every job QUEUE received.
spool_capture() { echo "$SPOOL_DIR/$1.out"; }

# spool_job_id QUEUE, spool_job_title QUEUE, spool_job_options QUEUE: the
# id, the title and the options (the spooler's "name=value ..." words) of
# the last job the backend of QUEUE received.
spool_job_id() { spool__meta "$1" 1; }
spool_job_title() { spool__meta "$1" 2; }
spool_job_options() { spool__meta "$1" 3; }
spool__meta() { [ -f "$SPOOL_DIR/$1.out.meta" ] && tail -n 1 "$SPOOL_DIR/$1.out.meta" | cut -f "$2"; }

# spool_job_has_option QUEUE NAME=VALUE: the last job carried that option.
spool_job_has_option() { tr ' ' '\n' <<<"$(spool_job_options "$1")" | grep -qxF -- "$2"; }

# spool_job_count QUEUE: how many jobs the backend of QUEUE was run for.
spool_job_count() {
  local f="$SPOOL_DIR/$1.out.jobs"
  if [ -f "$f" ]; then wc -l <"$f" | tr -d ' '; else echo 0; fi
}

# spool_completed_count QUEUE: the jobs the scheduler lists as completed.
spool_completed_count() { spool__lpstat -W completed -o "$1" 2>/dev/null | grep -c "^$1-"; }

# spool_wait_idle QUEUE JOBS [SECONDS]: wait until the backend has received
# at least JOBS jobs and the scheduler holds none not yet done on QUEUE.
spool_wait_idle() {
  local q=$1 jobs=$2 limit=${3:-30} i
  for ((i = 0; i < limit * 10; i++)); do
    if [ "$(spool_job_count "$q")" -ge "$jobs" ] && [ -z "$(spool__lpstat -o "$q" 2>/dev/null)" ]; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# spool_expect_one_job QUEUE WHAT: after a run was sent to the printer
# from the destination menu, wait for the closing line that names QUEUE
# and the job's number, answer it, wait for the program to come back to the
# main menu and for QUEUE to have received exactly one job, which the
# scheduler lists as completed and whose id is the number the screen
# named; WHAT names the run in failure messages.
spool_expect_one_job() {
  local q=$1 what=$2 jobs done_jobs
  e2e_wait_gone "REPORT DESTINATION" 10 || e2e_fail "$what: the printer run did not start"
  e2e_wait_for "SENT TO THE PRINT QUEUE $q AS JOB " 15 || e2e_fail "$what: the closing line did not name the queue"
  local shown
  shown=$(e2e_capture | sed -n "s/^SENT TO THE PRINT QUEUE $q AS JOB \([0-9]*\) *$/\1/p" | head -n 1)
  e2e_keys x
  e2e_wait_for "ADD DATA" 15 || e2e_fail "$what: not back on the main screen"
  spool_wait_idle "$q" 1 30 || e2e_fail "$what: no job reached the spooler's queue: $(spool_log)"
  jobs=$(spool_job_count "$q")
  [ "$jobs" = 1 ] || e2e_fail "$what made $jobs print jobs, want 1"
  done_jobs=$(spool_completed_count "$q")
  [ "$done_jobs" = 1 ] || e2e_fail "the spooler lists $done_jobs completed jobs for $what, want 1"
  [ -n "$shown" ] && [ "$shown" = "$(spool_job_id "$q")" ] ||
    e2e_fail "$what: the screen named job '$shown', the spooler's job is $(spool_job_id "$q")"
}

# spool_log: the scheduler's error log, for failure messages.
spool_log() { [ -n "$SPOOL_DIR" ] && cat "$SPOOL_DIR/log/error_log" 2>/dev/null; }

# --- internals -------------------------------------------------------------

# lpstat against the private scheduler only, never waiting long.
spool__lpstat() { CUPS_SERVER=$SPOOL_SOCKET timeout 5 lpstat "$@"; }

# Stop the scheduler before whatever the script already does at exit (the
# e2e cleanup removes the temporary directory the spooler may sit in); a
# TERM, INT or HUP of the script becomes an exit, so the trap runs then too.
spool__chain_traps() {
  local prev sig
  prev=$(trap -p EXIT)
  if [ -n "$prev" ]; then
    eval "set -- $prev"
    prev=$3
  fi
  trap "spool_stop${prev:+; $prev}" EXIT
  for sig in TERM:143 INT:130 HUP:129; do
    [ -z "$(trap -p "${sig%:*}")" ] && trap "exit ${sig#*:}" "${sig%:*}"
  done
}

# The configuration: everything inside SPOOL_DIR; the system's filters and
# helpers by symbolic link, with a backend folder of our own.  With no
# arguments the backend names its device class; with a job's arguments it
# appends the job (its file, argument 6, or standard input) to the path of
# its device URI and then notes the job's id, title and options (arguments
# 1, 3 and 5, tab-separated, in QUEUE.out.meta) and the id alone.  Mode 0700 makes the scheduler
# run it as its owner, so it can write here also when that is root.
spool__layout() {
  local d=$SPOOL_DIR sub e q first=1
  (
    umask 077
    for sub in conf conf/ppd spool cache state tmp log bin bin/backend; do mkdir -p "$d/$sub" || exit 1; done
    [ -n "${SPOOL_PPD:-}" ] && { chmod a+x "$d/bin" "$d/conf" "$d/conf/ppd" && chmod 1777 "$d/tmp" || exit 1; }
    if [ -n "${SPOOL_PPD:-}" ]; then
      for q in "$@"; do cp -- "$SPOOL_PPD" "$d/conf/ppd/$q.ppd" && chmod a+r "$d/conf/ppd/$q.ppd" || exit 1; done
    fi
    for e in /usr/lib/cups/*; do
      [ "${e##*/}" = backend ] || ln -s "$e" "$d/bin/${e##*/}" || exit 1
    done
    cat >"$d/bin/backend/capture" <<'EOF' || exit 1
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Job capture"'; exit 0; fi
out=${DEVICE_URI#capture:}
if [ -n "$6" ]; then cat "$6" >> "$out" || exit 1; else cat >> "$out" || exit 1; fi
printf '%s\t%s\t%s\n' "$1" "$3" "$5" >> "$out.meta"
echo "$1" >> "$out.jobs"
EOF
    chmod 700 "$d/bin/backend/capture" || exit 1
    cat >"$d/conf/cupsd.conf" <<EOF || exit 1
Listen $d/cups.sock
WebInterface No
Browsing No
LogLevel info
<Location />
Order allow,deny
Allow all
</Location>
<Location /admin>
Order allow,deny
Allow all
</Location>
EOF
    cat >"$d/conf/cups-files.conf" <<EOF || exit 1
ServerRoot $d/conf
RequestRoot $d/spool
CacheDir $d/cache
StateDir $d/state
TempDir $d/tmp
ServerBin $d/bin
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
Printcap $d/printcap
EOF
    for q in "$@"; do
      if [ -n "$first" ]; then echo "<DefaultPrinter $q>"; else echo "<Printer $q>"; fi
      echo "DeviceURI capture:$d/$q.out"
      echo "State Idle"
      echo "Accepting Yes"
      if [ -n "$first" ]; then echo "</DefaultPrinter>"; else echo "</Printer>"; fi
      first=
    done >"$d/conf/printers.conf" || exit 1
  )
}
