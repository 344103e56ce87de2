// Decisions:
// - Colours: NO_COLOR (non-empty) gives none; COLORTERM truecolor/24bit gives
//   true colour (not on the Linux console or a terminfo entry without
//   colours); 256 colours or more give the 256-colour palette, whose entries
//   16..255 are the same everywhere, so the VGA colours (brown included) look
//   as they should whatever theme the terminal has; 16 or more, or a name
//   starting with xterm, rxvt or tmux, give the 16 ANSI colours; 8 (linux,
//   screen, ...) give 8; an unknown terminal type is taken as 8 colours;
//   fewer colours give monochrome.
// - Cursor shapes (DECSCUSR): asked for at start when terminfo has Ss, or
//   TERM starts with xterm, tmux, rxvt, alacritty, kitty or foot, or
//   VTE_VERSION, KONSOLE_VERSION or TMUX is set (tmux passes the shape on to
//   the terminal it runs in, whatever TERM it gives its panes). GNU screen
//   drops them, so TERM=screen* outside tmux is not asked. TERM=linux uses
//   the console's own cursor sequences.
// - The shape is changed only where the terminal reported the style it
//   shows (xterm does; rxvt-unicode, st, konsole and qterminal do not), and
//   the way out gives back exactly that style. Where it did not say, neither
//   terminfo's Se nor CSI 0 SP q is the user's own choice on every terminal
//   (both are a block on several), so the cursor keeps the terminal's shape
//   throughout and the way out sends none.
// - Runs of blanks: erased with ECH where terminfo has ech in its usual
//   form; in coloured renderings only where it has bce as well, since
//   without it erased cells take the default background.
// - Keys: smkx at entry and rmkx on the way out, since terminfo's key
//   strings are those of keypad-transmit mode; the normal-mode forms are
//   decoded as well, for a terminal that ignores smkx or is left in normal
//   mode by another program.
// - Modes: xterm's metaSendsEscape, so that Alt+1 arrives as Esc 1 and not as
//   an 8-bit character typed into a field, and bracketed paste, so that a
//   paste can be told from typing; both are switched off again on the way
//   out (xterm cannot be asked what they were). Mouse tracking left on by an
//   earlier program is switched off at entry.
// - Mouse: button tracking with SGR reports from entry to every way out
//   (and not while suspended), where the terminal can report: terminfo has
//   kmous or the terminal is one of xterm's kin as for cursor shapes; never
//   on the Linux console, never with DAXOR_MOUSE=0. Terminals that do not
//   know a mode ignore it.
#include "terminal/capabilities.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/key_codes.h"
#include "terminal/queries.h"

// Last: its capability macros (lines, columns, bell, ...) must not meet the
// headers above.
#include <term.h>

namespace {

constexpr const char* kModesOn = "\x1b[?1036h\x1b[?2004h";
constexpr const char* kMouseOff = "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1015l";
// Presses, releases and the wheel (no motion), reported in the SGR form,
// which has no limit on the cell and tells which button went up; a
// terminal that does not know the SGR form reports in the X10 form.
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseOnOff = "\x1b[?1006l\x1b[?1000l";
constexpr const char* kModesOff = "\x1b[?2004l\x1b[?1036l";

struct NamedKey {
    const char* cap;
    uint16_t code;
};
constexpr NamedKey kTerminfoKeys[] = {
    {"kcuu1", key::Up},      {"kcud1", key::Down}, {"kcub1", key::Left}, {"kcuf1", key::Right},
    {"khome", key::Home},    {"kend", key::End},   {"kich1", key::Ins},  {"kdch1", key::Del},
    {"kpp", key::PgUp},      {"knp", key::PgDn},   {"kf1", key::F1},     {"kf2", key::F2},
    {"kf3", key::F3},        {"kf4", key::F4},     {"kf5", key::F5},     {"kf6", key::F6},
    {"kf7", key::F7},        {"kf8", key::F8},     {"kf9", key::F9},     {"kf10", key::F10},
    {"kbs", key::Backspace}, {"kcbt", key::BackTab},
};

constexpr const char* kOtherStrings[] = {"cup", "Ss", "Se", "smcup", "rmcup", "smkx", "rmkx", "kmous", "ech"};

// The one form of ech the writer sends; an entry with another (none of the
// emulators has one) gets spaces instead.
constexpr const char* kEchForm = "\x1b[%p1%dX";

// Padding ($<5>, $<2*/>) is for real terminals' delays, which no terminal
// emulator needs.
std::string WithoutPadding(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            size_t end = s.find('>', i);
            if (end != std::string::npos) {
                i = end + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

std::string Cap(const TerminfoSnapshot& ti, const char* name) {
    if (!ti.found) return "";
    auto it = ti.strings.find(name);
    return it == ti.strings.end() ? "" : WithoutPadding(it->second);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The emulators that know xterm's private modes whatever terminfo says of
// them (tmux passes its panes' modes on to the terminal it runs in).
bool XtermKin(const TermEnv& env) {
    const std::string& term = env.term;
    return StartsWith(term, "xterm") || StartsWith(term, "tmux") || StartsWith(term, "rxvt") ||
           StartsWith(term, "alacritty") || StartsWith(term, "kitty") || StartsWith(term, "foot") ||
           env.vteVersion || env.konsoleVersion || env.insideTmux;
}

// The Linux console's mouse belongs to gpm, for its own copy and paste.
bool ReportsMouse(const TermEnv& env, const TerminfoSnapshot& ti, bool linuxConsole) {
    return env.mouse && !linuxConsole && (!Cap(ti, "kmous").empty() || XtermKin(env));
}

ColorDepth DepthFor(const TermEnv& env, const TerminfoSnapshot& ti, bool linuxConsole) {
    const bool trueColour = env.colorTerm == "truecolor" || env.colorTerm == "24bit";
    const bool nameAnsi16 = StartsWith(env.term, "xterm") || StartsWith(env.term, "rxvt") || StartsWith(env.term, "tmux");
    const int colours = ti.found ? ti.colours : -1;
    if (env.noColor) return ColorDepth::None;
    if (trueColour && !linuxConsole && (!ti.found || colours >= 8)) return ColorDepth::TrueColor;
    if (colours >= 256) return ColorDepth::Color256;
    if (colours >= 16 || nameAnsi16) return ColorDepth::Ansi16;
    if (colours >= 8 || !ti.found) return ColorDepth::Ansi8;
    return ColorDepth::None;
}

int EscDelayFor(const std::string& text) {
    if (text.empty()) return kDefaultEscDelayMs;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || v < 0 || v > 10000) return kDefaultEscDelayMs;
    return static_cast<int>(v);
}

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

TerminalSetup DetectTerminal(const TermEnv& env, const TerminfoSnapshot& ti, int answeredStyle) {
    TerminalSetup s;
    s.canPlaceCursor = !ti.found || !Cap(ti, "cup").empty();

    s.caps.linuxConsole = env.term == "linux";
    s.caps.depth = DepthFor(env, ti, s.caps.linuxConsole);
    const bool mayTakeShapes = !s.caps.linuxConsole && (!Cap(ti, "Ss").empty() || XtermKin(env));
    if (mayTakeShapes) s.startQuery = kCursorStyleQuery;
    // Only a style the terminal reported can be given back; a shape set
    // without that would outlast the program (Se and CSI 0 SP q give a block
    // where the user had a bar), so then the shape is not touched at all.
    s.caps.cursorShapes = mayTakeShapes && answeredStyle >= 0;
    if (s.caps.cursorShapes) s.caps.cursorShapeReset = "\x1b[" + std::to_string(answeredStyle) + " q";
    s.caps.eraseChars = Cap(ti, "ech") == kEchForm;
    s.caps.backColourErase = ti.found && ti.backColourErase;

    for (const NamedKey& k : kTerminfoKeys) {
        std::string seq = Cap(ti, k.cap);
        if (seq.empty() || seq == "\x1b") continue;
        // Only escape sequences, and kbs as a single control byte: an entry
        // naming a character (kcub1=^H on old terminals) would take the key
        // the character stands for away.
        const bool backspace = std::strcmp(k.cap, "kbs") == 0 && (seq == "\x08" || seq == "\x7f");
        if (seq[0] != '\x1b' && !backspace) continue;
        s.keys.emplace_back(seq, k.code);
    }

    s.escDelayMs = EscDelayFor(env.escDelay);

    if (ti.found && ti.rowCount > 0) s.fallbackRows = ti.rowCount;
    if (ti.found && ti.colCount > 0) s.fallbackCols = ti.colCount;

    std::string enter = Cap(ti, "smcup");
    std::string leave = Cap(ti, "rmcup");
    if (enter.empty()) {
        // No alternate screen known (the Linux console has none): ask for
        // xterm's anyway, and clear on the way out so that nothing is left.
        enter = "\x1b[?1049h";
        leave = "\x1b[H\x1b[2J\x1b[?1049l";
    }
    // The key strings terminfo gives are those of keypad-transmit mode; a
    // terminal left in normal mode sends other forms for some keys (st's
    // Insert and Delete), which the decoder knows as well.
    s.mouse = ReportsMouse(env, ti, s.caps.linuxConsole);
    s.enterBytes = enter + Cap(ti, "smkx") + kModesOn + kMouseOff + (s.mouse ? kMouseOn : "");
    s.leaveBytes = ResetSequence(s.caps) + (s.mouse ? kMouseOnOff : "") + kModesOff + Cap(ti, "rmkx") + leave;
    return s;
}

TermEnv ReadTermEnv() {
    TermEnv env;
    env.term = EnvText("TERM");
    env.colorTerm = EnvText("COLORTERM");
    env.noColor = EnvSet("NO_COLOR");
    env.escDelay = EnvText("DAXOR_ESC_DELAY");
    env.vteVersion = EnvSet("VTE_VERSION");
    env.konsoleVersion = EnvSet("KONSOLE_VERSION");
    env.insideTmux = EnvSet("TMUX");
    env.mouse = EnvText("DAXOR_MOUSE") != "0";
    return env;
}

TerminfoSnapshot LoadTerminfo(const std::string& term, int fd) {
    TerminfoSnapshot ti;
    if (term.empty()) return ti;
    TERMINAL* before = cur_term;
    int error = 0;
    if (setupterm(term.c_str(), fd, &error) != 0) {
        set_curterm(before);
        return ti;
    }
    ti.found = true;
    auto take = [&ti](const char* name) {
        char* v = tigetstr(name);
        if (v != nullptr && v != reinterpret_cast<char*>(-1)) ti.strings[name] = v;
    };
    for (const NamedKey& k : kTerminfoKeys) take(k.cap);
    for (const char* name : kOtherStrings) take(name);
    ti.backColourErase = tigetflag("bce") > 0;
    ti.colours = tigetnum("colors");
    ti.rowCount = tigetnum("lines");
    ti.colCount = tigetnum("cols");
    // tigetnum gives -2 for a name it does not know; only -1 means "not given" here.
    if (ti.colours < -1) ti.colours = -1;
    if (ti.rowCount < -1) ti.rowCount = -1;
    if (ti.colCount < -1) ti.colCount = -1;
    TERMINAL* loaded = set_curterm(before);
    del_curterm(loaded);
    return ti;
}
