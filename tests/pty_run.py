#!/usr/bin/env python3
"""Run a program on a pseudo-terminal of 80x25 and record every byte it
writes, for the tests that look at the terminal output itself (tmux would
render it first).

  pty_run.py [options] -- PROGRAM [ARGS...]

  --cwd DIR        directory to start in
  --env NAME=VALUE environment (repeatable; TERM, LANG ... as given, the
                   rest of the environment is kept)
  --erase HEX      the tty's erase character (e.g. 08 for ^H)
  --out FILE       all output bytes; --marks FILE the output offset at
                   each "mark" step, one a line
  --timeout S      longest wait for the program's end after the steps
  steps (after the options, before --), in order:
    quiet:MS       read until the program has written nothing for MS ms
    send:HEX       write bytes to the program (hex, e.g. 1b5b41)
    sleep:MS       wait MS ms, reading what comes
    mark           note the output offset (the bytes of a screen are
                   those between two marks)
    term           send SIGTERM
    winch          send SIGWINCH (the program redraws its whole screen)
Prints "exit N" (N the status, 128+signal when killed by one) and exits
with N.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time


def main(argv):
    cwd = None
    env = dict(os.environ)
    erase = None
    out_path = marks_path = None
    timeout = 20.0
    steps = []
    i = 0
    while i < len(argv) and argv[i] != "--":
        a = argv[i]
        if a in ("--cwd", "--env", "--erase", "--out", "--marks", "--timeout"):
            v = argv[i + 1]
            i += 2
            if a == "--cwd":
                cwd = v
            elif a == "--env":
                k, _, val = v.partition("=")
                env[k] = val
            elif a == "--erase":
                erase = int(v, 16)
            elif a == "--out":
                out_path = v
            elif a == "--marks":
                marks_path = v
            else:
                timeout = float(v)
            continue
        steps.append(a)
        i += 1
    cmd = argv[i + 1:]
    if not cmd:
        print(__doc__, file=sys.stderr)
        return 2

    pid, fd = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            if erase is not None:
                mode = termios.tcgetattr(0)
                mode[6][termios.VERASE] = bytes([erase])
                termios.tcsetattr(0, termios.TCSANOW, mode)
            if cwd:
                os.chdir(cwd)
            os.execvpe(cmd[0], cmd, env)
        except Exception as e:  # noqa: BLE001
            os.write(2, f"pty_run: {e}\n".encode())
        os._exit(127)

    out = bytearray()
    marks = []

    def read_for(seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return False
            r, _, _ = select.select([fd], [], [], left)
            if r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    return True
                if not data:
                    return True
                out.extend(data)
                return False

    def read_until_quiet(ms):
        while True:
            r, _, _ = select.select([fd], [], [], ms / 1000.0)
            if not r:
                return
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            if not data:
                return
            out.extend(data)

    for s in steps:
        kind, _, arg = s.partition(":")
        if kind == "quiet":
            read_until_quiet(int(arg))
        elif kind == "send":
            os.write(fd, bytes.fromhex(arg))
        elif kind == "sleep":
            end = time.monotonic() + int(arg) / 1000.0
            while time.monotonic() < end:
                if read_for(end - time.monotonic()):
                    break
        elif kind == "mark":
            marks.append(len(out))
        elif kind == "term":
            os.kill(pid, signal.SIGTERM)
        elif kind == "winch":
            os.kill(pid, signal.SIGWINCH)
        else:
            print(f"pty_run: unknown step {s}", file=sys.stderr)
            return 2

    status = None
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            status = st
            break
        read_for(0.05)
    if status is None:
        os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
    read_until_quiet(50)
    os.close(fd)
    if out_path:
        with open(out_path, "wb") as f:
            f.write(out)
    if marks_path:
        with open(marks_path, "w") as f:
            f.write("".join(f"{m}\n" for m in marks))
    code = os.waitstatus_to_exitcode(status)
    code = 128 - code if code < 0 else code
    print(f"exit {code}")
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
