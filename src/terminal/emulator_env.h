// Which terminal emulator the program runs in, as far as its environment
// tells, for the one thing that depends on it: whether the emulator keeps
// F10 (and F1) for itself by default, so that the sysop should hear of
// Alt+0 (and Alt+1). A pure function of the environment, read apart.
#pragma once

#include <string>

struct EmulatorEnv {
    bool vteVersion = false;     // VTE_VERSION: a VTE-based emulator
    std::string colorTerm;       // COLORTERM, which older xfce4-terminal and lxterminal set to their names
    bool gnomeTerminal = false;  // GNOME_TERMINAL_SCREEN or GNOME_TERMINAL_SERVICE
    bool tilix = false;          // TILIX_ID
    bool terminator = false;     // TERMINATOR_UUID
};

// xfce4-terminal and lxterminal open their menu on F10 (xfce4-terminal its
// manual on F1 too) unless told otherwise in their preferences. Both are
// VTE emulators that set no variable of their own beyond what VTE sets
// (older versions name themselves in COLORTERM); the other VTE emulators
// with variables of their own are told apart by them.
bool EmulatorMayTakeF10(const EmulatorEnv& env);

// The environment of this process.
EmulatorEnv ReadEmulatorEnv();
