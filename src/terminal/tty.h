// The terminal device and its modes: /dev/tty, raw mode, and the bytes that
// enter and leave the program's screen. The signal handlers use the parts
// marked async-signal-safe, so everything they touch is fixed before they
// are installed.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

// Opens /dev/tty and keeps its modes as found. False, with errorText set,
// when there is no terminal.
bool OpenTty(std::string& errorText);
void CloseTty();
int TtyFd();

// The modes the program runs in, made from the ones found: no echo, no line
// editing, no flow control, 8-bit characters. ISIG stays on so that Ctrl+Z
// and Ctrl+Backslash keep their signals, but Ctrl+C is no signal: it arrives
// as a byte, which the program reads as Esc.
termios RawModesFrom(const termios& original);

// Sets the bytes that EnterScreen writes and those that LeaveScreen writes;
// too long a text is cut to fit the fixed buffers the handlers use.
void SetScreenBytes(const std::string& enter, const std::string& leave);

// Raw mode, then the enter bytes. False (errno set) when the modes cannot
// be set; then nothing has been written.
bool EnterScreen();

// True while raw mode and the program's screen are on.
bool ScreenActive();

// Async-signal-safe. Leaves the program's screen and puts the modes back as
// found. A signal may have cut a sequence in half, so then a CAN goes first
// to end it, and the modes are set at once rather than after the output.
void LeaveScreen(bool fromSignal);

// Async-signal-safe. Raw mode and the enter bytes again (after a suspend).
void ReenterScreen();

// Async-signal-safe. Raw mode again without a word to the screen (after a
// stop from outside, when the shell may have changed the modes).
void RestoreRawModes();

// Async-signal-safe. Throws away what was typed and not yet read, so that
// it does not land in the shell.
void DiscardTypedInput();

// The window size, or the fallback when the terminal does not tell.
void TtySize(int& rows, int& cols, int fallbackRows, int fallbackCols);

// Async-signal-safe: writes all of the bytes, giving up on an error.
void WriteAll(int fd, const char* p, size_t n);
