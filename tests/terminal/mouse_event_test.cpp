// What the terminal does with a mouse report before the program sees it:
// the cell it points at on the screen as the writer lays it out, the
// double-click, and the words that carry it through the keyboard queue.
#include "terminal/mouse_event.h"

#include <gtest/gtest.h>

#include "terminal/cell_writer.h"

namespace {

// InvalidateOutput gives the state the terminal's size, and GridCellAt maps the reported cell from
// that; no frame is written first. Rows and columns count from 1, so a report of row 0 is refused.
TEST(MouseEvent, TheTerminalsCellIsTheScreensCellAsDrawn) {
    struct Case {
        int termRows, termCols, termRow, termCol;
        bool shown;
        int row, col;
    };
    const Case cases[] = {
        {25, 80, 1, 1, true, 1, 1},
        {25, 80, 25, 80, true, 25, 80},
        {24, 80, 23, 5, true, 23, 5},
        {24, 80, 24, 5, true, 25, 5},    // 24 rows: the status line is the last row
        {24, 100, 24, 80, true, 25, 80},
        {24, 100, 24, 81, false, 0, 0},  // right of the screen
        {50, 132, 25, 40, true, 25, 40},  // larger: the screen in the top-left corner
        {50, 132, 26, 40, false, 0, 0},
        {20, 70, 5, 5, false, 0, 0},      // too small: only the message is shown
        {25, 80, 0, 5, false, 0, 0},
    };
    for (const Case& c : cases) {
        OutputState st;
        InvalidateOutput(st, c.termRows, c.termCols);
        int row = 0, col = 0;
        const bool shown = GridCellAt(st, c.termRow, c.termCol, row, col);
        EXPECT_EQ(shown, c.shown) << c.termRows << "x" << c.termCols << " at " << c.termRow << "," << c.termCol;
        // For a refused cell only the return value counts; the zeros in the table are fillers and
        // nothing is demanded of row and col.
        if (shown) {
            EXPECT_EQ(row, c.row) << c.termRows << " rows, terminal row " << c.termRow;
            EXPECT_EQ(col, c.col);
        }
    }
}

// Takes the column before the row, the reverse of GridCellAt's order, and swapped arguments still
// compile. Modifiers and doubleClick keep the defaults of MouseEvent.
MouseEvent Left(MouseKind kind, int col, int row) {
    MouseEvent e;
    e.kind = kind;
    e.button = MouseButton::Left;
    e.col = col;
    e.row = row;
    return e;
}

TEST(MouseEvent, ASecondPressOnTheSameCellSoonAfterIsADoubleClick) {
    struct Step {
        MouseEvent e;
        int64_t ms;
        bool doubleClick;
    };
    MouseEvent right = Left(MouseKind::Press, 5, 5);
    right.button = MouseButton::Right;
    // The limit is inclusive: 400 ms still pairs two presses, 401 ms does not. A completed pair is
    // used up, so presses at 0, 100, 200 and 300 ms give single, double, single, double. A right
    // press between two left ones neither counts nor breaks the pair.
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"two clicks 400 ms apart",
         {{Left(MouseKind::Press, 5, 5), 0, false}, {Left(MouseKind::Release, 5, 5), 50, false},
          {Left(MouseKind::Press, 5, 5), 400, true}}},
        {"401 ms apart", {{Left(MouseKind::Press, 5, 5), 0, false}, {Left(MouseKind::Press, 5, 5), 401, false}}},
        {"the next cell", {{Left(MouseKind::Press, 5, 5), 0, false}, {Left(MouseKind::Press, 6, 5), 100, false}}},
        {"a third click starts again",
         {{Left(MouseKind::Press, 5, 5), 0, false}, {Left(MouseKind::Press, 5, 5), 100, true},
          {Left(MouseKind::Press, 5, 5), 200, false}, {Left(MouseKind::Press, 5, 5), 300, true}}},
        {"the right button in between",
         {{Left(MouseKind::Press, 5, 5), 0, false}, {right, 50, false}, {Left(MouseKind::Press, 5, 5), 100, true}}},
    };
    for (const auto& c : cases) {
        ClickTracker t;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // MarkDoubleClick writes its verdict into the event, so it gets a copy of the const
            // table entry. The tracker lasts for one case and carries the earlier press from step
            // to step.
            MouseEvent e = c.steps[i].e;
            MarkDoubleClick(t, e, c.steps[i].ms);
            EXPECT_EQ(e.doubleClick, c.steps[i].doubleClick) << c.what << ", event " << i;
        }
    }
}

TEST(MouseEvent, TheQueuesWordsGiveTheEventBack) {
    MouseEvent e = Left(MouseKind::WheelDown, 80, 25);
    e.button = MouseButton::None;
    e.mods = kMouseCtrl | kMouseShift;
    MouseEvent d = Left(MouseKind::Press, 1, 1);
    d.doubleClick = true;
    for (const MouseEvent& in : {e, d, Left(MouseKind::Drag, 300, 200)}) {
        const auto w = MouseWords(in);
        EXPECT_EQ(w[0], key::Mouse);
        // The first word announces a mouse event; each later one has 0xFB as its high byte, which
        // leaves eight bits for the value.
        for (size_t i = 1; i < w.size(); ++i) {
            EXPECT_EQ(w[i] >> 8, 0xFB) << "word " << i << " must not read as a key of its own";
        }
        const MouseEvent out = MouseFromWords(w.data());
        EXPECT_EQ(out.kind, in.kind);
        EXPECT_EQ(out.button, in.button);
        EXPECT_EQ(out.mods, in.mods);
        EXPECT_EQ(out.doubleClick, in.doubleClick);
        // A coordinate travels in one byte, so a larger one is capped, not wrapped: column 300
        // comes back as 255, row 200 unchanged.
        EXPECT_EQ(out.col, std::min(in.col, 255));
        EXPECT_EQ(out.row, std::min(in.row, 255));
    }
}

}  // namespace
