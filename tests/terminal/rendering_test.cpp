// What the program writes, read back cell by cell through a real terminal
// emulator (libvterm): the program's own screens sent by the output writer
// for the terminal types it meets most, and the real program on a
// pseudo-terminal, compared with the grid the program holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "terminal/cp437.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "terminal/cell_writer.h"
#include "support/pty_spawn.h"
#include "support/program_runner.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

#ifdef DAXOR_HAVE_VTERM
#include <vterm.h>
#endif

namespace fs = std::filesystem;

namespace {

// What the terminal back end decides for the terminal types: the
// 256-colour palette and DECSCUSR shapes for xterm-256color, sixteen colours
// for xterm, eight colours and the console's own cursor sequences for the
// Linux console; all of them erase runs of blanks (ech and bce). The
// pseudo-terminal test below holds the real program to the same choice.
struct Profile {
    const char* term;
    TermCaps caps;
    const char* colorTerm = nullptr;  // COLORTERM, when set
};

Profile Xterm(const char* term, ColorDepth depth) {
    Profile p{term, {}};
    p.caps.depth = depth;
    p.caps.cursorShapes = true;
    p.caps.eraseChars = p.caps.backColourErase = true;
    return p;
}

Profile Xterm256() { return Xterm("xterm-256color", ColorDepth::Color256); }
Profile Xterm16() { return Xterm("xterm", ColorDepth::Ansi16); }
Profile Monochrome() { return Xterm("xterm-256color", ColorDepth::None); }

Profile XtermTrueColour() {
    Profile p = Xterm("xterm-256color", ColorDepth::TrueColor);
    p.colorTerm = "truecolor";
    return p;
}

Profile LinuxConsole() {
    Profile p{"linux", {}};
    p.caps.depth = ColorDepth::Ansi8;
    p.caps.linuxConsole = true;
    p.caps.eraseChars = p.caps.backColourErase = true;
    return p;
}

// A terminal that erases only to its default background (ech without bce):
// the writer must send blanks on colour as spaces. libvterm erases with the
// current background whatever the writer assumes, so this profile shows
// only that no screen goes wrong when ECH is limited to default grounds.
Profile EraseWithoutBce() {
    Profile p = Xterm256();
    p.caps.backColourErase = false;
    return p;
}

#ifdef DAXOR_HAVE_VTERM

// The grid row a terminal row shows: a 24-row terminal leaves grid row 24
// out and shows the status line (row 25) on its last row.
int GridRowOf(int termRow, int termRows) { return termRows == 24 && termRow == 24 ? 25 : termRow; }

const uint8_t* Cell(const std::vector<uint8_t>& grid, int row, int col) {
    return grid.data() + ((row - 1) * kScreenCols + (col - 1)) * 2;
}

// ---- the sample board ----

// The bundled sample board (colour codes in many descriptions, CD-ROM areas,
// five archivers) with the directories its areas name, and the environment
// that points the program at it.
struct SampleBoardDir {
    ScratchDir scratch;
    BoardSpec spec;
    SampleBoardDir() {
        spec = SampleBoard(scratch.path / "board");
        WriteBoard(spec);
        // Every area's directories exist, so that walking through the path
        // fields never stops at the question whether to create one.
        fs::create_directories(spec.root / "bbs" / "fb");
        for (size_t n = 0; n < spec.areas.size(); ++n)
            fs::create_directories(spec.root / "bbs" / "files" / ("area" + std::to_string(n)));
    }
    fs::path NewWorkDir(const std::string& name) const {
        const fs::path dir = scratch.path / name;
        fs::create_directories(dir);
        return dir;
    }
    std::string Drives() const { return "C=" + spec.root.string(); }
};

struct NamedScreen {
    std::string name;
    std::vector<uint8_t> grid;
};

bool Shows(const std::vector<uint8_t>& grid, const std::string& text) {
    for (int r = 1; r <= kScreenRows; ++r)
        if (FrameText(grid, r).find(text) != std::string::npos) return true;
    return false;
}

std::vector<uint16_t> Repeat(uint16_t key, int n) { return std::vector<uint16_t>(n, key); }

std::vector<uint16_t> Join(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The keys of the in-process series: two areas tagged, the area editor
// opened and walked to the archive type, its pick list opened and moved.
const std::vector<uint16_t> kEditorKeys =
    Join({{key::Space, key::Down, key::Space, key::Enter}, Repeat(key::Down, 11), {key::F1, key::Down}});

// Every screen the program showed while it waited for the keys, the script
// running out at the end.
std::vector<NamedScreen> RunScreens(const SampleBoardDir& board, const std::string& name,
                                    const std::vector<uint16_t>& keys) {
    const RunResult r = RunProgramWith(board.NewWorkDir(name), Typed(keys));
    EXPECT_TRUE(r.scriptExhausted) << name << " ended with " << r.exitCode;
    std::vector<NamedScreen> out;
    for (size_t k = 0; k < r.frames.size(); ++k) out.push_back({name + " frame " + std::to_string(k), r.frames[k]});
    return out;
}

// The program's screens: the main screen with tags and colour-coded
// descriptions, the area editor, its archive pick list, the global change
// editor, a question, and a progress box half-way (drawn by the program's
// own progress code over the main screen, since the headless back end shows
// no frame in the middle of an operation).
std::vector<NamedScreen> ProgramScreens(const SampleBoardDir& board) {
    ScopedEnv vp("VP", board.spec.configDir.string());
    ScopedEnv drives("DAXOR_DRIVES", board.Drives());
    ScopedEnv bbs("BBS", "");
    std::vector<NamedScreen> all = RunScreens(board, "editor", kEditorKeys);
    const std::vector<uint16_t> globalKeys = {key::Space, key::Down, key::Space, KeyCodeForChar('G'), key::Down, key::Tab};
    for (auto& s : RunScreens(board, "global", globalKeys))
        all.push_back(std::move(s));
    for (auto& s : RunScreens(board, "question", {key::Space, KeyCodeForChar('D')})) all.push_back(std::move(s));

    std::memcpy(screenMemory, all.front().grid.data(), kScreenBytes);
    OpenProgress(ProgressBox::Upper);
    ShowProgress(7, 20, kUpperBar);
    all.push_back({"progress box half-way", std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes)});
    EmptyWindowStack();

    // The series must hold what it claims to.
    for (const char* text : {"Vesperon File Area Manager", "Description  :", " LZH ", "Process changes",
                             "Do you really wish to delete the taged area(s)? (Y,n)", "PROGRESS:", "\xDB\xB1"}) {
        bool found = false;
        for (const auto& s : all) found = found || Shows(s.grid, text);
        EXPECT_TRUE(found) << "no screen shows \"" << text << "\"";
    }
    // What a 24-row terminal leaves out is only background and shadow.
    for (const auto& s : all)
        for (int c = 1; c <= kScreenCols; ++c) {
            const uint8_t* cell = Cell(s.grid, 24, c);
            EXPECT_TRUE(cell[0] == 0xB1 && (cell[1] == 0x07 || cell[1] == 0x08))
                << s.name << ": row 24, column " << c << " holds more than the background";
        }
    return all;
}

// ---- the emulator ----

struct Emulator {
    VTerm* vt;
    VTermScreen* screen;
    int rows, cols;
    bool cursorVisible = true;
    int replyFd = -1;  // where the terminal's answers (to a status request) go

    Emulator(int height, int width) : rows(height), cols(width) {
        vt = vterm_new(rows, cols);
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(vt, &Emulator::Reply, this);
        screen = vterm_obtain_screen(vt);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks cb{};
            cb.settermprop = &Emulator::TermProp;
            return cb;
        }();
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(vt); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    static int TermProp(VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible = val->boolean != 0;
        return 1;
    }
    static void Reply(const char* s, size_t len, void* user) {
        const int fd = static_cast<Emulator*>(user)->replyFd;
        if (fd >= 0 && write(fd, s, len) < 0) {
            // The program has gone; nobody waits for the answer.
        }
    }

    void Feed(const std::string& bytes) {
        vterm_input_write(vt, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen);
    }

    VTermScreenCell At(int row, int col) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
        return cell;
    }
};

// ---- what a cell must look like ----

struct Rgb {
    int r, g, b;
};

// The VGA text palette in PC colour order: what the attribute means.
constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// What xterm shows for the 256-colour entries 16-255 (its colour cube and
// grey ramp; libvterm's own table differs, so the emulator's RGB is not used).
Rgb Xterm256Rgb(int index) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        const int v = 8 + 10 * (index - 232);
        return {v, v, v};
    }
    const int i = index - 16;
    return {kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]};
}

bool Near(const Rgb& a, const Rgb& b) {
    constexpr int kTolerance = 12;  // the cube's steps lie at most this far from the VGA levels
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

// ANSI colour numbers have red and blue the other way round from the PC's.
int AnsiOf(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

std::string Describe(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&c)) return "index " + std::to_string(c.indexed.idx);
    return "rgb " + std::to_string(c.rgb.red) + "," + std::to_string(c.rgb.green) + "," + std::to_string(c.rgb.blue);
}

bool IsIndex(const VTermColor& c, int index) {
    return VTERM_COLOR_IS_INDEXED(&c) && !VTERM_COLOR_IS_DEFAULT_FG(&c) && !VTERM_COLOR_IS_DEFAULT_BG(&c) &&
           c.indexed.idx == index;
}

// The colour numbers the writer sends for an attribute in 256 colours.
void Sent256(uint8_t attr, int& fg, int& bg) {
    fg = bg = -1;
    std::sscanf(AttrSgrParams(ColorDepth::Color256, attr).c_str(), "38;5;%d;48;5;%d", &fg, &bg);
}

// Empty when the emulator's cell shows the character and attribute as the
// depth renders them, else what differs.
std::string CellFault(const VTermScreenCell& cell, uint8_t ch, uint8_t attr, ColorDepth depth) {
    const char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    const char32_t wanted = ch == 0 ? U' ' : Cp437ToUnicode(ch);
    if (shown != wanted || cell.width != 1)
        return "character U+" + std::to_string(shown) + " for U+" + std::to_string(wanted);
    const int fg = attr & 0x0F, bg = attr >> 4;
    switch (depth) {
        case ColorDepth::Color256: {
            int sentFg, sentBg;
            Sent256(attr, sentFg, sentBg);
            if (cell.attrs.bold || cell.attrs.reverse) return "bold or reverse in 256 colours";
            if (!IsIndex(cell.fg, sentFg)) return "foreground " + Describe(cell.fg) + ", sent " + std::to_string(sentFg);
            if (!IsIndex(cell.bg, sentBg)) return "background " + Describe(cell.bg) + ", sent " + std::to_string(sentBg);
            if (sentFg < 16 || !Near(Xterm256Rgb(sentFg), kVga[fg])) return "foreground far from the VGA colour";
            if (sentBg < 16 || !Near(Xterm256Rgb(sentBg), kVga[bg])) return "background far from the VGA colour";
            return "";
        }
        case ColorDepth::Ansi8: {
            // Bright foregrounds are bold; backgrounds lose their bright bit.
            const bool bright = (fg & 8) != 0;
            if (cell.attrs.bold != bright) return "bold " + std::to_string(cell.attrs.bold);
            if (cell.attrs.reverse) return "reverse in 8 colours";
            if (!IsIndex(cell.bg, AnsiOf(bg & 7))) return "background " + Describe(cell.bg);
            const bool sameAfterReduction = (fg & 7) == (bg & 7) && fg != bg && !bright;
            if (sameAfterReduction) {
                // Would vanish into its background: shown in another colour.
                if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || cell.fg.indexed.idx == cell.bg.indexed.idx)
                    return "text in its background's colour";
            } else if (!IsIndex(cell.fg, AnsiOf(fg & 7))) {
                return "foreground " + Describe(cell.fg);
            }
            return "";
        }
        case ColorDepth::Ansi16: {
            // The terminal's sixteen colours, bright ones as 8-15.
            auto ansi16 = [](int pc) { return AnsiOf(pc & 7) + (pc & 8); };
            if (cell.attrs.bold || cell.attrs.reverse) return "bold or reverse in 16 colours";
            if (!IsIndex(cell.fg, ansi16(fg))) return "foreground " + Describe(cell.fg);
            if (!IsIndex(cell.bg, ansi16(bg))) return "background " + Describe(cell.bg);
            return "";
        }
        case ColorDepth::TrueColor: {
            // The VGA palette exactly.
            auto exact = [](const VTermColor& c, const Rgb& v) {
                return VTERM_COLOR_IS_RGB(&c) && c.rgb.red == v.r && c.rgb.green == v.g && c.rgb.blue == v.b;
            };
            if (cell.attrs.bold || cell.attrs.reverse) return "bold or reverse in true colour";
            if (!exact(cell.fg, kVga[fg])) return "foreground " + Describe(cell.fg);
            if (!exact(cell.bg, kVga[bg])) return "background " + Describe(cell.bg);
            return "";
        }
        default: {
            // Monochrome: the terminal's own colours with bold and reverse.
            const std::string p = ";" + AttrSgrParams(depth, attr) + ";";
            const bool bold = p.find(";1;") != std::string::npos, rev = p.find(";7;") != std::string::npos;
            if (cell.attrs.bold != bold || cell.attrs.reverse != rev) return "bold or reverse differ";
            if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return "colours set";
            return "";
        }
    }
}

// Every cell of the emulator against the grid, by the row mapping of its
// height; the first few faults are reported with the grid.
void ExpectShows(const Emulator& emu, const std::vector<uint8_t>& grid, ColorDepth depth, const std::string& what) {
    int faults = 0;
    std::string report;
    for (int r = 1; r <= emu.rows; ++r) {
        const int gridRow = GridRowOf(r, emu.rows);
        for (int c = 1; c <= kScreenCols; ++c) {
            const uint8_t* cell = Cell(grid, gridRow, c);
            const std::string fault = CellFault(emu.At(r, c), cell[0], cell[1], depth);
            if (fault.empty()) continue;
            if (++faults <= 5) {
                char where[64];
                std::snprintf(where, sizeof where, "  row %d col %d (attr %02X): ", r, c, cell[1]);
                report += where + fault + "\n";
            }
        }
    }
    if (faults > 0)
        ADD_FAILURE() << what << ": " << faults << " cells differ\n" << report << GridAsText(grid.data(), true);
}

#endif  // DAXOR_HAVE_VTERM

// ---- the writer's screens, in process ----

struct Case {
    const char* name;
    Profile (*profile)();
    int rows;
};

// The case's name in failure messages and, in place of its index, in
// ctest's test name (a name generator as well would put it there twice).
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WriterScreens : public ::testing::TestWithParam<Case> {};

// Each screen sent on from the last (the writer's changed cells only, as in
// a session) and each sent alone from a blank terminal: the emulator shows
// the grid cell for cell either way.
TEST_P(WriterScreens, EmulatorShowsEveryScreenCellForCell) {
#ifndef DAXOR_HAVE_VTERM
    GTEST_SKIP() << "libvterm was not found when the build was configured";
#else
    const Case& c = GetParam();
    const Profile profile = c.profile();
    const SampleBoardDir board;
    const std::vector<NamedScreen> screens = ProgramScreens(board);

    Emulator session(c.rows, kScreenCols);
    OutputState st;
    InvalidateOutput(st, c.rows, kScreenCols);
    for (const NamedScreen& s : screens) {
        std::string out;
        AppendFrame(out, st, profile.caps, s.grid.data(), 1, 1, CursorLook::Hidden);
        session.Feed(out);
        ExpectShows(session, s.grid, profile.caps.depth, s.name + " (in a session)");

        Emulator blank(c.rows, kScreenCols);
        OutputState fresh;
        InvalidateOutput(fresh, c.rows, kScreenCols);
        out.clear();
        AppendFrame(out, fresh, profile.caps, s.grid.data(), 1, 1, CursorLook::Hidden);
        blank.Feed(out);
        ExpectShows(blank, s.grid, profile.caps.depth, s.name + " (alone)");
    }
#endif
}

const Case kCases[] = {
    {"Xterm256Colours", &Xterm256, 25},
    {"Xterm16Colours", &Xterm16, 25},
    {"XtermTrueColour", &XtermTrueColour, 25},
    {"LinuxConsole", &LinuxConsole, 25},
    {"Monochrome", &Monochrome, 25},
    {"EraseWithoutBce", &EraseWithoutBce, 25},
    {"Xterm256ColoursOn24Rows", &Xterm256, 24},
    {"Xterm16ColoursOn24Rows", &Xterm16, 24},
    {"XtermTrueColourOn24Rows", &XtermTrueColour, 24},
    {"LinuxConsoleOn24Rows", &LinuxConsole, 24},
    {"MonochromeOn24Rows", &Monochrome, 24},
};

INSTANTIATE_TEST_SUITE_P(Terminals, WriterScreens, ::testing::ValuesIn(kCases));

// In monochrome the pick list's highlight must still be seen: on the
// emulator the highlighted archiver looks different from the others.
TEST(WriterScreensMonochrome, PickListHighlightStandsOut) {
#ifndef DAXOR_HAVE_VTERM
    GTEST_SKIP() << "libvterm was not found when the build was configured";
#else
    const SampleBoardDir board;
    ScopedEnv vp("VP", board.spec.configDir.string());
    ScopedEnv drives("DAXOR_DRIVES", board.Drives());
    const std::vector<NamedScreen> screens = RunScreens(board, "list", kEditorKeys);
    const std::vector<uint8_t>& list = screens.back().grid;  // the second archiver highlighted
    ASSERT_EQ(FrameText(list, 13, 57, 61), " ZIP ") << GridAsText(list.data());
    ASSERT_EQ(FrameText(list, 14, 57, 61), " ARJ ");
    Emulator emu(25, kScreenCols);
    OutputState st;
    InvalidateOutput(st, 25, kScreenCols);
    std::string out;
    AppendFrame(out, st, Monochrome().caps, list.data(), 1, 1, CursorLook::Hidden);
    emu.Feed(out);
    auto look = [&](int row) {
        const VTermScreenCell cell = emu.At(row, 58);
        return std::make_pair(cell.attrs.bold != 0, cell.attrs.reverse != 0);
    };
    EXPECT_NE(look(14), look(13));
    EXPECT_NE(look(14), look(15));
    EXPECT_EQ(look(13), look(15));
#endif
}

// ---- the real program on a pseudo-terminal ----

#ifdef DAXOR_HAVE_VTERM

using Clock = std::chrono::steady_clock;

// The program started on a new pseudo-terminal of the given size, with TERM
// set and the environment pointing at the board; its output goes into an
// emulator, which answers the program's status requests as a terminal would.
struct PtyProgram {
    int master = -1;
    pid_t pid = -1;
    Emulator emu;

    PtyProgram(const std::string& binary, const fs::path& workDir, const std::vector<std::string>& env, int rows)
        : emu(rows, kScreenCols) {
        const PtyChild child = SpawnOnPty(binary, workDir, env, rows, kScreenCols);
        master = child.master;
        pid = child.pid;
        emu.replyFd = master;
    }

    ~PtyProgram() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }

    // Takes what the program writes for up to ms milliseconds.
    void Pump(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return;
            pollfd pfd{master, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(left)) <= 0) return;
            char buf[8192];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return;  // the program has closed the terminal
            emu.Feed(std::string(buf, static_cast<size_t>(n)));
        }
    }

    void Type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // Whether every cell shows the grid.
    bool ShowsNow(const std::vector<uint8_t>& grid, ColorDepth depth) const {
        for (int r = 1; r <= emu.rows; ++r)
            for (int c = 1; c <= kScreenCols; ++c) {
                const uint8_t* cell = Cell(grid, GridRowOf(r, emu.rows), c);
                if (!CellFault(emu.At(r, c), cell[0], cell[1], depth).empty()) return false;
            }
        return true;
    }

    // Waits until the terminal shows the grid (checking whenever the output
    // pauses) or the time is up, and then compares in full.
    void ExpectSettlesOn(const std::vector<uint8_t>& grid, ColorDepth depth, const std::string& what) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        do {
            Pump(40);
            if (ShowsNow(grid, depth)) return;
        } while (Clock::now() < until);
        ExpectShows(emu, grid, depth, what);
    }

    int Wait() {
        int status = 0;
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            Pump(20);
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
};

std::string ProgramBinary() {
    // The tests are built beside the program.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (self.parent_path() / "daxor").string();
}

#endif  // DAXOR_HAVE_VTERM

struct RealCase {
    const char* name;
    Profile (*profile)();
    int rows;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class RealProgram : public ::testing::TestWithParam<RealCase> {};

// One key at a time, as a person types: after each the terminal settles on
// the screen the program shows headless for the same keys, cell for cell;
// the cursor is off on the pick list and on while a field is edited; and
// the program ends normally.
TEST_P(RealProgram, TerminalShowsTheProgramsScreensCellForCell) {
#ifndef DAXOR_HAVE_VTERM
    GTEST_SKIP() << "libvterm was not found when the build was configured";
#else
    const RealCase& c = GetParam();
    const Profile profile = c.profile();
    const std::string binary = ProgramBinary();
    ASSERT_TRUE(fs::exists(binary)) << binary;
    const SampleBoardDir board;

    struct Step {
        uint16_t code;      // for the headless run
        std::string bytes;  // as a terminal sends it
    };
    std::vector<Step> steps = {{key::Space, " "}, {key::Down, "\x1b[B"}, {key::Space, " "}, {key::Enter, "\r"}};
    for (int i = 0; i < 11; ++i) steps.push_back({key::Down, "\x1b[B"});
    const size_t listOpens = steps.size();
    steps.push_back({key::F1, "\x1bOP"});
    steps.push_back({key::Down, "\x1b[B"});
    steps.push_back({key::Esc, "\x1b"});  // the list closes, back in the field
    steps.push_back({key::Esc, "\x1b"});  // the editor closes
    steps.push_back({key::PgDn, "\x1b[6~"});
    steps.push_back({key::Esc, "\x1b"});  // the closing question
    steps.push_back({KeyCodeForChar('n'), "n"});

    std::vector<uint16_t> codes;
    for (const Step& s : steps) codes.push_back(s.code);
    RunResult headless;
    {
        ScopedEnv vp("VP", board.spec.configDir.string());
        ScopedEnv drives("DAXOR_DRIVES", board.Drives());
        ScopedEnv bbs("BBS", "");
        headless = RunProgramWith(board.NewWorkDir("headless"), Typed(codes));
    }
    ASSERT_EQ(headless.exitCode, 0) << headless.failure;
    ASSERT_EQ(headless.frames.size(), steps.size());

    std::vector<std::string> env = {"TERM=" + std::string(profile.term), "VP=" + board.spec.configDir.string(),
                                    "DAXOR_DRIVES=" + board.Drives(), "LANG=C.UTF-8"};
    if (const char* path = std::getenv("PATH")) env.push_back("PATH=" + std::string(path));
    if (profile.caps.depth == ColorDepth::None) env.push_back("NO_COLOR=1");
    if (profile.colorTerm) env.push_back("COLORTERM=" + std::string(profile.colorTerm));
    PtyProgram program(binary, board.NewWorkDir("pty"), env, c.rows);
    ASSERT_GT(program.pid, 0);
    for (size_t k = 0; k < steps.size(); ++k) {
        program.ExpectSettlesOn(headless.frames[k], profile.caps.depth, "before key " + std::to_string(k));
        if (k == listOpens + 1) {
            EXPECT_FALSE(program.emu.cursorVisible) << "cursor shown on the pick list";
        } else if (k == listOpens) {
            EXPECT_TRUE(program.emu.cursorVisible) << "cursor hidden in the field";
        }
        program.Type(steps[k].bytes);
    }
    EXPECT_EQ(program.Wait(), 0);
#endif
}

const RealCase kRealCases[] = {
    {"Xterm256Colours", &Xterm256, 25},
    {"Xterm16Colours", &Xterm16, 25},
    {"XtermTrueColour", &XtermTrueColour, 25},
    {"LinuxConsole", &LinuxConsole, 25},
    {"Monochrome", &Monochrome, 25},
    {"Xterm256ColoursOn24Rows", &Xterm256, 24},
    {"LinuxConsoleOn24Rows", &LinuxConsole, 24},
};

INSTANTIATE_TEST_SUITE_P(Terminals, RealProgram, ::testing::ValuesIn(kRealCases));

}  // namespace
