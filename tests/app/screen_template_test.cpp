/*
 * Checks the text screen held in screenTemplate, where each cell is a character byte followed by
 * an attribute byte. One sweep compares all 2000 cells of page 1 with Expected, which works out
 * frames, shadows and background from the position alone. Where text stands, Expected hands back
 * the template's own values, so the sweep passes there and the title, help and status tests look
 * at those regions. The last test covers the bytes after page 1.
 */
#include "app/screen_template.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cell (row, col) of page 1, 1-based.
uint8_t Ch(int row, int col) { return screenTemplate[((row - 1) * 80 + (col - 1)) * 2]; }
// The attribute sits one byte after its character: row 2, column 3 has its character at 164 and
// its attribute at 165.
uint8_t At(int row, int col) { return screenTemplate[((row - 1) * 80 + (col - 1)) * 2 + 1]; }

// Both ends are included, so columns 3 to 79 give 77 characters.
std::string Text(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(Ch(row, c));
    return s;
}

// s must not be longer than width: the unsigned subtraction would wrap and the string constructor
// would throw.
std::string Padded(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

// Every cell of page 1 is checked against one expectation, written out
// from the design tables region by region; the last matching rule wins, as
// boxes are drawn over the background.
struct Expect {
    uint8_t ch;
    uint8_t attr;
};

// The first return that matches decides, so the order of the tests matters and the background,
// which has no condition, has to come last.
Expect Expected(int r, int c) {
    const uint8_t TL = 0xDA, TR = 0xBF, BL = 0xC0, BR = 0xD9, H = 0xC4, V = 0xB3;
    // Title box
    if (r == 1) return {c == 1 ? TL : c == 80 ? TR : H, 0x18};
    if (r >= 2 && r <= 4) {
        if (c == 1) return {V, 0x18};
        if (c == 2) return {' ', 0x18};
        if (c == 80) return {V, 0x19};
        return {Ch(r, c), At(r, c)};  // text rows are checked separately
    }
    if (r == 5) return {c == 1 ? BL : c == 80 ? BR : H, static_cast<uint8_t>(c == 1 ? 0x18 : 0x19)};
    if (r == 25) return {Ch(r, c), At(r, c)};  // status line checked separately
    // Help box
    if (c >= 3 && c <= 31 && r >= 7 && r <= 22) {
        if (r == 7) return {c == 3 ? TL : c == 31 ? TR : H, 0x19};
        if (r == 22) return {c == 3 ? BL : c == 31 ? BR : H, static_cast<uint8_t>(c == 3 ? 0x19 : 0x18)};
        if (c == 3) return {V, 0x19};
        if (c == 4) return {' ', 0x19};
        if (c == 31) return {V, 0x18};
        return {Ch(r, c), At(r, c)};  // help texts checked separately
    }
    // The help box's shadow is the column right of it, from one row below its top, and the row
    // under it, from two columns in.
    if ((c == 32 && r >= 8 && r <= 22) || (r == 23 && c >= 5 && c <= 32)) return {0xB0, 0x07};
    // List boxes
    if (c >= 35 && c <= 78 && r >= 7 && r <= 22) {
        // The two list boxes touch: rows 7 to 14 are the upper one and 15 to 22 the lower, so row
        // 15 gives top 15 and its bottom frame is row 22.
        const int top = r <= 14 ? 7 : 15;
        const uint8_t interior = top == 7 ? 0x18 : 0x0E;
        if (r == top) return {c == 35 ? TL : c == 78 ? TR : H, 0x18};
        if (r == top + 7) return {c == 35 ? BL : c == 78 ? BR : H, static_cast<uint8_t>(c == 35 ? 0x18 : 0x19)};
        if (c == 35) return {V, 0x18};
        if (c == 78) return {V, 0x19};
        return {' ', interior};
    }
    if ((c == 79 && r >= 8 && r <= 22) || (r == 23 && c >= 37 && c <= 79)) return {0xB0, 0x07};
    return {0xB1, 0x07};  // background, rows 6..24
}

// ASSERT stops at the first wrong cell, so a shifted layout reports one position instead of
// hundreds.
TEST(ScreenTemplate, EveryFrameShadowAndBackgroundCell) {
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Expect e = Expected(r, c);
            ASSERT_EQ(Ch(r, c), e.ch) << "row " << r << " col " << c;
            ASSERT_EQ(At(r, c), e.attr) << "row " << r << " col " << c;
        }
    }
}

TEST(ScreenTemplate, TitleRows) {
    EXPECT_EQ(Text(2, 3, 79), Padded("DAXOR v1.0\xE1 \xFA Jun 16 1996 \xFA Vesperon File Area Manager", 77));
    EXPECT_EQ(Text(4, 24, 79), Padded("For use with Vesperon Bulletin Board System v3.0+", 56));
    for (int c = 3; c <= 79; ++c) {
        EXPECT_EQ(At(2, c), 0x1F) << c;
        EXPECT_EQ(At(3, c), 0x17) << c;
        EXPECT_EQ(At(4, c), c <= 23 ? 0x17 : 0x1B) << c;
    }
}

TEST(ScreenTemplate, HelpBoxLines) {
    const char* keys[][2] = {
        {"UP,DOWN", "Cursor up / down"}, {"HOME", "First entry"},     {"END", "Last entry"},
        {"PGUP", "One page up"},         {"PGDOWN", "One Page down"}, {"ENTER", "Edit area record"},
        {"SPACE", "Tag/Untag area"},     {"E", "Edit area desc"},     {"C", "Copy area(s)"},
        {"M", "Move area(s)"},           {"D", "Delete area(s)"},     {"G", "Global changes"},
        {"INS", "Insert new area"},      {"ESC", "Quit program"},
    };
    for (int i = 0; i < 14; ++i) {
        const int r = 8 + i;
        EXPECT_EQ(Text(r, 5, 13), Padded(keys[i][0], 9)) << r;
        EXPECT_EQ(Text(r, 14, 30), Padded(keys[i][1], 17)) << r;
        for (int c = 5; c <= 13; ++c) EXPECT_EQ(At(r, c), 0x1F);
        for (int c = 14; c <= 30; ++c) EXPECT_EQ(At(r, c), 0x17);
    }
}

TEST(ScreenTemplate, StatusLine) {
    // An index here is the column less one, so index 6 is column 7. Each replace count equals its
    // text's length, which keeps the string at 80 characters and the later positions in place.
    std::string expected = " INFO " + std::string(74, ' ');
    expected[6] = static_cast<char>(0xB3);
    expected.replace(8, 17, "NUMBER OF AREAS :");
    expected[32] = static_cast<char>(0xB3);
    expected.replace(34, 14, "CURRENT AREA :");
    expected[55] = static_cast<char>(0xB3);
    expected.replace(57, 13, "TAGED AREAS :");
    EXPECT_EQ(Text(25, 1, 80), expected);
    EXPECT_EQ(At(25, 1), 0x17);
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(At(25, c), 0x1B);
    for (int c = 7; c <= 80; ++c) EXPECT_EQ(At(25, c), 0x1F);
}

TEST(ScreenTemplate, PagesTwoToFourAreBlank) {
    // 4000 is 80 x 25 x 2, the first byte after page 1; the step of 2 keeps i on character bytes.
    for (int i = 4000; i < kTemplateBytes; i += 2) {
        ASSERT_EQ(screenTemplate[i], ' ') << i;
        ASSERT_EQ(screenTemplate[i + 1], 0x0E) << i;
    }
}

}  // namespace
