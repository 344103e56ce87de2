#include "terminal/cell_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/cp437.h"

namespace {

// ---- a small terminal, strict about what it accepts ----
//
// It understands exactly the sequences the writer may send (CUP, CHA, ED 2,
// ECH, SGR, ?25 h/l, DECSCUSR, the Linux console's ?n c) and fails the test on
// anything else, on control bytes and on malformed UTF-8. It wraps like
// xterm (am + xenl: writing the last column leaves the wrap pending) and
// records a scroll, which the writer must never cause.
struct Emu {
    struct Cell {
        char32_t ch = U' ';
        std::string sgr;  // as AttrSgrParams writes it
    };
    int rows, cols;
    std::vector<Cell> cells;
    int r = 1, c = 1;
    bool pending = false, visible = true, scrolled = false;
    std::string shape;  // last shape sequence, "" none yet
    bool bold = false, dim = false, rev = false;
    std::string fg, bg;
    bool bce = true;  // erased cells take the current background (else the default)

    Emu(int height, int width) : rows(height), cols(width), cells(height * width) {}

    Cell& At(int row, int col) { return cells[(row - 1) * cols + (col - 1)]; }

    std::string Sgr() const {
        std::string s;
        auto add = [&](const std::string& p) { s += (s.empty() ? "" : ";") + p; };
        if (bold) add("1");
        if (dim) add("2");
        if (rev) add("7");
        if (!fg.empty()) add(fg);
        if (!bg.empty()) add(bg);
        return s;
    }

    void Put(char32_t ch) {
        if (pending) {
            pending = false;
            c = 1;
            if (++r > rows) {
                scrolled = true;
                r = rows;
            }
        }
        At(r, c) = {ch, Sgr()};
        if (c == cols) pending = true;
        else ++c;
    }

    void Sgr(const std::vector<int>& p) {
        if (p.empty()) return Sgr(std::vector<int>{0});
        for (size_t i = 0; i < p.size(); ++i) {
            const int v = p[i];
            if (v == 0) bold = dim = rev = false, fg.clear(), bg.clear();
            else if (v == 1) bold = true;
            else if (v == 2) dim = true;
            else if (v == 22) bold = dim = false;
            else if (v == 7) rev = true;
            else if (v == 27) rev = false;
            else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fg = std::to_string(v);
            else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) bg = std::to_string(v);
            else if (v == 39) fg.clear();
            else if (v == 49) bg.clear();
            else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (v == 38 ? fg : bg) = std::to_string(v) + ";5;" + std::to_string(p[i + 2]);
                i += 2;
            } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                (v == 38 ? fg : bg) = std::to_string(v) + ";2;" + std::to_string(p[i + 2]) + ";" +
                                      std::to_string(p[i + 3]) + ";" + std::to_string(p[i + 4]);
                i += 4;
            } else {
                ADD_FAILURE() << "unexpected SGR parameter " << v;
            }
        }
    }

    void Feed(const std::string& s) {
        size_t i = 0;
        auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        while (i < s.size()) {
            const unsigned char b = byte(i);
            if (b == 0x1B) {
                ASSERT_LT(i + 1, s.size());
                ASSERT_EQ(s[i + 1], '[') << "only CSI sequences expected";
                size_t j = i + 2;
                const bool priv = j < s.size() && s[j] == '?';
                if (priv) ++j;
                std::vector<int> p;
                std::string num;
                bool any = false;
                while (j < s.size() && (isdigit(byte(j)) || s[j] == ';')) {
                    any = true;
                    if (s[j] == ';') p.push_back(num.empty() ? 0 : std::stoi(num)), num.clear();
                    else num += s[j];
                    ++j;
                }
                if (any) p.push_back(num.empty() ? 0 : std::stoi(num));
                const bool space = j < s.size() && s[j] == ' ';
                if (space) ++j;
                ASSERT_LT(j, s.size()) << "unterminated sequence";
                const char fin = s[j];
                const std::string seq = s.substr(i, j + 1 - i);
                i = j + 1;
                auto arg = [&](size_t k) { return k < p.size() && p[k] > 0 ? p[k] : 1; };
                if (!priv && !space && fin == 'H' && p.size() <= 2) {
                    r = std::min(arg(0), rows), c = std::min(arg(1), cols), pending = false;
                } else if (!priv && !space && fin == 'G' && p.size() <= 1) {
                    c = std::min(arg(0), cols), pending = false;
                } else if (!priv && !space && fin == 'J' && p == std::vector<int>{2}) {
                    for (auto& cell : cells) cell = {U' ', Sgr()};
                } else if (!priv && !space && fin == 'X' && p.size() <= 1) {
                    // As xterm erases: colours kept (the background only
                    // with bce), bold, dim and reverse not; the cursor stays.
                    std::string kept;
                    if (!fg.empty()) kept = fg;
                    if (bce && !bg.empty()) kept += (kept.empty() ? "" : ";") + bg;
                    for (int k = c; k < c + arg(0) && k <= cols; ++k) At(r, k) = {U' ', kept};
                } else if (!priv && !space && fin == 'm') {
                    Sgr(p);
                } else if (priv && !space && (fin == 'h' || fin == 'l') && p == std::vector<int>{25}) {
                    visible = fin == 'h';
                } else if ((space && !priv && fin == 'q') || (priv && !space && fin == 'c')) {
                    shape = seq;
                } else {
                    ADD_FAILURE() << "unexpected sequence ESC" << seq.substr(1);
                }
                continue;
            }
            ASSERT_GE(b, 0x20) << "control byte " << int(b);
            ASSERT_NE(b, 0x7F) << "DEL sent";
            size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
            ASSERT_NE(len, 0u) << "bad UTF-8 lead byte";
            ASSERT_LE(i + len, s.size());
            char32_t ch = len == 1 ? b : b & (len == 2 ? 0x1F : 0x0F);
            for (size_t k = 1; k < len; ++k) ch = (ch << 6) | (byte(i + k) & 0x3F);
            ASSERT_FALSE(ch >= 0x80 && ch < 0xA0) << "C1 control sent";
            Put(ch);
            i += len;
        }
    }
};

// ---- helpers ----

struct Grid {
    std::vector<uint8_t> cells = std::vector<uint8_t>(kScreenBytes);
    Grid(uint8_t ch = ' ', uint8_t attr = 0x07) {
        for (int i = 0; i < kScreenBytes; i += 2) cells[i] = ch, cells[i + 1] = attr;
    }
    void Set(int row, int col, uint8_t ch, uint8_t attr = 0x07) {
        cells[((row - 1) * kScreenCols + col - 1) * 2] = ch;
        cells[((row - 1) * kScreenCols + col - 1) * 2 + 1] = attr;
    }
    void Text(int row, int col, const std::string& s, uint8_t attr = 0x07) {
        for (size_t i = 0; i < s.size(); ++i) Set(row, col + static_cast<int>(i), s[i], attr);
    }
    const uint8_t* data() const { return cells.data(); }
};

TermCaps Caps(ColorDepth depth = ColorDepth::Ansi16) {
    TermCaps caps;
    caps.depth = depth;
    return caps;
}

std::string Frame(OutputState& st, const TermCaps& caps, const Grid& g, int row = 1, int col = 1,
                  CursorLook look = CursorLook::Normal) {
    std::string out;
    AppendFrame(out, st, caps, g.data(), row, col, look);
    return out;
}

// A state whose first frame (g, cursor at 1,1, Normal) has been sent.
OutputState Painted(const TermCaps& caps, const Grid& g, int rows = 25, int cols = 80) {
    OutputState st;
    InvalidateOutput(st, rows, cols);
    Frame(st, caps, g);
    return st;
}

// The terminal row on which a grid row is shown: a 24-row terminal leaves
// grid row 24 out (0) and shows row 25 on its last row.
int TermRowOf(int gridRow, int termRows) {
    if (termRows != 24) return gridRow;
    return gridRow < 24 ? gridRow : gridRow == 24 ? 0 : 24;
}

void ExpectShows(Emu& emu, const Grid& g, ColorDepth depth) {
    ASSERT_FALSE(emu.scrolled);
    std::vector<int> gridRowOf(emu.rows + 1, 0);
    for (int gr = 1; gr <= kScreenRows; ++gr)
        if (const int tr = TermRowOf(gr, emu.rows); tr > 0 && tr <= emu.rows) gridRowOf[tr] = gr;
    for (int r = 1; r <= emu.rows; ++r) {
        for (int c = 1; c <= emu.cols; ++c) {
            const Emu::Cell& cell = emu.At(r, c);
            if (gridRowOf[r] > 0 && c <= kScreenCols) {
                const uint8_t* p = g.data() + ((gridRowOf[r] - 1) * kScreenCols + c - 1) * 2;
                ASSERT_EQ(cell.ch, Cp437ToUnicode(p[0])) << "at " << r << "," << c;
                ASSERT_EQ(cell.sgr, AttrSgrParams(depth, p[1])) << "at " << r << "," << c;
            } else {
                ASSERT_EQ(cell.ch, U' ') << "outside at " << r << "," << c;
                ASSERT_EQ(cell.sgr, "") << "outside at " << r << "," << c;
            }
        }
    }
}

// ---- frames ----

TEST(TermOutput, FirstFrameClearsAndPaintsEverything) {
    Grid g('.', 0x07);
    g.Text(1, 1, "Title", 0x1F);
    g.Set(25, 80, '#', 0x4F);
    OutputState st;
    InvalidateOutput(st, 25, 80);
    const std::string out = Frame(st, Caps(), g, 3, 4);
    EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[2J\x1b[H\x1b[97;44mTitle\x1b[37;40m.", 0), 0u) << out;
    EXPECT_NE(out.find("\x1b[25H"), std::string::npos);  // each row starts with an absolute move
    EXPECT_EQ(out.substr(out.size() - 21), "\x1b[97;41m#\x1b[3;4H\x1b[?25h");
    Emu emu(25, 80);
    emu.Feed(out);
    ExpectShows(emu, g, ColorDepth::Ansi16);
    EXPECT_TRUE(emu.visible);
    EXPECT_EQ(emu.r, 3);
    EXPECT_EQ(emu.c, 4);
}

TEST(TermOutput, UnchangedFrameAppendsNothing) {
    Grid g('x', 0x1F);
    for (ColorDepth d : {ColorDepth::None, ColorDepth::Ansi8, ColorDepth::TrueColor}) {
        OutputState st = Painted(Caps(d), g);
        std::string out = "kept";
        AppendFrame(out, st, Caps(d), g.data(), 1, 1, CursorLook::Normal);
        EXPECT_EQ(out, "kept");
    }
}

TEST(TermOutput, OneChangedCellIsOneMoveAndOneCell) {
    Grid g;
    OutputState st = Painted(Caps(), g);
    g.Set(10, 37, 'x');
    EXPECT_EQ(Frame(st, Caps(), g), "\x1b[10;37Hx\x1b[H");
    g.Set(10, 1, 'y');
    EXPECT_EQ(Frame(st, Caps(), g, 10, 2), "\x1b[10Hy");  // the cursor is already there
    g.Set(10, 9, 'z');
    EXPECT_EQ(Frame(st, Caps(), g, 10, 2), "\x1b[9Gz\x1b[2G");  // same row: CHA
}

TEST(TermOutput, ConsecutiveCellsNeedNoMoves) {
    Grid g;
    OutputState st = Painted(Caps(), g);
    g.Text(5, 10, "hello");
    EXPECT_EQ(Frame(st, Caps(), g, 5, 15), "\x1b[5;10Hhello");
}

TEST(TermOutput, ShortGapIsResentLongGapIsMoved) {
    Grid g;
    g.Set(5, 11, 0xC4);  // ─, three bytes in UTF-8
    OutputState st = Painted(Caps(), g);
    g.Set(5, 10, 'a');
    g.Set(5, 12, 'b');
    g.Set(5, 40, 'c');
    EXPECT_EQ(Frame(st, Caps(), g), "\x1b[5;10Ha\xE2\x94\x80" "b\x1b[40Gc\x1b[H");
    // Two of them (six bytes) cost more than the move.
    g.Set(7, 11, 0xC4);
    g.Set(7, 12, 0xC4);
    st = Painted(Caps(), g);
    g.Set(7, 10, 'a');
    g.Set(7, 13, 'b');
    EXPECT_EQ(Frame(st, Caps(), g), "\x1b[7;10Ha\x1b[13Gb\x1b[H");
    // A gap in another attribute is never resent.
    g.Set(6, 11, ' ', 0x1F);
    st = Painted(Caps(), g);
    g.Set(6, 10, 'a');
    g.Set(6, 12, 'b');
    EXPECT_EQ(Frame(st, Caps(), g), "\x1b[6;10Ha\x1b[12Gb\x1b[H");
}

// Blanks go as one ECH where that is shorter than the spaces (and the move
// back it may cost), only where the terminal has ech, and only in
// renderings an erase keeps: a coloured background needs bce, bold and
// reverse never survive it.
TEST(TermOutput, RunsOfBlanksAreErasedWhereTheyComeOutRight) {
    TermCaps ech = Caps(ColorDepth::Color256);
    ech.eraseChars = ech.backColourErase = true;
    TermCaps noBce = ech;
    noBce.backColourErase = false;
    TermCaps mono = Caps(ColorDepth::None);
    mono.eraseChars = true;  // no bce: the default background is what it leaves
    struct Row {
        const char* what;
        const TermCaps* caps;
        uint8_t attr;
        int blanks;
        bool then;        // a changed cell right after the run
        bool erased;
    };
    const Row rows[] = {
        {"long run, bce", &ech, 0x1F, 30, false, true},
        {"short run", &ech, 0x1F, 4, false, false},
        {"the move back eats the saving", &ech, 0x1F, 8, true, false},
        {"worth the move back", &ech, 0x1F, 12, true, true},
        {"coloured, no bce", &noBce, 0x1F, 30, false, false},
        {"monochrome plain, no bce", &mono, 0x07, 30, false, true},
        {"monochrome bold", &mono, 0x0F, 30, false, false},
        {"monochrome reverse", &mono, 0x70, 30, false, false},
        {"no ech", &noBce, 0x1F, 30, false, false},
    };
    for (const Row& row : rows) {
        TermCaps caps = *row.caps;
        if (std::string(row.what) == "no ech") caps.eraseChars = false;
        Grid g('.', 0x07);
        OutputState st;
        InvalidateOutput(st, 25, 80);
        Emu emu(25, 80);
        emu.bce = caps.backColourErase;
        emu.Feed(Frame(st, caps, g));
        g.Text(6, 20, std::string(row.blanks, ' '), row.attr);
        if (row.then) g.Set(6, 20 + row.blanks, 'x', row.attr);
        const std::string out = Frame(st, caps, g, 3, 3, CursorLook::Hidden);
        const std::string erase = "\x1b[" + std::to_string(row.blanks) + "X";
        EXPECT_EQ(out.find(erase) != std::string::npos, row.erased) << row.what << ": " << out;
        EXPECT_EQ(out.find(std::string(row.blanks, ' ')) == std::string::npos, row.erased) << row.what;
        emu.Feed(out);
        ExpectShows(emu, g, caps.depth);
    }
}

// A hidden cursor is left where the last cell put it.
TEST(TermOutput, HiddenCursorIsNotMoved) {
    Grid g;
    OutputState st = Painted(Caps(), g);
    Frame(st, Caps(), g, 1, 1, CursorLook::Hidden);
    g.Set(10, 37, 'x');
    EXPECT_EQ(Frame(st, Caps(), g, 1, 1, CursorLook::Hidden), "\x1b[10;37Hx");
    g.Set(10, 38, 'y');  // the writer still knows where the cursor is
    EXPECT_EQ(Frame(st, Caps(), g, 20, 20, CursorLook::Hidden), "y");
    EXPECT_EQ(Frame(st, Caps(), g, 20, 20, CursorLook::Normal), "\x1b[20;20H\x1b[?25h");
}

TEST(TermOutput, SgrOnlyWhenTheAttributeChanges) {
    Grid g;
    OutputState st = Painted(Caps(), g);
    g.Text(3, 1, "ab", 0x1F);
    g.Text(3, 3, "cd", 0x17);
    g.Text(3, 5, "e", 0x17);
    EXPECT_EQ(Frame(st, Caps(), g, 3, 6), "\x1b[3H\x1b[97;44mab\x1b[37mcde");
    g.Set(4, 1, 'f', 0x17);  // the terminal is still in 0x17
    EXPECT_EQ(Frame(st, Caps(), g, 4, 2), "\x1b[4Hf");
    g.Set(4, 2, 'g', 0x10);  // only the foreground changes
    EXPECT_EQ(Frame(st, Caps(), g, 4, 3), "\x1b[30mg");
}

TEST(TermOutput, SgrSendsOnlyTheChangedPartOrAResetWhenShorter) {
    Grid g(' ', 0x07);
    const TermCaps tc = Caps(ColorDepth::TrueColor);
    OutputState st = Painted(tc, g);
    g.Set(2, 1, 'a', 0x17);
    EXPECT_EQ(Frame(st, tc, g, 2, 2), "\x1b[2H\x1b[48;2;0;0;170ma");
    const TermCaps mono = Caps(ColorDepth::None);
    st = Painted(mono, Grid(' ', 0x0F));
    Grid h(' ', 0x0F);
    h.Set(1, 1, 'a', 0x3F);  // bold -> bold + reverse: only the 7
    h.Set(1, 2, 'b', 0x07);  // -> plain: a reset is shortest
    h.Set(1, 3, 'c', 0x17);  // renders like 0x07: nothing
    h.Set(1, 4, 'd', 0x08);  // -> dim
    h.Set(1, 5, 'e', 0x0F);  // dim -> bold: "0;1" is shorter than "22;1"
    EXPECT_EQ(Frame(st, mono, h, 1, 6), "\x1b[7ma\x1b[0mbc\x1b[2md\x1b[0;1me");
}

// attr -> the SGR parameters it is shown with, per colour depth.
TEST(TermOutput, ColourMappingPerDepth) {
    struct Case {
        ColorDepth depth;
        uint8_t attr;
        const char* params;
    };
    const Case cases[] = {
        {ColorDepth::Ansi16, 0x07, "37;40"},
        {ColorDepth::Ansi16, 0x1F, "97;44"},
        {ColorDepth::Ansi16, 0x4F, "97;41"},
        {ColorDepth::Ansi16, 0x06, "33;40"},  // brown: ANSI yellow
        {ColorDepth::Ansi16, 0x43, "36;41"},
        {ColorDepth::Ansi16, 0x0B, "96;40"},
        {ColorDepth::Ansi16, 0x08, "90;40"},
        {ColorDepth::Ansi16, 0x9E, "93;104"},
        {ColorDepth::Ansi16, 0xF0, "30;107"},
        {ColorDepth::Ansi8, 0x07, "37;40"},
        {ColorDepth::Ansi8, 0x1F, "1;37;44"},
        {ColorDepth::Ansi8, 0x08, "1;30;40"},
        {ColorDepth::Ansi8, 0x19, "1;34;44"},  // bold blue on blue: bright on a console
        {ColorDepth::Ansi8, 0xCE, "1;33;41"},
        {ColorDepth::Ansi8, 0x91, "37;44"},  // blue on light blue would vanish
        {ColorDepth::Ansi8, 0xF7, "30;47"},  // grey on white would vanish
        {ColorDepth::Ansi8, 0x77, "37;47"},  // invisible on the PC too
        {ColorDepth::Color256, 0x06, "38;5;130;48;5;16"},
        {ColorDepth::Color256, 0x07, "38;5;248;48;5;16"},
        {ColorDepth::Color256, 0x1F, "38;5;231;48;5;19"},
        {ColorDepth::Color256, 0x08, "38;5;240;48;5;16"},
        {ColorDepth::Color256, 0x4E, "38;5;227;48;5;124"},
        {ColorDepth::TrueColor, 0x06, "38;2;170;85;0;48;2;0;0;0"},
        {ColorDepth::TrueColor, 0x1F, "38;2;255;255;255;48;2;0;0;170"},
        {ColorDepth::TrueColor, 0xD9, "38;2;85;85;255;48;2;255;85;255"},
        {ColorDepth::None, 0x07, ""},
        {ColorDepth::None, 0x17, ""},
        {ColorDepth::None, 0x1F, "1"},
        {ColorDepth::None, 0x0F, "1"},
        {ColorDepth::None, 0x0B, "1"},
        {ColorDepth::None, 0x43, ""},
        {ColorDepth::None, 0x4F, "1"},
        {ColorDepth::None, 0x3B, "1;7"},
        {ColorDepth::None, 0x38, "7"},
        {ColorDepth::None, 0x40, "7"},
        {ColorDepth::None, 0x70, "7"},
        {ColorDepth::None, 0x10, "7"},
        {ColorDepth::None, 0x08, "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttrSgrParams(c.depth, c.attr), c.params) << "depth " << int(c.depth) << " attr "
                                                             << std::hex << int(c.attr);
}

// Monochrome keeps the program's highlights apart; with eight colours no text
// takes the colour of its background unless it had it on the PC.
TEST(TermOutput, FallbacksStayReadable) {
    const std::pair<uint8_t, uint8_t> pairs[] = {{0x1F, 0x17}, {0x0B, 0x43}, {0x4F, 0x07},
                                                 {0x4F, 0x17}, {0x70, 0x07}, {0x08, 0x07}};
    for (auto [a, b] : pairs)
        EXPECT_NE(AttrSgrParams(ColorDepth::None, a), AttrSgrParams(ColorDepth::None, b))
            << std::hex << int(a) << " vs " << int(b);
    for (int a = 0; a < 256; ++a) {
        const std::string p = AttrSgrParams(ColorDepth::Ansi8, static_cast<uint8_t>(a));
        const bool bold = p.rfind("1;", 0) == 0;
        const size_t fgAt = bold ? 2 : 0;
        const char fg = p[fgAt + 1], bg = p[fgAt + 4];
        if (fg == bg && !bold) {
            EXPECT_EQ(a & 0x0F, a >> 4) << std::hex << a;
        }
    }
}

// Every pair of attributes a screen sets against each other to show what is
// selected stays apart in monochrome, where only bold, dim and reverse are
// left to tell them.
TEST(TermOutput, MonochromeKeepsEverySelectionApart) {
    struct Pair {
        uint8_t selected, other;
        const char* where;
    };
    const Pair pairs[] = {
        {0x3B, 0x1F, "browser: the cursor's row against the other rows; a flag being toggled against the labels"},
        {0x39, 0x1F, "description edited in place: its highlighted text against the other rows"},
        {0x17, 0x1F, "description edited in place: the text being typed against the other rows"},
        {0x3B, 0x4F, "pick list: the highlighted archiver against the others"},
        {0x3B, 0x4C, "pick list: the highlighted archiver against its box"},
        {0x3B, 0x1B, "editors: a field's highlighted text, or a toggle, against the other values"},
        {0x17, 0x1B, "editors: the text being typed against the other values"},
        {0x3B, 0x17, "editors: a field's highlighted text against the text typed after it"},
        {0x1F, 0x17, "editors: the CD label's name while enabled against disabled"},
        {0x1A, 0x12, "global change: a field's selection mark against a disabled one"},
        {0x0B, 0x43, "progress bar: the filled part against the rest"},
    };
    for (const Pair& p : pairs)
        EXPECT_NE(AttrSgrParams(ColorDepth::None, p.selected), AttrSgrParams(ColorDepth::None, p.other))
            << p.where << ": " << std::hex << int(p.selected) << " vs " << int(p.other);
}

TEST(TermOutput, TooSmallTerminalShowsACentredMessageOnce) {
    Grid g('x');
    OutputState st;
    InvalidateOutput(st, 20, 60);
    EXPECT_EQ(Frame(st, Caps(), g),
              "\x1b[?25l\x1b[0m\x1b[2J\x1b[10;10HDAXOR needs a terminal of at least 80 x 24");
    EXPECT_TRUE(st.tooSmallShown);
    g.Set(1, 1, 'y');
    EXPECT_EQ(Frame(st, Caps(), g), "");

    InvalidateOutput(st, 24, 30);  // narrower than the message: cut
    EXPECT_EQ(Frame(st, Caps(), g),
              "\x1b[?25l\x1b[0m\x1b[2J\x1b[12;1HDAXOR needs a terminal of at l");

    InvalidateOutput(st, 25, 80);  // big enough again: everything comes back
    Emu emu(25, 80);
    emu.Feed(Frame(st, Caps(), g, 2, 2));
    ExpectShows(emu, g, ColorDepth::Ansi16);
    EXPECT_TRUE(emu.visible);
    EXPECT_FALSE(st.tooSmallShown);

    // Also when the size is set without an invalidation.
    st.termCols = 79;
    ASSERT_NE(Frame(st, Caps(), g, 2, 2), "");
    st.termCols = 80;
    Emu again(25, 80);
    again.Feed(Frame(st, Caps(), g, 2, 2));
    ExpectShows(again, g, ColorDepth::Ansi16);
}

TEST(TermOutput, ScreenShownFromEightyByTwentyFour) {
    struct Size {
        int rows, cols;
        bool shown;
    };
    const Size sizes[] = {
        {25, 80, true}, {24, 80, true}, {24, 200, true}, {60, 132, true},
        {23, 80, false}, {24, 79, false}, {60, 79, false}, {10, 40, false},
        {0, 0, true},  // size unknown: taken as big enough
    };
    for (const Size& z : sizes) {
        OutputState st;
        InvalidateOutput(st, z.rows, z.cols);
        EXPECT_EQ(ProgramScreenShown(st), z.shown) << z.rows << " x " << z.cols;
        const std::string out = Frame(st, Caps(), Grid('x'));
        EXPECT_EQ(out.find("needs a terminal") != std::string::npos, !z.shown) << z.rows << " x " << z.cols;
    }
}

// 24 rows: grid row 24 left out, the status line on the last row, and the
// cursor placed by the same rule.
TEST(TermOutput, TwentyFourRowsLeaveOutGridRowTwentyFour) {
    Grid g(0xB1, 0x07);
    for (int r = 1; r <= 25; ++r) g.Text(r, 1, "row" + std::to_string(r), 0x1F);
    g.Set(25, 80, '#', 0x4F);
    for (int cols : {80, 100}) {
        OutputState st;
        InvalidateOutput(st, 24, cols);
        Emu emu(24, cols);
        emu.Feed(Frame(st, Caps(), g, 25, 7));
        ExpectShows(emu, g, ColorDepth::Ansi16);  // includes: nothing scrolled
        EXPECT_TRUE(emu.visible);
        EXPECT_EQ(emu.r, 24);
        EXPECT_EQ(emu.c, 7);

        // A change on grid row 24 sends nothing but the cursor; one on row 25
        // reaches the last terminal row.
        g.Text(24, 10, "unseen", 0x4F);
        EXPECT_EQ(Frame(st, Caps(), g, 25, 7), "");
        g.Text(25, 70, "seen", 0x4F);
        emu.Feed(Frame(st, Caps(), g, 23, 5));
        ExpectShows(emu, g, ColorDepth::Ansi16);
        EXPECT_EQ(emu.r, 23);
        EXPECT_EQ(emu.c, 5);

        // A cursor on the row left out is hidden, and comes back elsewhere.
        emu.Feed(Frame(st, Caps(), g, 24, 3, CursorLook::Underline));
        EXPECT_FALSE(emu.visible);
        emu.Feed(Frame(st, Caps(), g, 12, 3, CursorLook::Underline));
        EXPECT_TRUE(emu.visible);
        EXPECT_EQ(emu.r, 12);
        EXPECT_EQ(emu.c, 3);
        ExpectShows(emu, g, ColorDepth::Ansi16);
    }
}

// The height changes under a painted screen without an invalidation: the
// rows below 23 sit elsewhere now, and everything is drawn again.
TEST(TermOutput, ChangingBetweenTwentyFourAndTwentyFiveRowsRepaints) {
    Grid g('.', 0x07);
    for (int r = 1; r <= 25; ++r) g.Text(r, 2, std::to_string(r), 0x1E);
    OutputState st;
    InvalidateOutput(st, 25, 80);
    Frame(st, Caps(), g);
    for (int rows : {24, 25, 24}) {
        st.termRows = rows;
        Emu emu(rows, 80);
        emu.Feed(Frame(st, Caps(), g, 25, 1));
        ExpectShows(emu, g, ColorDepth::Ansi16);
        EXPECT_EQ(emu.r, rows);
    }
}

TEST(TermOutput, LargerTerminalShowsTheScreenTopLeft) {
    Grid g(0xB1, 0x1E);
    OutputState st;
    InvalidateOutput(st, 40, 120);
    Emu emu(40, 120);
    emu.Feed(Frame(st, Caps(ColorDepth::Color256), g, 25, 80));
    ExpectShows(emu, g, ColorDepth::Color256);
    g.Set(25, 80, 'X', 0x4F);
    g.Set(1, 1, 'Y', 0x4F);
    emu.Feed(Frame(st, Caps(ColorDepth::Color256), g, 25, 80));
    ExpectShows(emu, g, ColorDepth::Color256);
}

TEST(TermOutput, BottomRightCellNeverScrolls) {
    Grid g('z', 0x07);
    OutputState st;
    InvalidateOutput(st, 25, 80);
    Emu emu(25, 80);
    emu.Feed(Frame(st, Caps(), g, 25, 80));
    for (int i = 0; i < 3; ++i) {
        g.Set(25, 79, 'a' + i);
        g.Set(25, 80, 'b' + i);
        g.Set(1, 1, 'c' + i);
        emu.Feed(Frame(st, Caps(), g, 25, 80));
        ExpectShows(emu, g, ColorDepth::Ansi16);  // includes: no scroll
        EXPECT_EQ(emu.r, 25);
        EXPECT_EQ(emu.c, 80);
    }
}

TEST(TermOutput, CursorIsClamped) {
    Grid g;
    OutputState st = Painted(Caps(), g);
    EXPECT_EQ(Frame(st, Caps(), g, 0, 200), "\x1b[80G");
    EXPECT_EQ(Frame(st, Caps(), g, 99, -5), "\x1b[25H");
}

// From a cursor that is visible and Normal, the bytes for each next look.
TEST(TermOutput, CursorLooksPerCapabilities) {
    TermCaps plain;
    TermCaps decscusr;
    decscusr.cursorShapes = true;
    TermCaps withReset = decscusr;
    withReset.cursorShapeReset = "\x1b[2 q";
    TermCaps console;
    console.linuxConsole = true;
    struct Case {
        const TermCaps* caps;
        CursorLook look;
        const char* bytes;
    };
    const Case cases[] = {
        {&plain, CursorLook::Normal, ""},
        {&plain, CursorLook::Block, ""},
        {&plain, CursorLook::Hidden, "\x1b[?25l"},
        {&decscusr, CursorLook::Block, "\x1b[2 q"},
        {&decscusr, CursorLook::Underline, "\x1b[4 q"},
        {&decscusr, CursorLook::Hidden, "\x1b[?25l"},
        {&withReset, CursorLook::Block, ""},  // the default is a block there
        {&withReset, CursorLook::Underline, "\x1b[4 q"},
        {&console, CursorLook::Block, "\x1b[?8c"},
        {&console, CursorLook::Underline, "\x1b[?2c"},
        {&console, CursorLook::Hidden, "\x1b[?25l"},
    };
    Grid g;
    for (const Case& c : cases) {
        OutputState st = Painted(*c.caps, g);
        EXPECT_EQ(Frame(st, *c.caps, g, 1, 1, c.look), c.bytes) << int(c.look);
        EXPECT_EQ(Frame(st, *c.caps, g, 1, 1, c.look), "");  // no change, nothing sent
    }
    // Back from hidden: shown, and the shape set again.
    struct Back {
        const TermCaps* caps;
        CursorLook look;
        const char* bytes;
    };
    const Back back[] = {
        {&plain, CursorLook::Block, "\x1b[?25h"},
        {&decscusr, CursorLook::Normal, "\x1b[?25h\x1b[0 q"},
        {&withReset, CursorLook::Normal, "\x1b[?25h\x1b[2 q"},
        {&decscusr, CursorLook::Underline, "\x1b[?25h\x1b[4 q"},
        {&console, CursorLook::Normal, "\x1b[?25h\x1b[?0c"},
        {&console, CursorLook::Block, "\x1b[?25h\x1b[?8c"},
    };
    for (const Back& b : back) {
        OutputState st = Painted(*b.caps, g);
        Frame(st, *b.caps, g, 1, 1, CursorLook::Hidden);
        EXPECT_EQ(Frame(st, *b.caps, g, 1, 1, b.look), b.bytes) << int(b.look);
    }
    // The first frame sets the look in full.
    OutputState st;
    InvalidateOutput(st, 25, 80);
    const std::string first = Frame(st, console, g, 1, 1, CursorLook::Underline);
    EXPECT_EQ(first.substr(first.size() - 14), "\x1b[H\x1b[?25h\x1b[?2c");
}

TEST(TermOutput, CursorHiddenWhileALargeFrameIsDrawn) {
    Grid g;
    TermCaps caps = Caps();
    caps.cursorShapes = true;
    OutputState st = Painted(caps, g);
    Frame(st, caps, g, 1, 1, CursorLook::Block);
    g.Set(2, 2, 'a');  // small: the cursor stays
    EXPECT_EQ(Frame(st, caps, g, 1, 1, CursorLook::Block), "\x1b[2;2Ha\x1b[H");
    for (int r = 5; r <= 20; ++r) g.Text(r, 1, std::string(60, 'q'));
    const std::string out = Frame(st, caps, g, 1, 1, CursorLook::Block);
    EXPECT_EQ(out.rfind("\x1b[?25l\x1b[5H", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 9), "\x1b[H\x1b[?25h");  // shown again, same shape
}

TEST(TermOutput, ResetSequencePerCapabilities) {
    TermCaps caps;
    EXPECT_EQ(ResetSequence(caps), "\x1b[0m\x1b[?25h");
    caps.cursorShapes = true;
    EXPECT_EQ(ResetSequence(caps), "\x1b[0m\x1b[?25h\x1b[0 q");
    caps.cursorShapeReset = "\x1b[2 q";
    EXPECT_EQ(ResetSequence(caps), "\x1b[0m\x1b[?25h\x1b[2 q");
    caps.linuxConsole = true;
    EXPECT_EQ(ResetSequence(caps), "\x1b[0m\x1b[?25h\x1b[?0c");
}

// Random screens and random changes, in every depth and some sizes: the
// terminal always ends up showing the grid, with the cursor in place.
TEST(TermOutput, RandomFramesAlwaysShowTheGrid) {
    std::mt19937 rng(437);
    const std::pair<int, int> sizes[] = {{25, 80}, {30, 100}, {24, 80}};
    for (ColorDepth d : {ColorDepth::None, ColorDepth::Ansi8, ColorDepth::Ansi16,
                         ColorDepth::Color256, ColorDepth::TrueColor}) {
        for (auto [rows, cols] : sizes) {
          // Without ech, with ech and bce, with ech alone.
          for (int erase = 0; erase < 3; ++erase) {
            TermCaps caps = Caps(d);
            caps.cursorShapes = true;
            caps.eraseChars = erase > 0;
            caps.backColourErase = erase == 1;
            Grid g;
            OutputState st;
            InvalidateOutput(st, rows, cols);
            Emu emu(rows, cols);
            emu.bce = caps.backColourErase;
            for (int frame = 0; frame < 60; ++frame) {
                const int changes = frame % 10 == 0 ? 2000 : static_cast<int>(rng() % 40);
                const uint8_t attrs[] = {0x07, 0x1F, 0x17, 0x4F, 0x0B, 0x43, 0x08,
                                         static_cast<uint8_t>(rng())};
                for (int k = 0; k < changes; ++k) {
                    const int row = 1 + static_cast<int>(rng() % 25);
                    const int col = 1 + static_cast<int>(rng() % 80);
                    g.Set(row, col, static_cast<uint8_t>(rng() % 3 ? rng() : ' '), attrs[rng() % 8]);
                }
                // A run of blanks now and then, ending anywhere up to the
                // last column, for the erase to be tried on.
                if (frame % 3 == 0) {
                    const int row = 1 + static_cast<int>(rng() % 25), col = 1 + static_cast<int>(rng() % 60);
                    g.Text(row, col, std::string(1 + rng() % (81 - col), ' '), attrs[rng() % 8]);
                }
                const int cr = 1 + static_cast<int>(rng() % 25), cc = 1 + static_cast<int>(rng() % 80);
                const CursorLook look = static_cast<CursorLook>(rng() % 4);
                emu.Feed(Frame(st, caps, g, cr, cc, look));
                ExpectShows(emu, g, d);
                const int tr = TermRowOf(cr, rows);
                ASSERT_EQ(emu.visible, look != CursorLook::Hidden && tr > 0);
                if (emu.visible) {
                    ASSERT_EQ(emu.r, tr);
                    ASSERT_EQ(emu.c, cc);
                }
            }
          }
        }
    }
}

}  // namespace
