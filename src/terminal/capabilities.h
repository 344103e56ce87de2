// What the terminal is, and what follows from it: colour depth, cursor
// shapes, the key strings terminfo adds to the built-in forms, the Esc wait,
// and the bytes that enter and leave the program's screen. DetectTerminal is
// a pure function of the environment and a terminfo snapshot, so each of
// these decisions can be checked without a terminal.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "terminal/cell_writer.h"

// Milliseconds after the last byte before a pending Esc counts as the Esc key.
// A person's Esc waits this long; a key sequence split by a loaded SSH link
// (30-60 ms between its bytes) still arrives whole.
constexpr int kDefaultEscDelayMs = 100;

// The environment variables that bear on the terminal.
struct TermEnv {
    std::string term;          // TERM
    std::string colorTerm;     // COLORTERM
    bool noColor = false;      // NO_COLOR set and not empty
    std::string escDelay;      // DAXOR_ESC_DELAY, empty when unset
    bool vteVersion = false;   // VTE_VERSION set (GNOME Terminal and the like)
    bool konsoleVersion = false;
    bool insideTmux = false;   // TMUX set
    bool mouse = true;         // DAXOR_MOUSE is not "0"
};

// The entries of the terminfo database that DetectTerminal reads, as they
// stand in the database (padding included).
struct TerminfoSnapshot {
    bool found = false;                         // the database has the terminal type
    std::map<std::string, std::string> strings; // capability name -> value; absent ones left out
    int colours = -1, rowCount = -1, colCount = -1;  // -1: not given
    bool backColourErase = false;               // the bce flag
};

struct TerminalSetup {
    // False when terminfo knows the type and it cannot place the cursor (a
    // printing terminal, "dumb"): the program cannot run on it.
    bool canPlaceCursor = true;
    TermCaps caps;
    // Sequences from terminfo, each with the key code it stands for; the
    // decoder knows the common forms already and takes these on top.
    std::vector<std::pair<std::string, uint16_t>> keys;
    int escDelayMs = kDefaultEscDelayMs;
    // Mouse tracking is on while the program's screen is (in enterBytes
    // and off again in leaveBytes).
    bool mouse = false;
    // The size to assume when the terminal does not tell its own.
    int fallbackRows = 25, fallbackCols = 80;
    // Sent when the program's screen is entered (at start and after a
    // resume) and when it is left (every way out, and a suspend).
    std::string enterBytes;
    std::string leaveBytes;
    // Sent once at start, after the program's screen is entered; empty when
    // no answer would change what the way out sends.
    std::string startQuery;
};

// answeredStyle is the cursor style the terminal reported at start (the
// parameter of DECSCUSR), or -1 when it did not say.
TerminalSetup DetectTerminal(const TermEnv& env, const TerminfoSnapshot& ti, int answeredStyle = -1);

// The environment of this process.
TermEnv ReadTermEnv();

// Reads the database entry of the terminal type. fd is only asked for the
// window size, so any descriptor serves (or -1). Leaves no terminfo state
// behind.
TerminfoSnapshot LoadTerminfo(const std::string& term, int fd);
