/*
 * Checks the drawing, cursor and colour-code routines by running them against screen memory and
 * reading the cells back through helpers such as CellChar, CellAttr and RowBytes. The fixture puts
 * a known fill on the screen before each test, so Changed can tell exactly which cells a call
 * touched. The screen, the cursor position, textAttr and insertMode are shared by the whole
 * program, so a test that loops over cases resets what it depends on at the top of each pass. Rows
 * and columns count from 1.
 */
#include "ui/screen_primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/area_record.h"
#include "platform/console.h"
#include "support/screen_support.h"

namespace {

class ScreenPrimitives : public ::testing::Test {
protected:
    // The fill has to follow InitScreen, and its character and attribute must stay the pair that
    // Changed compares with. textAttr is reset as well because some tests leave another value in
    // it.
    void SetUp() override {
        InitScreen();
        FillScreen('.', 0x07);
        textAttr = 0x07;
    }
    // Cells that differ from the '.'/0x07 fill, as (row, col) pairs.
    static std::vector<std::pair<int, int>> Changed() {
        // The scan goes row by row, so front() is the topmost, leftmost changed cell and back()
        // the last one. A cell written with '.' in 0x07 looks untouched, so tests draw with other
        // values.
        std::vector<std::pair<int, int>> out;
        for (int r = 1; r <= kScreenRows; ++r)
            for (int c = 1; c <= kScreenCols; ++c)
                if (CellChar(r, c) != '.' || CellAttr(r, c) != 0x07) out.push_back({r, c});
        return out;
    }
};

TEST_F(ScreenPrimitives, PutTextWritesCellsAndWrapsToTheNextRow) {
    PutText("", 5, 5, 0x1F);
    EXPECT_TRUE(Changed().empty());

    // Columns 75 to 80 take the first six characters, and the other four go on in columns 1 to 4
    // of row 4. The count of 10 shows that nothing else was touched.
    PutText("ABCDEFGHIJ", 3, 75, 0x1F);
    EXPECT_EQ(RowBytes(3, 75, 80), "ABCDEF");
    EXPECT_EQ(RowBytes(4, 1, 4), "GHIJ");
    EXPECT_EQ(CellAttr(4, 4), 0x1F);
    EXPECT_EQ(Changed().size(), 10u) << ScreenDump();
}

TEST_F(ScreenPrimitives, NothingOutsideTheGridIsWritten) {
    PutText("XYZ", 25, 79, 0x1F);  // runs off the last cell
    EXPECT_EQ(RowBytes(25, 79, 80), "XY");
    PutText("Q", 0, 1, 0x1F);     // above the first row
    PutText("Q", 26, 1, 0x1F);    // below the last
    // The right edge is column 80 and the bottom is row 25, so a shadow would need columns 81 and
    // 82 and row 26. The corners checked below must still be drawn.
    DrawBox(70, 20, 80, 25, 0x48, 0x4C, true);  // its shadow lies past both edges
    EXPECT_EQ(CellChar(20, 70), 0xDA);
    EXPECT_EQ(CellChar(25, 80), 0xD9);
    // 100 characters centred on row 25 begin at row 24 column 71 and end
    // ten cells past the grid; those ten are dropped.
    PutCentered(std::string(100, 'W'), 25, 0x1F);
    EXPECT_EQ(RowBytes(24, 71, 80), std::string(10, 'W'));
    EXPECT_EQ(RowBytes(25), std::string(80, 'W'));
}

struct CenteredCase {
    size_t length;
    int firstCol;
    int lastCol;
};

TEST_F(ScreenPrimitives, PutCenteredPlacesTextAroundColumn40AndAHalf) {
    // The first column is 41 minus half the length, rounded down: 10 gives 41 - 5 = 36, 5 gives 41
    // - 2 = 39, and 80 gives 1. An odd length therefore has its middle character in column 41.
    const CenteredCase cases[] = {{10, 36, 45}, {5, 39, 43}, {65, 9, 73}, {1, 41, 41}, {80, 1, 80}};
    for (const auto& c : cases) {
        // Without a new fill, cells of the previous, perhaps longer, case would still count as
        // changed.
        FillScreen('.', 0x07);
        PutCentered(std::string(c.length, 'x'), 11, 0x4F);
        auto changed = Changed();
        ASSERT_EQ(changed.size(), c.length);
        EXPECT_EQ(changed.front(), std::make_pair(11, c.firstCol)) << "length " << c.length;
        EXPECT_EQ(changed.back(), std::make_pair(11, c.lastCol)) << "length " << c.length;
        EXPECT_EQ(CellAttr(11, c.firstCol), 0x4F);
    }
}

TEST_F(ScreenPrimitives, PutTextAtUsesTheRowLengthOfTheMode) {
    // The row comes before the column here, while DrawBox takes left, top, right, bottom. Seven
    // characters from column 8 end at column 14; a wrong row length would put them elsewhere on
    // the screen.
    PutTextAt("Create?", 11, 8, 0x4F);
    EXPECT_EQ(RowBytes(11, 8, 14), "Create?");
    EXPECT_EQ(Changed().size(), 7u);
}

TEST_F(ScreenPrimitives, DrawBoxGivesEdgesTheirAttributesAndShadowsBelowAndRight) {
    // The first attribute colours the top and left edges and the interior, the second the right
    // and bottom edges. Of the corners, the top right takes the second and the bottom left the
    // first.
    DrawBox(5, 10, 75, 12, 0x48, 0x4C, true);
    EXPECT_EQ(CellChar(10, 5), 0xDA);
    EXPECT_EQ(CellAttr(10, 5), 0x48);
    EXPECT_EQ(CellChar(10, 40), 0xC4);
    EXPECT_EQ(CellAttr(10, 40), 0x48);
    EXPECT_EQ(CellChar(10, 75), 0xBF);
    EXPECT_EQ(CellAttr(10, 75), 0x4C);
    EXPECT_EQ(CellChar(11, 5), 0xB3);
    EXPECT_EQ(CellAttr(11, 5), 0x48);
    EXPECT_EQ(CellChar(11, 6), ' ');
    EXPECT_EQ(CellAttr(11, 74), 0x48);
    EXPECT_EQ(CellChar(11, 75), 0xB3);
    EXPECT_EQ(CellAttr(11, 75), 0x4C);
    EXPECT_EQ(CellChar(12, 5), 0xC0);
    EXPECT_EQ(CellAttr(12, 5), 0x48);
    EXPECT_EQ(CellAttr(12, 6), 0x4C);
    EXPECT_EQ(CellChar(12, 75), 0xD9);
    EXPECT_EQ(CellAttr(12, 75), 0x4C);

    // Shadow: row 13 columns 7..77, columns 76..77 of rows 11..12; the
    // characters under it stay.
    for (int c = 1; c <= 80; ++c) {
        // The shadow is the box moved two columns right and one row down: columns 5..75 become
        // 7..77 and rows 10..12 become 11..13. It changes attributes and leaves characters alone.
        const bool shaded = c >= 7 && c <= 77;
        EXPECT_EQ(CellAttr(13, c), shaded ? shadowAttr : 0x07) << "row 13 col " << c;
        EXPECT_EQ(CellChar(13, c), '.');
    }
    // Rows 9 and 14 and column 78 lie just outside the shadow, so one that starts too early or
    // runs too far fails here.
    for (int r = 9; r <= 14; ++r) {
        for (int c = 76; c <= 78; ++c) {
            const bool shaded = (r == 11 || r == 12 || (r == 13 && c <= 77)) && c <= 77;
            EXPECT_EQ(CellAttr(r, c), shaded ? shadowAttr : 0x07) << "row " << r << " col " << c;
        }
    }
    EXPECT_EQ(CellAttr(10, 76), 0x07);
    EXPECT_EQ(CellAttr(13, 5), 0x07);
    EXPECT_EQ(CellAttr(13, 6), 0x07);
}

TEST_F(ScreenPrimitives, DrawBoxWithoutRoomForEdgesOrInterior) {
    // Two columns leave room for the side edges alone, so four rows of two cells make 8 changed
    // cells.
    DrawBox(10, 5, 11, 8, 0x19, 0x18, false);  // right = left + 1
    EXPECT_EQ(RowBytes(5, 10, 11), "\xDA\xBF");
    EXPECT_EQ(RowBytes(6, 10, 11), "\xB3\xB3");
    EXPECT_EQ(RowBytes(8, 10, 11), "\xC0\xD9");
    EXPECT_EQ(Changed().size(), 8u);

    FillScreen('.', 0x07);
    // Two rows hold just the top and bottom edges, five cells each, with no side edges between
    // them.
    DrawBox(10, 5, 14, 6, 0x19, 0x18, false);  // bottom = top + 1
    EXPECT_EQ(RowBytes(5, 10, 14), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(RowBytes(6, 10, 14), "\xC0\xC4\xC4\xC4\xD9");
    EXPECT_EQ(Changed().size(), 10u);
}

struct ColoredCase {
    std::string text;
    std::string written;           // characters that reach the screen, in order
    std::vector<uint8_t> attrs;    // their attributes
};

TEST_F(ScreenPrimitives, WriteColoredFollowsColourCodesAndRestoresTheAttribute) {
    // A code is a backquote and two hex digits in either case. When the first digit is bad, as in
    // "`G1", the backquote and the letter are shown and the third character is swallowed. At the
    // end of the text one digit is enough, so "`7" is a code, while a lone backquote or "`x" is
    // shown as it stands.
    const ColoredCase cases[] = {
        {"`0FNew `07area", "New area", {0x0F, 0x0F, 0x0F, 0x0F, 0x07, 0x07, 0x07, 0x07}},
        {"`1FX", "X", {0x1F}},
        {"`G1ab", "`Gab", {0x07, 0x07, 0x07, 0x07}},
        {"ab`", "ab`", {0x07, 0x07, 0x07}},
        {"ab`7", "ab", {0x07, 0x07}},
        {"`4e!", "!", {0x4E}},
        {"`x", "`x", {0x07, 0x07}},
    };
    for (const auto& c : cases) {
        FillScreen('.', 0x07);
        textAttr = 0x07;
        GotoXY(1, 2);
        WriteColored(c.text);
        EXPECT_EQ(textAttr, 0x07) << c.text;
        // The cursor moves by the characters shown, not by the length of the text: "`0FNew
        // `07area" shows 8 and leaves it in column 9.
        EXPECT_EQ(WhereX(), 1 + static_cast<int>(c.written.size())) << c.text;
        EXPECT_EQ(RowBytes(2, 1, static_cast<int>(c.written.size())), c.written) << c.text;
        for (size_t i = 0; i < c.attrs.size(); ++i)
            EXPECT_EQ(CellAttr(2, 1 + static_cast<int>(i)), c.attrs[i]) << c.text << " cell " << i;
    }
    // The attribute that comes back is the one the caller had, not a fixed default.
    textAttr = 0x30;
    WriteColored("`0Fz");
    EXPECT_EQ(textAttr, 0x30);
    // "ab`7" sets the attribute to 0x07 only while it runs
    textAttr = 0x1E;
    // A code alone writes no cell, so the cursor stays in column 1.
    GotoXY(1, 3);
    WriteColored("`7");
    EXPECT_EQ(textAttr, 0x1E);
    EXPECT_EQ(WhereX(), 1);
}

// The blanks after a text are apart from it: a code cut short at the text's
// end stays as it is, the text fills exactly the cells StripColors counts,
// and the blanks take the attribute in force at its end.
TEST_F(ScreenPrimitives, WriteColoredBlanksNeverCompleteACodeCutShort) {
    struct Case {
        std::string text;
        uint8_t endAttr;
    };
    // Were the blanks simply appended, "ab`X" would end in a full "`X " and lose a blank as its
    // third character. The literal with \x03 is split in two because a hex escape takes every hex
    // digit after it, so the 5 would become part of it.
    const Case cases[] = {
        {"end`", 0x07}, {"ab`X", 0x07}, {"`1Fx`", 0x1F}, {"ab`7", 0x07}, {"`4E`", 0x4E},
        {"`0Ex\x03" "5", 0x0E}, {"`G1`2", 0x02},
    };
    for (const auto& c : cases) {
        FillScreen('.', 0x07);
        textAttr = 0x07;
        GotoXY(1, 2);
        WriteColored(c.text, 6);
        const std::string shown = StripColors(c.text, HostCodes::Shown);
        // The column of the first blank, directly after the characters shown.
        const int end = 1 + static_cast<int>(shown.size());
        EXPECT_EQ(RowBytes(2, 1, static_cast<int>(shown.size())), shown) << c.text;
        EXPECT_EQ(RowBytes(2, end, end + 5), std::string(6, ' ')) << c.text;
        for (int col = end; col < end + 6; ++col) EXPECT_EQ(CellAttr(2, col), c.endAttr) << c.text << " col " << col;
        EXPECT_EQ(WhereX(), end + 6) << c.text;
        EXPECT_EQ(CellChar(2, end + 6), '.') << c.text;
        EXPECT_EQ(textAttr, 0x07) << c.text;
    }
}

// Every attribute's code reads back as that attribute and takes its three
// characters, so that a screen drawn through codes shows the colour named.
TEST(ColorCodeText, EveryAttributeReadsBackAsItself) {
    EXPECT_EQ(ColorCodeText(0x0B), "`0B");
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int attr = 0; attr < 256; ++attr) {
        const std::string code = ColorCodeText(static_cast<uint8_t>(attr));
        const ColorCode read = ReadColorCode(code, 0);
        EXPECT_TRUE(read.valid) << code;
        EXPECT_EQ(read.attr, attr) << code;
        // The code uses up three characters of the text and puts none of them on the screen.
        EXPECT_EQ(read.length, 3u) << code;
        EXPECT_EQ(read.shown, 0u) << code;
    }
}

// The steps build on each other: each check after an ignored shape depends on the look set before
// it.
TEST_F(ScreenPrimitives, CursorShapes) {
    SetCursorShape(0);
    EXPECT_EQ(HardwareCursorStart(), 0x28);
    EXPECT_EQ(HardwareCursorEnd(), 0);
    EXPECT_EQ(CurrentCursorLook(), CursorLook::Hidden);
    SetCursorShape(2);  // not a shape: nothing changes
    EXPECT_EQ(CurrentCursorLook(), CursorLook::Hidden);
    SetCursorShape(1);
    EXPECT_EQ(HardwareCursorStart(), 3);
    EXPECT_EQ(HardwareCursorEnd(), 4);
    EXPECT_EQ(CurrentCursorLook(), CursorLook::Normal);
    SetOverwriteMode(true);
    EXPECT_FALSE(insertMode);
    EXPECT_EQ(HardwareCursorStart(), 1);
    EXPECT_EQ(HardwareCursorEnd(), 7);
    EXPECT_EQ(CurrentCursorLook(), CursorLook::Block);
    SetOverwriteMode(false);
    EXPECT_TRUE(insertMode);
    EXPECT_EQ(HardwareCursorStart(), 6);
    EXPECT_EQ(HardwareCursorEnd(), 7);
    EXPECT_EQ(CurrentCursorLook(), CursorLook::Underline);
    // Repeated from another look, to show that an ignored shape keeps whatever is current.
    SetCursorShape(2);
    EXPECT_EQ(CurrentCursorLook(), CursorLook::Underline);
}

TEST_F(ScreenPrimitives, CursorOutputBackspaceAndWrap) {
    // The second character fills column 80, and the cursor moves on to the next row at once,
    // before anything more is written.
    GotoXY(79, 4);
    textAttr = 0x1E;
    WriteText("ab");
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 5);
    WriteChar(8);
    EXPECT_EQ(WhereX(), 1);  // not past column 1
    GotoXY(10, 6);
    // The backspace moves the cursor back from column 12 to 11, where z then replaces y.
    WriteText("xy\x08z");
    EXPECT_EQ(RowBytes(6, 10, 11), "xz");
    EXPECT_EQ(CellAttr(6, 11), 0x1E);
}

}  // namespace
