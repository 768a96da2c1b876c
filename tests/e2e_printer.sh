#!/usr/bin/env bash
# The real program in tmux at 80x25: PRINTER SETUP, "1.PRINTER PORT",
# choose COM2 and leave; the bottom line shows COM2 and PSETUP.MEM holds
# port code 5 for the next run; Esc in the screen rewrites PSETUP.MEM with
# the unchanged values.
set -uo pipefail
export LC_ALL=C.UTF-8
. "$(dirname "$0")/e2e_lib.sh"
e2e_init printer
BIN="$E2E_BINARY_DIR/wedding"

data=$(e2e_data)

# mem_number FILE NAME: the number a .MEM file holds for a variable.
mem_number() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
b = open(sys.argv[1], 'rb').read()
i = 0
while i + 32 <= len(b):
    name = b[i:i + 11].split(b'\0')[0].decode()
    kind = chr(b[i + 11] & 0x7F)
    size = {'N': 8, 'D': 8, 'L': 1}.get(kind, b[i + 16] + 256 * b[i + 17])
    if name == sys.argv[2] and kind == 'N':
        print('%g' % struct.unpack('<d', b[i + 32:i + 40])[0])
        sys.exit(0)
    i += 32 + size
sys.exit(1)
EOF
}

cell() { local line; line=$(e2e_row "$1"); echo "${line:$2:$3}"; }
expect_cell() {
  local got; got=$(cell "$1" "$2" "${#3}")
  [ "$got" = "$3" ] || e2e_fail "row $1 col $2: expected '$3', got '$got'"
}

open_port_screen() {
  e2e_keys p
  e2e_wait_for "1.PRINTER PORT" 5 || e2e_fail "PRINTER SETUP pull-down did not open"
  e2e_keys 1
  e2e_wait_for "PRINTER PORT SELECTIONS" 5 || e2e_fail "port screen did not appear"
}

E2E_ENV="WEDDING_COM2=none"
e2e_start "$data" "$BIN"
e2e_wait_for "SELECTED PRINTER PORT: LPT1" 15 || e2e_fail "main screen did not appear"

open_port_screen
expect_cell 4 29 "PRINTER PORT SELECTIONS"
expect_cell 8 31 "1.- LPT1 I/O PORT"
expect_cell 12 31 "5.- COM2 I/O PORT"
expect_cell 18 5 "USE THE ↑↓ KEYS THEN PRESS ENTER, OR PRESS THE # OF THE MENU SELECTION"
expect_cell 22 19 "SELECTS LPT1 PARRALLEL PORT FOR PRINTING"
e2e_keys 5
e2e_wait_for "SELECTED PRINTER PORT: COM2" 5 || e2e_fail "bottom line does not show COM2"
e2e_wait_for "ADD DATA" 5 || e2e_fail "main menu did not come back"
code=$(mem_number "$data/PSETUP.MEM" PRINTER_PO) || e2e_fail "PSETUP.MEM has no PRINTER_PO"
[ "$code" = 5 ] || e2e_fail "PSETUP.MEM holds port code $code, want 5"

# Esc in the screen: the port stays and PSETUP.MEM is written again.
rm -f "$data/PSETUP.MEM"
open_port_screen
expect_cell 24 49 "COM2"
e2e_keys Up Escape
e2e_wait_gone "PRINTER PORT SELECTIONS" 5 || e2e_fail "Esc did not leave the port screen"
e2e_wait_for "SELECTED PRINTER PORT: COM2" 5 || e2e_fail "port changed after Esc"
[ -f "$data/PSETUP.MEM" ] || e2e_fail "Esc did not rewrite PSETUP.MEM"
code=$(mem_number "$data/PSETUP.MEM" PRINTER_PO) || e2e_fail "PSETUP.MEM has no PRINTER_PO after Esc"
[ "$code" = 5 ] || e2e_fail "PSETUP.MEM holds port code $code after Esc, want 5"
ty=$(mem_number "$data/PSETUP.MEM" PRINTER_TY) || e2e_fail "PSETUP.MEM has no PRINTER_TY after Esc"
[ "$ty" = 2 ] || e2e_fail "PSETUP.MEM holds printer type $ty after Esc, want 2"

e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end"
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_kill

# The next run starts on COM2.
e2e_start "$data" "$BIN"
e2e_wait_for "SELECTED PRINTER PORT: COM2" 15 || e2e_fail "next run does not show COM2"
e2e_keys Escape
code=$(e2e_wait_exit 15) || e2e_fail "program did not end (2)"
e2e_kill
echo PASS
