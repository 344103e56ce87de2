// The output writer. Everything here is string building: the terminal back
// end hands the result to one write().
//
// What the writer sends, and why:
//
// * Only changed cells. OutputState::shown is the writer's copy of what the
//   terminal shows; a cell is sent when the grid differs from it (or when the
//   state is not valid, after which everything is sent once).
//
// * Cursor moves are absolute: CSI <c> G within a row, CSI <r>;<c> H (CSI <r> H
//   for column 1, CSI H for the corner) otherwise. Consecutive changed cells
//   need no move at all, and a gap of a few unchanged cells that already have
//   the current attribute is re-sent when that is shorter than the move.
//   Relative moves (CSI n C and friends) would sometimes save a byte, but they
//   build on the writer's idea of where the cursor is; should the terminal
//   ever draw a glyph wider than the writer assumed, an absolute move repairs
//   the damage at the next move, a relative one carries it along.
//
// * After writing column 80 the position is taken as unknown when the
//   terminal is exactly 80 columns wide: depending on am/xenl the cursor then
//   sits at column 80 with a wrap pending, or has wrapped already. The next
//   move is therefore always an absolute CSI H, which never triggers the
//   pending wrap. In particular, after the bottom-right cell of an exactly
//   80 x 25 terminal nothing printable follows before an absolute move, so a
//   terminal with the usual am+xenl (xterm and its descendants, VTE, konsole,
//   tmux, screen, the Linux console -- all checked with infocmp) does not
//   scroll. (A terminal with am but without xenl would scroll on that very
//   cell; none of the terminals DAXOR runs on is one.) On a wider terminal
//   the cursor is simply at column 81 after column 80, which is taken as
//   unknown too: the next cell is on another row anyway.
//
// * A run of blanks in one rendering is erased (ECH, CSI n X) rather than
//   sent space by space when the terminal has ech and that is shorter, move
//   back included: ECH leaves the cursor at the run's first cell. Erased
//   cells take the current background only where terminfo says bce (else
//   the terminal's default background, which is right only when the
//   rendering has none), and never bold, dim or reverse (xterm and libvterm
//   reset those in erased cells), so runs in such renderings are sent as
//   spaces.
//
// * The cursor is not moved to its place when it is hidden: nobody sees it,
//   and the next frame's first move is absolute or starts from where it is.
//
// * SGR only when the attribute's rendering differs from the terminal's
//   current SGR state; then either only the parts that changed (fg, bg,
//   bold/dim via 22, reverse via 27) or a reset followed by the full
//   attribute, whichever is shorter. Attributes that render alike (many do in
//   monochrome) count as equal.
//
// * Colours: attribute bits 0-3 foreground, 4-7 background; bit 7 is taken as
//   a bright background (what DOS programs get with blinking switched off,
//   and what a terminal can show) rather than blink. PC colour numbers have
//   blue and red swapped against ANSI (bits 0 and 2). The per-depth mappings
//   are described at MakeStyle below.
//
// * The cursor is hidden while a large frame is drawn (so that it is not
//   seen running across the screen when the terminal shows a frame half
//   done) and shown again at its place; small frames, which a terminal takes
//   in one read, leave it alone.
//
// * A terminal of exactly 24 rows (the default of most terminals and SSH
//   clients) shows the grid without its row 24: every screen keeps only the
//   background and the lowest shadows there, so rows 1-23 stay where they
//   are and the status line (row 25) becomes terminal row 24. A cursor on
//   the row left out is hidden rather than shown on a row it does not
//   belong to. Fewer rows, or fewer than 80 columns, get the message.
#include "terminal/cell_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "terminal/cp437.h"

namespace {

constexpr std::string_view kHide = "\x1b[?25l";
constexpr std::string_view kShow = "\x1b[?25h";
constexpr std::string_view kClear = "\x1b[0m\x1b[2J";
constexpr std::string_view kTooSmallMessage = "DAXOR needs a terminal of at least 80 x 24";
// The grid row a 24-row terminal does without.
constexpr int kLeftOutRow = 24;
// Frames whose cells take more bytes than this are drawn with the cursor hidden.
constexpr size_t kHideWhileDrawingBytes = 256;
constexpr int kRowBytes = kScreenCols * 2;

void AppendInt(std::string& out, int v) {
    char buf[12];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

int Digits(int v) { return v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4; }

// ---- colours ----

struct Rgb {
    int r, g, b;
};

// The VGA text-mode palette, PC colour order.
constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// PC colour (0-7) to ANSI colour (0-7): swap the blue and red bits.
int PcToAnsi(int c) { return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2); }

// The xterm 256-colour entry nearest to an RGB colour, looking only at the
// 6x6x6 cube and the grey ramp (16-255): entries 0-15 are the user's theme
// and could be anything.
int Nearest256(Rgb c) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    auto dist = [&](int r, int g, int b) {
        return (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
    };
    int best = 16, bestDist = 1 << 30;
    for (int i = 16; i < 256; ++i) {
        int r, g, b;
        if (i < 232) {
            r = kLevels[(i - 16) / 36];
            g = kLevels[(i - 16) / 6 % 6];
            b = kLevels[(i - 16) % 6];
        } else {
            r = g = b = 8 + 10 * (i - 232);
        }
        int d = dist(r, g, b);
        if (d < bestDist) best = i, bestDist = d;
    }
    return best;
}

// How an attribute is rendered: the SGR parts. fg/bg hold the colour
// parameters ("34", "38;2;0;0;170"); empty means the terminal's default.
struct Style {
    bool bold = false, dim = false, rev = false;
    std::string fg, bg;
    bool operator==(const Style&) const = default;
};

// Perceived brightness of a PC colour, 0-255.
int Luma(int pc) {
    const Rgb& c = kVga[pc];
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}

Style MakeStyle(ColorDepth depth, uint8_t attr) {
    const int fg = attr & 0x0F, bg = attr >> 4;
    Style s;
    switch (depth) {
        case ColorDepth::None: {
            // Monochrome has bold, dim and reverse to tell apart what colour
            // told apart, and the screens set attributes against each other
            // in pairs: the list's cursor row 0x3B against the other rows
            // 0x1F, the pick list's highlight 0x3B against its other items
            // 0x4F inside a red box, a field's highlighted text 0x3B or 0x39
            // against the values around it in 0x1B or 0x1F. The highlights
            // are on light grounds (cyan, grey), the boxes on dark ones
            // (blue, red, magenta) whose frames already show where they are.
            // So a light background becomes reverse video, as does one that
            // is lighter than its text (a "dark on light" bar); black, blue,
            // red and magenta grounds stay plain. Giving the red and magenta
            // boxes reverse as well would make the pick list's items and its
            // highlight the same reverse bold. A bright foreground is bold;
            // dark grey (the shadow, 0x08, and box edges) is dim, which
            // terminals without it show as normal. So:
            //   0x07 plain, 0x0F bold, 0x08 dim, 0x17 plain, 0x1F bold,
            //   0x3B reverse bold, 0x70 reverse, 0x4F bold, 0x43 plain.
            constexpr int kLightGround = 85;  // dark grey and everything lighter
            s.rev = Luma(bg) >= kLightGround || Luma(bg) > Luma(fg);
            s.bold = fg >= 9;
            s.dim = fg == 8 && !s.rev;
            break;
        }
        case ColorDepth::Ansi8: {
            // Eight colours: a bright foreground is bold plus the normal
            // colour (8-colour terminals show bold as bright); a bright
            // background becomes its normal colour. Should that leave plain
            // text in the colour of its background (0x91 blue on light blue
            // as blue on blue) while the PC showed two different colours, the
            // text gets black on a light background and light grey on a dark
            // one instead.
            int f = fg & 7;
            const int b = bg & 7;
            s.bold = (fg & 8) != 0;
            if (!s.bold && f == b && fg != bg) {
                const bool lightBg = b == 2 || b == 3 || b == 6 || b == 7;
                f = lightBg ? 0 : 7;
            }
            s.fg = std::to_string(30 + PcToAnsi(f));
            s.bg = std::to_string(40 + PcToAnsi(b));
            break;
        }
        case ColorDepth::Ansi16:
            // The terminal's own sixteen colours: 30-37/90-97, 40-47/100-107.
            s.fg = std::to_string((fg < 8 ? 30 : 90) + PcToAnsi(fg & 7));
            s.bg = std::to_string((bg < 8 ? 40 : 100) + PcToAnsi(bg & 7));
            break;
        case ColorDepth::Color256:
            // The cube entries nearest to the VGA colours (brown 130 #AF5F00,
            // light grey 248 #A8A8A8, ...), so that the screen looks like a PC
            // whatever theme the terminal's first sixteen colours have.
            s.fg = "38;5;" + std::to_string(Nearest256(kVga[fg]));
            s.bg = "48;5;" + std::to_string(Nearest256(kVga[bg]));
            break;
        case ColorDepth::TrueColor: {
            // The VGA palette exactly.
            auto rgb = [](const char* p, const Rgb& c) {
                return p + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" +
                       std::to_string(c.b);
            };
            s.fg = rgb("38;2;", kVga[fg]);
            s.bg = rgb("48;2;", kVga[bg]);
            break;
        }
    }
    return s;
}

constexpr int kResetStyle = 256;  // index of the state after CSI 0 m

struct Palette {
    std::array<Style, 257> style;
    std::array<int, 257> id;  // equal ids <=> equal renderings
};

Palette BuildPalette(ColorDepth depth) {
    Palette p;
    for (int a = 0; a < 256; ++a) p.style[a] = MakeStyle(depth, static_cast<uint8_t>(a));
    p.style[kResetStyle] = Style{};
    for (int i = 0; i < 257; ++i) {
        int j = 0;
        while (!(p.style[j] == p.style[i])) ++j;
        p.id[i] = j;
    }
    return p;
}

const Palette& PaletteFor(ColorDepth depth) {
    static const std::array<Palette, 5> all = {
        BuildPalette(ColorDepth::None),     BuildPalette(ColorDepth::Ansi8),
        BuildPalette(ColorDepth::Ansi16),   BuildPalette(ColorDepth::Color256),
        BuildPalette(ColorDepth::TrueColor),
    };
    int i = static_cast<int>(depth);
    if (i < 0 || i > 4) i = static_cast<int>(ColorDepth::Ansi16);
    return all[i];
}

// A list of SGR parameters, joined with ';'.
struct Params {
    std::string_view part[8];
    int n = 0;
    void Add(std::string_view p) { part[n++] = p; }
    size_t Length() const {
        size_t len = n > 0 ? n - 1 : 0;
        for (int i = 0; i < n; ++i) len += part[i].size();
        return len;
    }
    void AppendTo(std::string& out) const {
        for (int i = 0; i < n; ++i) {
            if (i) out += ';';
            out += part[i];
        }
    }
};

// The parameters that select `to` from the reset state.
void FullParams(Params& p, const Style& to) {
    if (to.bold) p.Add("1");
    if (to.dim) p.Add("2");
    if (to.rev) p.Add("7");
    if (!to.fg.empty()) p.Add(to.fg);
    if (!to.bg.empty()) p.Add(to.bg);
}

// Appends the SGR that takes the terminal from `from` (nullptr: unknown) to `to`.
void AppendSgr(std::string& out, const Style* from, const Style& to) {
    Params reset;
    reset.Add("0");
    FullParams(reset, to);
    const Params* chosen = &reset;
    Params inc;
    if (from) {
        if ((from->bold && !to.bold) || (from->dim && !to.dim)) {
            inc.Add("22");  // normal intensity: ends bold and dim alike
            if (to.bold) inc.Add("1");
            if (to.dim) inc.Add("2");
        } else {
            if (to.bold && !from->bold) inc.Add("1");
            if (to.dim && !from->dim) inc.Add("2");
        }
        if (from->rev != to.rev) inc.Add(to.rev ? "7" : "27");
        if (from->fg != to.fg) inc.Add(to.fg.empty() ? std::string_view("39") : to.fg);
        if (from->bg != to.bg) inc.Add(to.bg.empty() ? std::string_view("49") : to.bg);
        if (inc.Length() < reset.Length()) chosen = &inc;
    }
    if (chosen->n == 0) return;
    out += "\x1b[";
    chosen->AppendTo(out);
    out += 'm';
}

// ---- cursor looks ----

// The shape part of a visible cursor's look; empty when the terminal cannot
// change shapes.
std::string_view ShapeSequence(const TermCaps& caps, CursorLook look) {
    if (caps.linuxConsole) {
        switch (look) {
            case CursorLook::Block: return "\x1b[?8c";
            case CursorLook::Underline: return "\x1b[?2c";
            default: return "\x1b[?0c";
        }
    }
    if (caps.cursorShapes) {
        switch (look) {
            case CursorLook::Block: return "\x1b[2 q";
            case CursorLook::Underline: return "\x1b[4 q";
            default:
                return caps.cursorShapeReset.empty() ? std::string_view("\x1b[0 q")
                                                     : std::string_view(caps.cursorShapeReset);
        }
    }
    return {};
}

// ---- the frame being built ----

struct Frame {
    std::string& out;
    const Palette& pal;
    const uint8_t* grid;
    const TermCaps& caps;
    bool shortLayout;  // a 24-row terminal: grid row 24 left out
    int row, col;      // the terminal's cursor, 1-based; -1 unknown
    int styleId;       // Palette::id of the terminal's SGR state; -1 unknown
    int attr;          // the attribute last selected, -1 none

    // The grid row that terminal row r shows.
    int GridRow(int r) const { return shortLayout && r >= kLeftOutRow ? r + 1 : r; }

    // Moves the terminal's cursor to its row r, column c.
    void MoveTo(int r, int c) {
        if (row == r && col == c) return;
        if (row == r && col > 0) {
            const size_t chaLen = c == 1 ? 3 : 3 + Digits(c);
            if (c > col && static_cast<size_t>(c - col) < chaLen && styleId >= 0 &&
                ResendIsShorter(GridRow(r), col, c, chaLen)) {
                const uint8_t* cell = grid + (GridRow(r) - 1) * kRowBytes;
                for (int k = col; k < c; ++k) out += Cp437ToUtf8(cell[(k - 1) * 2]);
                col = c;
                return;
            }
            out += "\x1b[";
            if (c != 1) AppendInt(out, c);
            out += 'G';
            col = c;
            return;
        }
        out += "\x1b[";
        if (r != 1 || c != 1) {
            AppendInt(out, r);
            if (c != 1) {
                out += ';';
                AppendInt(out, c);
            }
        }
        out += 'H';
        row = r;
        col = c;
    }

    // Whether re-sending the (unchanged) cells from..to-1 of grid row g is
    // shorter than a move of moveLen bytes; only cells already in the
    // current SGR state's rendering qualify.
    bool ResendIsShorter(int g, int from, int to, size_t moveLen) const {
        const uint8_t* cell = grid + (g - 1) * kRowBytes;
        size_t bytes = 0;
        for (int k = from; k < to; ++k) {
            if (pal.id[cell[(k - 1) * 2 + 1]] != styleId) return false;
            bytes += Cp437ToUtf8(cell[(k - 1) * 2]).size();
            if (bytes >= moveLen) return false;
        }
        return true;
    }

    // Whether blanks in attribute a come out right when erased.
    bool ErasesAs(uint8_t a) const {
        const Style& st = pal.style[a];
        return caps.eraseChars && !st.bold && !st.dim && !st.rev && (caps.backColourErase || st.bg.empty());
    }

    // Erases n cells from the cursor on in the current SGR state.
    void Erase(int n) {
        out += "\x1b[";
        AppendInt(out, n);
        out += 'X';
    }

    void Select(uint8_t a) {
        if (attr == a) return;
        const int id = pal.id[a];
        if (id != styleId) AppendSgr(out, styleId >= 0 ? &pal.style[styleId] : nullptr, pal.style[a]);
        styleId = id;
        attr = a;
    }

    // Sends the cell at terminal row r, column c, where the cursor is.
    void Put(int r, int c) {
        const uint8_t* cell = grid + (GridRow(r) - 1) * kRowBytes + (c - 1) * 2;
        Select(cell[1]);
        out += Cp437ToUtf8(cell[0]);
        if (c < kScreenCols) {
            col = c + 1;
        } else {
            // 80 columns wide: a wrap is pending or done, depending on the
            // terminal; wider: the cursor is at column 81. Either way the
            // next move is an absolute CSI H.
            row = col = -1;
        }
    }
};

bool SizeKnown(const OutputState& st) { return st.termRows > 0 && st.termCols > 0; }

// Exactly 24 rows: the grid without its row 24.
bool ShortLayout(const OutputState& st) {
    return SizeKnown(st) && st.termRows == kScreenRows - 1 && st.termCols >= kScreenCols;
}

bool MayBeVisible(const OutputState& st) { return !st.lookKnown || st.look != CursorLook::Hidden; }

void ShowTooSmall(std::string& out, OutputState& st) {
    if (st.tooSmallShown) return;
    if (MayBeVisible(st)) out += kHide;
    out += kClear;
    std::string_view msg = kTooSmallMessage;
    if (static_cast<int>(msg.size()) > st.termCols) msg = msg.substr(0, st.termCols);
    const int row = (st.termRows + 1) / 2;
    const int col = (st.termCols - static_cast<int>(msg.size())) / 2 + 1;
    out += "\x1b[";
    AppendInt(out, row);
    out += ';';
    AppendInt(out, col);
    out += 'H';
    out += msg;
    st.tooSmallShown = true;
    st.valid = false;
    st.sgrAttr = -1;
    st.cursorRow = st.cursorCol = -1;
    st.look = CursorLook::Hidden;
    st.lookKnown = true;
}

// What the terminal shows that no longer holds once it is big enough
// again: the message for a small terminal, a record of another size, rows
// laid out for another height. Whether the rows go in the short layout.
bool ForgetWhatNoLongerHolds(OutputState& st) {
    if (st.tooSmallShown) {
        st.tooSmallShown = false;
        st.valid = false;
    }
    if (st.shown.size() != static_cast<size_t>(kScreenBytes)) {
        st.shown.assign(kScreenBytes, 0);
        st.valid = false;
    }
    // What the terminal shows was laid out for another height: the rows
    // below 23 sit elsewhere now.
    const bool shortLayout = ShortLayout(st);
    if (st.shortLayout != shortLayout) {
        st.shortLayout = shortLayout;
        st.valid = false;
    }
    return shortLayout;
}

bool Blank(uint8_t ch) { return Cp437ToUtf8(ch) == " "; }

bool CellDiffers(const uint8_t* g, const uint8_t* s, int c) { return g[2 * c] != s[2 * c] || g[2 * c + 1] != s[2 * c + 1]; }

// How many cells from column index c of a row (grid g, shown s) to erase in
// one ECH, or 0 when sending them is as short: blanks of one rendering,
// ending at the last that needs sending.
int EraseRunAt(const Frame& f, const uint8_t* g, const uint8_t* s, int c, bool full) {
    const uint8_t attr = g[2 * c + 1];
    if (!Blank(g[2 * c]) || !f.ErasesAs(attr)) return 0;
    const int id = f.pal.id[attr];
    int end = c;  // one past the last cell that needs sending
    for (int k = c; k < kScreenCols && Blank(g[2 * k]) && f.pal.id[g[2 * k + 1]] == id; ++k)
        if (full || CellDiffers(g, s, k)) end = k + 1;
    const int n = end - c;
    // After the erase the cursor is still at the run's start; the cell
    // after the run, if it is sent next, costs a move that spaces would not.
    size_t cost = 3 + Digits(n);
    if (end < kScreenCols && (full || CellDiffers(g, s, end))) cost += 3 + Digits(end + 1);
    return cost < static_cast<size_t>(n) ? n : 0;
}

// Sends every cell of the grid that differs from what the terminal shows
// (every cell for a full frame), and takes it as shown.
void SendChangedCells(Frame& f, OutputState& st, bool full) {
    uint8_t* shown = st.shown.data();
    for (int r = 0; r < kScreenRows; ++r) {
        if (f.shortLayout && r + 1 == kLeftOutRow) continue;
        const int termRow = f.shortLayout && r + 1 > kLeftOutRow ? r : r + 1;
        const uint8_t* g = f.grid + r * kRowBytes;
        uint8_t* s = shown + r * kRowBytes;
        if (!full && std::memcmp(g, s, kRowBytes) == 0) continue;
        for (int c = 0; c < kScreenCols; ++c) {
            if (!full && !CellDiffers(g, s, c)) continue;
            f.MoveTo(termRow, c + 1);
            if (const int n = EraseRunAt(f, g, s, c, full); n > 0) {
                f.Select(g[2 * c + 1]);
                f.Erase(n);
                std::memcpy(s + 2 * c, g + 2 * c, 2 * n);
                c += n - 1;
                continue;
            }
            f.Put(termRow, c + 1);
            s[2 * c] = g[2 * c];
            s[2 * c + 1] = g[2 * c + 1];
        }
    }
}

// The cursor's look: visibility, then the shape if it differs from the one
// set.
void SendCursorLook(std::string& out, const OutputState& st, const TermCaps& caps, CursorLook look, bool hiddenNow) {
    if (look == CursorLook::Hidden) {
        if (!hiddenNow) out += kHide;
        return;
    }
    const bool shapeSet = st.lookKnown && st.look != CursorLook::Hidden &&
                          ShapeSequence(caps, st.look) == ShapeSequence(caps, look);
    if (hiddenNow || !st.lookKnown) out += kShow;
    if (!shapeSet) out += ShapeSequence(caps, look);
}

}  // namespace

std::string AttrSgrParams(ColorDepth depth, uint8_t attr) {
    Params p;
    FullParams(p, PaletteFor(depth).style[attr]);
    std::string s;
    p.AppendTo(s);
    return s;
}

bool ProgramScreenShown(const OutputState& st) {
    // A size of 0 is what TIOCGWINSZ reports when it does not know; such a
    // terminal is assumed to be big enough rather than shown a message.
    return !SizeKnown(st) || (st.termRows >= kScreenRows - 1 && st.termCols >= kScreenCols);
}

bool GridCellAt(const OutputState& st, int termRow, int termCol, int& row, int& col) {
    if (!ProgramScreenShown(st) || termRow < 1 || termCol < 1 || termCol > kScreenCols) return false;
    // The writer's own mapping, the other way round: on 24 rows the grid's
    // row 24 is not shown and the rows below it move up one.
    row = ShortLayout(st) && termRow >= kLeftOutRow ? termRow + 1 : termRow;
    col = termCol;
    return row <= kScreenRows;
}

void AppendFrame(std::string& out, OutputState& st, const TermCaps& caps, const uint8_t* grid,
                 int cursorRow, int cursorCol, CursorLook look) {
    if (!ProgramScreenShown(st)) {
        ShowTooSmall(out, st);
        return;
    }
    const bool shortLayout = ForgetWhatNoLongerHolds(st);

    const Palette& pal = PaletteFor(caps.depth);
    const bool full = !st.valid;
    const size_t frameStart = out.size();
    Frame f{out, pal, grid, caps, shortLayout, st.cursorRow, st.cursorCol, -1, -1};
    if (st.sgrAttr >= 0 && st.sgrAttr < 256) {
        f.attr = st.sgrAttr;
        f.styleId = pal.id[st.sgrAttr];
    }
    if (full) {
        // Everything else the terminal shows goes, in its default colours.
        out += kClear;
        f.styleId = pal.id[kResetStyle];
        f.attr = -1;
    }
    SendChangedCells(f, st, full);

    // A cursor on the row left out has no place on the terminal.
    cursorRow = std::clamp(cursorRow, 1, kScreenRows);
    cursorCol = std::clamp(cursorCol, 1, kScreenCols);
    if (shortLayout && cursorRow == kLeftOutRow) look = CursorLook::Hidden;

    const bool drew = out.size() > frameStart;
    const bool hideFirst = drew && MayBeVisible(st) &&
                           (full || look == CursorLook::Hidden ||
                            out.size() - frameStart > kHideWhileDrawingBytes);
    if (hideFirst) out.insert(frameStart, kHide);

    if (look != CursorLook::Hidden)
        f.MoveTo(shortLayout && cursorRow > kLeftOutRow ? cursorRow - 1 : cursorRow, cursorCol);
    SendCursorLook(out, st, caps, look, hideFirst || (st.lookKnown && st.look == CursorLook::Hidden));

    st.valid = true;
    st.sgrAttr = f.attr;
    st.cursorRow = f.row;
    st.cursorCol = f.col;
    st.look = look;
    st.lookKnown = true;
}

void InvalidateOutput(OutputState& st, int termRows, int termCols) {
    st.termRows = termRows;
    st.termCols = termCols;
    st.valid = false;
    st.shown.assign(kScreenBytes, 0);
    st.sgrAttr = -1;
    st.cursorRow = st.cursorCol = -1;
    st.lookKnown = false;
    st.tooSmallShown = false;  // the terminal may show anything now
    st.shortLayout = false;
}

std::string ResetSequence(const TermCaps& caps) {
    std::string s = "\x1b[0m";
    s += kShow;
    s += ShapeSequence(caps, CursorLook::Normal);
    return s;
}
