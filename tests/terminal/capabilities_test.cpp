#include "terminal/capabilities.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "terminal/reader.h"
#include "support/guards.h"

namespace {

// The database entry as the program loads it, without a terminal.
TerminfoSnapshot Snapshot(const std::string& term) {
    int fd = open("/dev/null", O_RDWR);
    TerminfoSnapshot ti = LoadTerminfo(term, fd);
    if (fd >= 0) close(fd);
    return ti;
}

TermEnv EnvFor(const char* term) {
    TermEnv env;
    env.term = term;
    return env;
}

// Every key the reader built from the setup gives for the bytes, after the
// Esc wait.
std::vector<uint16_t> Keys(const TerminalSetup& setup, const std::string& bytes) {
    KeyReader r = ReaderFor(setup);
    const auto t0 = ReaderClock::time_point{} + std::chrono::hours(1);
    ReaderFeed(r, bytes.data(), bytes.size(), t0);
    std::deque<uint16_t> keys;
    ReaderTake(r, t0 + std::chrono::seconds(11), keys);
    return {keys.begin(), keys.end()};
}

const char* const kTerminals[] = {"xterm",  "xterm-256color", "tmux-256color", "screen",       "screen-256color",
                                  "linux", "vt100",          "rxvt-unicode",  "st-256color"};

struct Row {
    const char* term;
    const char* colorTerm;
    bool noColor;
    bool insideTmux;
    const char* escDelay;
    ColorDepth depth;
    bool cursorShapes;
    int escDelayMs;
};

TEST(TermCaps, DecisionsFollowTheEnvironmentAndTerminfo) {
    const Row rows[] = {
        {"xterm", "", false, false, "", ColorDepth::Ansi16, true, 100},  // colors#8, but every xterm has 16
        {"xterm-256color", "", false, false, "", ColorDepth::Color256, true, 100},
        {"xterm-256color", "truecolor", false, false, "", ColorDepth::TrueColor, true, 100},
        {"xterm-256color", "24bit", false, false, "", ColorDepth::TrueColor, true, 100},
        {"xterm-256color", "yes", false, false, "", ColorDepth::Color256, true, 100},
        {"xterm-256color", "truecolor", true, false, "", ColorDepth::None, true, 100},
        {"tmux-256color", "", false, true, "", ColorDepth::Color256, true, 100},
        {"screen", "", false, false, "", ColorDepth::Ansi8, false, 100},
        {"screen", "", false, true, "", ColorDepth::Ansi8, true, 100},  // tmux passes shapes on
        {"screen-256color", "", false, false, "", ColorDepth::Color256, false, 100},
        {"linux", "", false, false, "", ColorDepth::Ansi8, false, 100},
        {"linux", "truecolor", false, false, "", ColorDepth::Ansi8, false, 100},
        {"linux", "", true, false, "", ColorDepth::None, false, 100},
        {"vt100", "", false, false, "", ColorDepth::None, false, 100},
        {"vt100", "truecolor", false, false, "", ColorDepth::None, false, 100},
        {"rxvt-unicode", "", false, false, "", ColorDepth::Ansi16, true, 100},  // colors#88
        {"no-such-terminal", "", false, false, "", ColorDepth::Ansi8, false, 100},
        {"no-such-terminal", "truecolor", false, false, "", ColorDepth::TrueColor, false, 100},
        {"xterm", "", false, false, "30", ColorDepth::Ansi16, true, 30},
        {"xterm", "", false, false, "0", ColorDepth::Ansi16, true, 0},
        {"xterm", "", false, false, "10000", ColorDepth::Ansi16, true, 10000},
        {"xterm", "", false, false, "10001", ColorDepth::Ansi16, true, 100},
        {"xterm", "", false, false, "-5", ColorDepth::Ansi16, true, 100},
        {"xterm", "", false, false, "50ms", ColorDepth::Ansi16, true, 100},
    };
    for (const Row& row : rows) {
        TermEnv env = EnvFor(row.term);
        env.colorTerm = row.colorTerm;
        env.noColor = row.noColor;
        env.insideTmux = row.insideTmux;
        env.escDelay = row.escDelay;
        const TerminalSetup s = DetectTerminal(env, Snapshot(row.term));
        const std::string what = std::string(row.term) + " COLORTERM=" + row.colorTerm +
                                 (row.noColor ? " NO_COLOR" : "") + (row.insideTmux ? " TMUX" : "") +
                                 " DAXOR_ESC_DELAY=" + row.escDelay;
        EXPECT_TRUE(s.canPlaceCursor) << what;
        EXPECT_EQ(static_cast<int>(s.caps.depth), static_cast<int>(row.depth)) << what;
        // Shapes are asked about where they may work, and used once answered.
        EXPECT_EQ(!s.startQuery.empty(), row.cursorShapes) << what;
        EXPECT_FALSE(s.caps.cursorShapes) << what;
        EXPECT_EQ(DetectTerminal(env, Snapshot(row.term), 2).caps.cursorShapes, row.cursorShapes) << what;
        EXPECT_EQ(s.caps.linuxConsole, std::string(row.term) == "linux") << what;
        EXPECT_EQ(s.escDelayMs, row.escDelayMs) << what;
    }
}

// ECH only where the entry has ech in the form the writer sends; bce as
// the entry says, since without it an erase leaves the default background.
TEST(TermCaps, ErasingFollowsTerminfo) {
    struct Row {
        const char* term;
        bool ech, bce;
    };
    const Row rows[] = {{"xterm-256color", true, true}, {"linux", true, true}, {"st-256color", true, true},
                        {"screen", false, false},       {"tmux-256color", false, false}, {"vt100", false, false},
                        {"no-such-terminal", false, false}};
    for (const Row& row : rows) {
        const TerminalSetup s = DetectTerminal(EnvFor(row.term), Snapshot(row.term));
        EXPECT_EQ(s.caps.eraseChars, row.ech) << row.term;
        EXPECT_EQ(s.caps.backColourErase, row.bce) << row.term;
    }
    TerminfoSnapshot odd = Snapshot("xterm-256color");
    odd.strings["ech"] = "\x1b[%p1%d;1X";
    EXPECT_FALSE(DetectTerminal(EnvFor("xterm-256color"), odd).caps.eraseChars);
    odd.strings["ech"] = "\x1b[%p1%dX$<2>";  // padding is no other form
    EXPECT_TRUE(DetectTerminal(EnvFor("xterm-256color"), odd).caps.eraseChars);
}

// F1 and F10 as each terminal's entry names them reach the program as the
// PC's F1 and F10, and so does every other key terminfo names.
TEST(TermCaps, TerminfoKeysDecodeThroughTheKeyTable) {
    for (const char* term : kTerminals) {
        const TerminfoSnapshot ti = Snapshot(term);
        ASSERT_TRUE(ti.found) << term << ": no terminfo entry on this machine";
        const TerminalSetup s = DetectTerminal(EnvFor(term), ti);
        ASSERT_TRUE(ti.strings.count("kf1") && ti.strings.count("kf10")) << term;
        for (const char* cap : {"kf1", "kf10"}) {
            const std::string seq = ti.strings.at(cap);
            const uint16_t want = std::string(cap) == "kf1" ? key::F1 : key::F10;
            bool listed = false;
            for (const auto& [bytes, code] : s.keys) listed = listed || (bytes == seq && code == want);
            EXPECT_TRUE(listed) << term << ": " << cap << " not in the key table";
            EXPECT_EQ(Keys(s, seq), std::vector<uint16_t>{want}) << term << ": " << cap << " = "
                                                                 << testing::PrintToString(seq);
        }
        for (const auto& [bytes, code] : s.keys) {
            EXPECT_EQ(Keys(s, bytes), std::vector<uint16_t>{code}) << term << ": " << testing::PrintToString(bytes);
        }
    }
}

// Forms the built-in decoder does not know arrive only through terminfo:
// vt100's F10 (Esc O x, keypad 8 elsewhere) and the Sun console's keys.
TEST(TermCaps, KeysOnlyTerminfoKnows) {
    struct Case {
        const char* term;
        const char* bytes;
        uint16_t code;
    };
    const Case cases[] = {
        {"vt100", "\x1bOx", key::F10},
        {"sun", "\x1b[224z", key::F1},
        {"sun", "\x1b[233z", key::F10},
    };
    for (const Case& c : cases) {
        const TerminalSetup s = DetectTerminal(EnvFor(c.term), Snapshot(c.term));
        EXPECT_EQ(Keys(s, c.bytes), std::vector<uint16_t>{c.code}) << c.term << ": " << testing::PrintToString(std::string(c.bytes));
    }
}

// Every mode switched on at entry is switched off on the way out, mouse
// tracking left on by another program is switched off at entry, and the
// program's screen is entered first and left last.
TEST(TermCaps, ModesSetAtEntryAreUndoneOnTheWayOut) {
    const char* const on[] = {"\x1b[?1036h", "\x1b[?2004h"};
    const char* const off[] = {"\x1b[?1036l", "\x1b[?2004l"};
    const char* const mouseOff[] = {"\x1b[?1000l", "\x1b[?1002l", "\x1b[?1003l", "\x1b[?1006l", "\x1b[?1015l"};
    std::vector<std::string> terms(std::begin(kTerminals), std::end(kTerminals));
    terms.push_back("no-such-terminal");
    for (const std::string& term : terms) {
        const TerminfoSnapshot ti = Snapshot(term);
        const TerminalSetup s = DetectTerminal(EnvFor(term.c_str()), ti);
        const std::string smcup = ti.strings.count("smcup") ? ti.strings.at("smcup") : "\x1b[?1049h";
        const std::string rmcup = ti.strings.count("rmcup") ? ti.strings.at("rmcup") : "\x1b[?1049l";
        EXPECT_EQ(s.enterBytes.rfind(smcup, 0), 0u) << term << ": " << testing::PrintToString(s.enterBytes);
        EXPECT_GE(s.leaveBytes.size(), rmcup.size()) << term;
        EXPECT_EQ(s.leaveBytes.substr(s.leaveBytes.size() - rmcup.size()), rmcup) << term;
        EXPECT_EQ(s.leaveBytes.rfind(ResetSequence(s.caps), 0), 0u) << term;
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(s.enterBytes.find(on[i]), std::string::npos) << term << ": " << on[i] + 1;
            EXPECT_NE(s.leaveBytes.find(off[i]), std::string::npos) << term << ": " << off[i] + 1;
            EXPECT_EQ(s.leaveBytes.find(on[i]), std::string::npos) << term;
        }
        for (const char* m : mouseOff) EXPECT_NE(s.enterBytes.find(m), std::string::npos) << term << ": " << m + 1;
        // Keypad transmit, in which terminfo's key strings hold, is on
        // from the program's screen entered to the moment it is left.
        const std::string smkx = ti.strings.count("smkx") ? ti.strings.at("smkx") : "";
        const std::string rmkx = ti.strings.count("rmkx") ? ti.strings.at("rmkx") : "";
        EXPECT_EQ(smkx.empty(), rmkx.empty()) << term;
        if (smkx.empty()) {
            EXPECT_EQ(s.enterBytes.find("\x1b="), std::string::npos) << term;
            EXPECT_EQ(s.enterBytes.find("\x1b[?1h"), std::string::npos) << term;
        } else {
            EXPECT_EQ(s.enterBytes.find(smkx), smcup.size()) << term << ": " << testing::PrintToString(s.enterBytes);
            const size_t at = s.leaveBytes.find(rmkx);
            EXPECT_TRUE(at != std::string::npos && at + rmkx.size() <= s.leaveBytes.size() - rmcup.size())
                << term << ": " << testing::PrintToString(s.leaveBytes);
            EXPECT_EQ(s.leaveBytes.find(smkx), std::string::npos) << term;
        }
    }
}

// Every DECSCUSR sequence (CSI n SP q) in the bytes.
std::vector<std::string> CursorShapes(const std::string& bytes) {
    std::vector<std::string> out;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        size_t i = at + 2;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
        if (bytes.compare(i, 2, " q") == 0) out.push_back(bytes.substr(at, i + 2 - at));
    }
    return out;
}

// Button tracking with SGR reports, on after the leftovers are off and off
// again on the way out; only the terminals that can report, and not with
// DAXOR_MOUSE=0. Motion tracking and the urxvt form are never asked for.
TEST(TermCaps, MouseTrackingIsOnWhereTheTerminalReports) {
    struct MouseRow {
        const char* term;
        bool mouseEnv;
        bool want;
    };
    const MouseRow rows[] = {
        {"xterm-256color", true, true}, {"tmux-256color", true, true}, {"screen", true, true},
        {"rxvt-unicode", true, true},   {"st-256color", true, true},   {"xterm-256color", false, false},
        {"linux", true, false},         {"vt100", true, false},        {"no-such-terminal", true, false},
    };
    for (const MouseRow& row : rows) {
        TermEnv env = EnvFor(row.term);
        env.mouse = row.mouseEnv;
        const TerminalSetup s = DetectTerminal(env, Snapshot(row.term));
        const std::string what = std::string(row.term) + (row.mouseEnv ? "" : " DAXOR_MOUSE=0");
        EXPECT_EQ(s.mouse, row.want) << what;
        for (const char* m : {"\x1b[?1000h", "\x1b[?1006h"}) {
            const size_t on = s.enterBytes.find(m);
            EXPECT_EQ(on != std::string::npos, row.want) << what << ": " << m + 1;
            if (on != std::string::npos) {
                EXPECT_GT(on, s.enterBytes.find("\x1b[?1000l")) << what;
            }
        }
        for (const char* m : {"\x1b[?1000l", "\x1b[?1006l"}) {
            EXPECT_EQ(s.leaveBytes.find(m) != std::string::npos, row.want) << what << ": " << m + 1;
        }
        for (const char* m : {"\x1b[?1002h", "\x1b[?1003h", "\x1b[?1015h"}) {
            EXPECT_EQ((s.enterBytes + s.leaveBytes).find(m), std::string::npos) << what;
        }
    }
    TermEnv env = EnvFor("");
    env.vteVersion = true;
    EXPECT_TRUE(DetectTerminal(env, TerminfoSnapshot{}).mouse) << "VTE without a terminfo entry";
}

// The way out gives back the cursor style the terminal reported, and only
// that: where it did not say (rxvt-unicode, st, konsole, qterminal), no
// shape is set in the session and none on the way out, since neither Se nor
// CSI 0 SP q is the user's own style there.
TEST(TermCaps, TheWayOutGivesTheCursorStyleBack) {
    struct Row {
        const char* term;
        bool vte, konsole, tmux;
        int answered;       // the style the terminal reported, -1 none
        bool asks;          // the question is put at start
        const char* shape;  // what the way out sends, "" nothing
    };
    const Row rows[] = {
        {"xterm-256color", false, false, false, 2, true, "\x1b[2 q"},
        {"xterm-256color", false, false, false, 0, true, "\x1b[0 q"},
        {"xterm-256color", false, false, false, 6, true, "\x1b[6 q"},
        {"xterm-256color", false, false, false, -1, true, ""},  // qterminal
        {"xterm-256color", true, false, false, -1, true, ""},   // a VTE that does not say
        {"xterm-256color", true, false, false, 3, true, "\x1b[3 q"},
        {"xterm-256color", false, true, false, -1, true, ""},   // konsole
        {"tmux-256color", false, false, true, 5, true, "\x1b[5 q"},
        {"screen", false, false, true, -1, true, ""},
        {"st-256color", false, false, false, -1, true, ""},
        {"rxvt-unicode", false, false, false, -1, true, ""},
        {"rxvt-unicode", false, false, false, 4, true, "\x1b[4 q"},
        {"alacritty", false, false, false, -1, true, ""},       // not its Se either
        {"screen", false, false, false, 2, false, ""},          // GNU screen drops shapes
        {"linux", false, false, false, -1, false, ""},
        {"vt100", false, false, false, -1, false, ""},
        {"no-such-terminal", false, false, false, -1, false, ""},
    };
    for (const Row& row : rows) {
        TermEnv env = EnvFor(row.term);
        env.vteVersion = row.vte;
        env.konsoleVersion = row.konsole;
        env.insideTmux = row.tmux;
        const TerminfoSnapshot ti = Snapshot(row.term);
        const TerminalSetup s = DetectTerminal(env, ti, row.answered);
        const std::string what = std::string(row.term) + (row.vte ? " VTE" : "") + (row.konsole ? " KONSOLE" : "") +
                                 (row.tmux ? " TMUX" : "") + " answered " + std::to_string(row.answered);
        const std::vector<std::string> want = *row.shape ? std::vector<std::string>{row.shape} : std::vector<std::string>{};
        EXPECT_EQ(CursorShapes(s.leaveBytes), want) << what << ": " << testing::PrintToString(s.leaveBytes);
        EXPECT_EQ(s.caps.cursorShapes, !want.empty()) << what;
        EXPECT_EQ(s.startQuery, row.asks ? "\x1bP$q q\x1b\\\x1b[c" : "") << what;
        // The program's normal cursor is the same shape.
        if (!want.empty()) {
            EXPECT_EQ(s.caps.cursorShapeReset, want[0]) << what;
        }
    }
}

// A snapshot given as captured strings: padding goes, an entry that cannot
// place the cursor is refused, and the size the entry gives is the fallback.
TEST(TermCaps, CapturedSnapshots) {
    TerminfoSnapshot padded;
    padded.found = true;
    padded.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH$<5>"}, {"smcup", "\x1b" "7\x1b[?47h$<2*/>"},
                      {"rmcup", "\x1b[?47l$<2>\x1b" "8"}, {"kf1", "\x1b[OP$<1>"}};
    padded.colours = 8;
    padded.rowCount = 24;
    padded.colCount = 132;
    const TerminalSetup s = DetectTerminal(EnvFor("old"), padded);
    EXPECT_TRUE(s.canPlaceCursor);
    EXPECT_EQ(s.enterBytes.rfind("\x1b" "7\x1b[?47h\x1b[?1036h", 0), 0u) << testing::PrintToString(s.enterBytes);
    EXPECT_EQ(s.leaveBytes.substr(s.leaveBytes.size() - 8), "\x1b[?47l\x1b" "8");
    EXPECT_EQ(s.fallbackRows, 24);
    EXPECT_EQ(s.fallbackCols, 132);
    EXPECT_EQ(static_cast<int>(s.caps.depth), static_cast<int>(ColorDepth::Ansi8));
    EXPECT_EQ(Keys(s, "\x1b[OP"), std::vector<uint16_t>{key::F1});

    // Key strings that are no escape sequence would take a character's key
    // away: only kbs may be a single control byte.
    TerminfoSnapshot plain;
    plain.found = true;
    plain.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"kcub1", "\x08"}, {"kbs", "\x08"}, {"kf1", "\x1b"}, {"kf2", "\x01@\r"}};
    const TerminalSetup p = DetectTerminal(EnvFor("old"), plain);
    ASSERT_EQ(p.keys.size(), 1u);
    EXPECT_EQ(p.keys[0].second, key::Backspace);
    EXPECT_EQ(p.fallbackRows, 25);
    EXPECT_EQ(p.fallbackCols, 80);

    TerminfoSnapshot noCursor;
    noCursor.found = true;
    EXPECT_FALSE(DetectTerminal(EnvFor("dumb"), noCursor).canPlaceCursor);
    EXPECT_FALSE(DetectTerminal(EnvFor("dumb"), Snapshot("dumb")).canPlaceCursor);
}

TEST(TermCaps, EnvironmentIsRead) {
    EnvGuard g1("TERM"), g2("COLORTERM"), g3("NO_COLOR"), g4("DAXOR_ESC_DELAY"), g5("VTE_VERSION"),
        g6("KONSOLE_VERSION"), g7("TMUX");
    setenv("TERM", "screen", 1);
    setenv("COLORTERM", "truecolor", 1);
    setenv("NO_COLOR", "", 1);  // empty: not set
    setenv("DAXOR_ESC_DELAY", "250", 1);
    setenv("VTE_VERSION", "7200", 1);
    unsetenv("KONSOLE_VERSION");
    setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
    TermEnv env = ReadTermEnv();
    EXPECT_EQ(env.term, "screen");
    EXPECT_EQ(env.colorTerm, "truecolor");
    EXPECT_FALSE(env.noColor);
    EXPECT_EQ(env.escDelay, "250");
    EXPECT_TRUE(env.vteVersion);
    EXPECT_FALSE(env.konsoleVersion);
    EXPECT_TRUE(env.insideTmux);
    setenv("NO_COLOR", "1", 1);
    unsetenv("DAXOR_ESC_DELAY");
    env = ReadTermEnv();
    EXPECT_TRUE(env.noColor);
    EXPECT_EQ(env.escDelay, "");
    EXPECT_EQ(DetectTerminal(env, Snapshot(env.term)).escDelayMs, kDefaultEscDelayMs);
}

}  // namespace
