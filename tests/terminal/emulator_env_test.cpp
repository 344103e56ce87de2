#include "terminal/emulator_env.h"

#include <gtest/gtest.h>

namespace {

// xfce4-terminal and lxterminal set VTE_VERSION and nothing of their own
// (older ones their names in COLORTERM); GNOME Terminal, Tilix and
// Terminator are told apart by their own variables, other emulators by the
// missing VTE_VERSION.
TEST(EmulatorEnvTest, F10HintOnlyInTheEmulatorsThatKeepIt) {
    struct Row {
        const char* what;
        EmulatorEnv env;
        bool taken;
    };
    const Row rows[] = {
        {"xfce4-terminal", {true, "truecolor", false, false, false}, true},
        {"older xfce4-terminal", {true, "xfce4-terminal", false, false, false}, true},
        {"lxterminal", {true, "truecolor", false, false, false}, true},
        {"older lxterminal", {true, "lxterminal", false, false, false}, true},
        {"GNOME Terminal", {true, "truecolor", true, false, false}, false},
        {"Tilix", {true, "truecolor", false, true, false}, false},
        {"Terminator", {true, "truecolor", false, false, true}, false},
        {"xterm, konsole, urxvt, st", {false, "", false, false, false}, false},
        {"COLORTERM without VTE", {false, "xfce4-terminal", false, false, false}, false},
    };
    for (const Row& row : rows) EXPECT_EQ(EmulatorMayTakeF10(row.env), row.taken) << row.what;
}

}  // namespace
