/*
 * Snapshots a few environment variables into a struct, from which alone the F10 verdict is then
 * worked out.
 */
#include "terminal/emulator_env.h"

#include <cstdlib>

namespace {

bool Set(const char* name) {
    const char* v = std::getenv(name);
    // A variable that exists but is empty counts as unset.
    return v != nullptr && *v != '\0';
}

}  // namespace

bool EmulatorMayTakeF10(const EmulatorEnv& env) {
    if (!env.vteVersion) return false;
    // The name outranks the flags below: COLORTERM=lxterminal gives true even with TILIX_ID set.
    if (env.colorTerm == "xfce4-terminal" || env.colorTerm == "lxterminal") return true;
    return !env.gnomeTerminal && !env.tilix && !env.terminator;
}

EmulatorEnv ReadEmulatorEnv() {
    EmulatorEnv env;
    env.vteVersion = Set("VTE_VERSION");
    if (const char* v = std::getenv("COLORTERM")) env.colorTerm = v;
    env.gnomeTerminal = Set("GNOME_TERMINAL_SCREEN") || Set("GNOME_TERMINAL_SERVICE");
    env.tilix = Set("TILIX_ID");
    env.terminator = Set("TERMINATOR_UUID");
    return env;
}
