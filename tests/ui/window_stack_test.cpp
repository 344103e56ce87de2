/*
 * Checks that saved screen rectangles come back exactly, newest first, and that cells outside them
 * are left alone. Each test starts from a patterned screen, saves a rectangle, draws over it,
 * restores it and compares cells or whole snapshots. The stack hangs off the global
 * windowStackTop, so it is emptied after each test.
 */
#include "ui/window_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/screen_support.h"
#include "ui/screen_primitives.h"

namespace {

std::vector<uint8_t> Snapshot() { return {screenMemory, screenMemory + kScreenBytes}; }

// A screen where every cell differs, so that a misplaced restore shows.
void Pattern() {
    // The character repeats every 26 cells and the attribute every 251, so a pair comes back after
    // 26 * 251 = 6526 cells, far more than the 2000 on the screen.
    for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
        screenMemory[i * 2] = static_cast<uint8_t>('A' + i % 26);
        screenMemory[i * 2 + 1] = static_cast<uint8_t>(i % 251);
    }
}

class WindowStack : public ::testing::Test {
protected:
    void SetUp() override {
        InitScreen();
        Pattern();
    }
    // A failed ASSERT leaves a test early, and its saved windows would otherwise reach the next
    // one.
    void TearDown() override { EmptyWindowStack(); }
};

TEST_F(WindowStack, RestoreBringsBackTheSavedRectangleOnly) {
    const auto before = Snapshot();
    // Two columns more than the last argument are saved, 72 + 2 = 74, which takes in a box's
    // shadow.
    SaveWindow(5, 10, 4, 72);  // rows 10..13, columns 5..78
    FillScreen('#', 0x4F);
    RestoreWindow();
    EXPECT_EQ(windowStackTop, nullptr);
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const bool inside = r >= 10 && r <= 13 && c >= 5 && c <= 78;
            // Two bytes per cell, row by row: row 10, column 5 is at (9 * 80 + 4) * 2 = 1448.
            const size_t at = ((r - 1) * 80 + (c - 1)) * 2;
            if (inside) {
                ASSERT_EQ(CellChar(r, c), before[at]) << r << "," << c;
                ASSERT_EQ(CellAttr(r, c), before[at + 1]) << r << "," << c;
            } else {
                ASSERT_EQ(CellChar(r, c), '#') << r << "," << c;
            }
        }
    }
}

TEST_F(WindowStack, NestedSavesComeBackNewestFirst) {
    const auto original = Snapshot();
    SaveWindow(5, 10, 4, 72);
    DrawBox(5, 10, 75, 12, 0x48, 0x4C, true);
    const auto withOuter = Snapshot();
    SaveWindow(5, 11, 4, 72);  // overlaps the outer pop-up
    DrawBox(5, 11, 75, 13, 0x58, 0x5D, true);
    // Makes sure the second box changed something, or the restore below would prove nothing.
    ASSERT_NE(Snapshot(), withOuter);

    RestoreWindow();
    EXPECT_EQ(Snapshot(), withOuter);
    RestoreWindow();
    EXPECT_EQ(Snapshot(), original);
    EXPECT_EQ(windowStackTop, nullptr);
}

TEST_F(WindowStack, EmptyStackAndZeroHeightSaves) {
    const auto before = Snapshot();
    RestoreWindow();
    EXPECT_EQ(Snapshot(), before);

    // A save of no rows still pushes an entry, 7 + 2 = 9 columns wide, and its restore pops it
    // without touching a cell.
    SaveWindow(56, 12, 0, 7);
    ASSERT_NE(windowStackTop, nullptr);
    EXPECT_EQ(windowStackTop->columns, 9);
    FillScreen('#', 0x4F);
    const auto drawn = Snapshot();
    RestoreWindow();
    EXPECT_EQ(Snapshot(), drawn);
    EXPECT_EQ(windowStackTop, nullptr);
}

TEST_F(WindowStack, ARectangleReachingPastTheGridKeepsTheRestIntact) {
    const auto before = Snapshot();
    SaveWindow(75, 23, 5, 10);  // columns 75..86, rows 23..27
    FillScreen('#', 0x4F);
    RestoreWindow();
    for (int r = 23; r <= 25; ++r)
        for (int c = 75; c <= 80; ++c)
            EXPECT_EQ(CellChar(r, c), before[((r - 1) * 80 + (c - 1)) * 2]) << r << "," << c;
    // The neighbours just above and just left of the rectangle keep the new fill.
    EXPECT_EQ(CellChar(22, 80), '#');
    EXPECT_EQ(CellChar(25, 74), '#');
}

}  // namespace
