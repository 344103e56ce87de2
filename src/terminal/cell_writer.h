// The output writer: turns the cell grid into the bytes a terminal needs,
// sending only the cells that changed since the last frame. Pure: no I/O,
// so every decision can be tested by comparing strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/grid.h"

enum class ColorDepth {
    None,       // no colours (or NO_COLOR): monochrome rendering
    Ansi8,      // 8 colours: bright foreground as bold, bright background approximated
    Ansi16,     // SGR 90-97 / 100-107
    Color256,   // 38;5;n / 48;5;n
    TrueColor,  // 38;2;r;g;b, the VGA palette exactly
};

// What the writer may assume about the terminal; filled from terminfo and
// the environment by the terminal back end.
struct TermCaps {
    ColorDepth depth = ColorDepth::Ansi16;
    bool cursorShapes = false;    // DECSCUSR (CSI n SP q) understood
    bool linuxConsole = false;    // cursor shapes through CSI ? n c instead
    std::string cursorShapeReset; // the shape the terminal had at start, or empty for CSI 0 SP q
    bool eraseChars = false;      // ECH (CSI n X) understood: terminfo's ech
    bool backColourErase = false; // erased cells take the current background: terminfo's bce
};

// What the terminal shows now, as far as the writer knows.
struct OutputState {
    int termRows = 25;
    int termCols = 80;
    bool valid = false;              // false: nothing known, repaint everything
    std::vector<uint8_t> shown;      // kScreenBytes: the cells on the terminal
    int sgrAttr = -1;                // PC attribute the terminal's SGR state equals, -1 unknown
    int cursorRow = -1, cursorCol = -1;  // where the terminal's cursor is, 1-based, -1 unknown
    CursorLook look = CursorLook::Normal;
    bool lookKnown = false;
    bool tooSmallShown = false;      // the "needs a terminal of at least" message is up
    bool shortLayout = false;        // shown is laid out for 24 rows (grid row 24 left out)
};

// Appends to out the bytes that bring the terminal from st to showing grid
// with the cursor at (cursorRow, cursorCol) and the given look, and updates
// st. A terminal of exactly 24 rows shows the grid without its row 24 (the
// status line, row 25, on terminal row 24; a cursor on row 24 is hidden).
// One with fewer rows or fewer than 80 columns gets a centred message
// instead; a larger one shows the screen in its top-left corner with the
// rest cleared.
void AppendFrame(std::string& out, OutputState& st, const TermCaps& caps, const uint8_t* grid,
                 int cursorRow, int cursorCol, CursorLook look);

// Whether the terminal's size (st.termRows, st.termCols) lets the program's
// screen be shown, rather than the message that the terminal is too small.
// While it does not, what the operator types is typed blind.
bool ProgramScreenShown(const OutputState& st);

// The grid's cell (1-based) that the terminal's cell (termRow, termCol)
// shows, as AppendFrame lays the grid out for the terminal's size. False
// for a cell that shows none (past the grid on a larger terminal, or while
// the terminal is too small).
bool GridCellAt(const OutputState& st, int termRow, int termCol, int& row, int& col);

// Forget what the terminal shows (after a resize, a resume, or a write that
// may not have arrived), so that the next frame repaints everything.
void InvalidateOutput(OutputState& st, int termRows, int termCols);

// The SGR parameters that select a PC attribute starting from the reset
// state (after CSI 0 m), for example "37;44" or "1;30;41" -- empty when the
// attribute looks like the reset state (possible only with ColorDepth::None).
// AppendFrame sends these, or only the parts that changed.
std::string AttrSgrParams(ColorDepth depth, uint8_t attr);

// The bytes that leave the terminal in a sane state (attributes reset,
// cursor visible in its default shape). Used on every way out.
std::string ResetSequence(const TermCaps& caps);
