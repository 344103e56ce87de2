// The real terminal, as the back end sees it: the one place that knows
// about terminals, escape sequences, terminfo, termios and signals.
// platform/backend.cpp calls these only when the terminal back end runs.
#pragma once

#include <cstdint>
#include <deque>

#include "terminal/grid.h"

// Opens /dev/tty, reads the terminal's capabilities, enters raw mode and the
// alternate screen, installs the signal handling (a fatal signal runs
// cleanupOnFatalSignal, which must be async-signal-safe, before the terminal
// is restored). False (with a message on standard error) when there is no
// terminal to run on.
bool TerminalOpen(void (*cleanupOnFatalSignal)());

// Restores everything TerminalOpen changed. Idempotent.
void TerminalClose();

// Sends what differs between the grid and what the terminal shows, in one
// write, then puts the cursor at (row, col) 1-based with the given look.
void TerminalPresent(const uint8_t* grid, int cursorRow, int cursorCol, CursorLook look);

// Waits up to timeoutMs milliseconds (-1: until something arrives) for
// input and appends every complete key decoded to keys. Window-size changes
// and resumes after Ctrl+Z are handled inside (the screen is redrawn before
// any later key is taken). Keys that arrive while the terminal is too small
// to show the program's screen are thrown away with a bell.
void TerminalReadKeys(int timeoutMs, std::deque<uint16_t>& keys);

void TerminalBell();
