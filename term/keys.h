// Key codes of the program.  They follow the classic PC xBase scheme: a plain
// character is its code page 437 byte (32..255), control keys and cursor keys
// share the low codes (Ctrl+E is Up, Ctrl+W is Ctrl+End, as on a PC keyboard
// handled by a DOS xBase runtime), function keys F2..F10 are negative.
#pragma once

namespace wp::key {

constexpr int None = 0;
constexpr int Home = 1;       // also Ctrl+A
constexpr int CtrlRight = 2;  // also Ctrl+B
constexpr int PgDn = 3;       // also Ctrl+C
constexpr int Right = 4;      // also Ctrl+D
constexpr int Up = 5;         // also Ctrl+E
constexpr int End = 6;        // also Ctrl+F
constexpr int Del = 7;        // also Ctrl+G
constexpr int Backspace = 8;
constexpr int Tab = 9;        // also Ctrl+I
constexpr int CtrlEnter = 10; // Ctrl+J
constexpr int Enter = 13;     // also Ctrl+M
constexpr int PgUp = 18;      // also Ctrl+R
constexpr int Left = 19;      // also Ctrl+S
constexpr int CtrlT = 20;     // delete word right
constexpr int CtrlU = 21;     // undo field
constexpr int Ins = 22;       // also Ctrl+V
constexpr int CtrlW = 23;     // same code as Ctrl+End
constexpr int CtrlEnd = 23;
constexpr int Down = 24;      // also Ctrl+X
constexpr int CtrlY = 25;     // delete to end of field / line
constexpr int CtrlLeft = 26;  // also Ctrl+Z
constexpr int Esc = 27;
constexpr int F1 = 28;
constexpr int CtrlHome = 29;
constexpr int CtrlPgDn = 30;
constexpr int CtrlPgUp = 31;
constexpr int CtrlBackspace = 127;
constexpr int ShiftTab = 271;
constexpr int F2 = -1;
constexpr int F3 = -2;
constexpr int F4 = -3;
constexpr int F5 = -4;
constexpr int F6 = -5;
constexpr int F7 = -6;
constexpr int F8 = -7;
constexpr int F9 = -8;
constexpr int F10 = -9;

// Ctrl+letter for 'A'..'Z' (1..26).
constexpr int ctrl(char letter) { return (letter & 0x1f); }

// F1..F10 by number.
constexpr int f(int n) { return n == 1 ? F1 : -(n - 1); }

// True for a key that types a character (code page 437 byte 32..255).
constexpr bool is_char(int k) { return k >= 32 && k <= 255 && k != CtrlBackspace; }

}  // namespace wp::key
