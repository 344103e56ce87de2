#include "ui/pick_menu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "support/key_script.h"
#include "support/screen_support.h"
#include "ui/screen_primitives.h"

namespace {

constexpr uint8_t kHigh = 0x3B;
constexpr uint8_t kNormal = 0x4F;
constexpr int kFirstRow = 3;  // 0-based: items on screen rows 4, 5, 6
constexpr int kCol = 9;       // 0-based: from screen column 10

constexpr uint16_t Ch(char c) { return static_cast<uint8_t>(c); }

MenuRec ThreeItems(bool hotKeysOn, bool hotKeySelects) {
    MenuRec menu;
    const char* texts[] = {"One", "Two", "Three"};
    const char keys[] = {'x', 'c', 'C'};  // items 2 and 3 share a hot key
    for (int i = 1; i <= 3; ++i) {
        SetMenuItem(menu, i, texts[i - 1]);
        menu.hotKeys[i] = keys[i - 1];
        menu.itemRows[i] = static_cast<uint8_t>(kFirstRow + i - 1);
        menu.itemCols[i] = kCol;
    }
    menu.itemCount = 3;
    menu.highlightAttr = kHigh;
    menu.normalAttr = kNormal;
    menu.hotKeysOn = hotKeysOn;
    menu.hotKeySelects = hotKeySelects;
    return menu;
}

// The items drawn in the highlight attribute, each checked to be drawn
// whole in one of the two attributes.
std::vector<int> HighlightedItems(const MenuRec& menu) {
    std::vector<int> out;
    for (int i = 1; i <= menu.itemCount; ++i) {
        const int row = menu.itemRows[i] + 1;
        const int col = menu.itemCols[i] + 1;
        const int len = static_cast<int>(menu.items[i].size());
        EXPECT_EQ(RowBytes(row, col, col + len - 1), menu.items[i]);
        const uint8_t attr = CellAttr(row, col);
        for (int c = col; c < col + len; ++c) EXPECT_EQ(CellAttr(row, c), attr) << "item " << i;
        EXPECT_TRUE(attr == kHigh || attr == kNormal) << "item " << i;
        if (attr == kHigh) out.push_back(i);
    }
    return out;
}

class PickMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitScreen();
        FillScreen('.', 0x07);
    }
    void TearDown() override { StopHeadlessBackend(); }
};

struct MenuCase {
    const char* name;
    uint8_t initial;
    bool allowCancel;
    bool hotKeysOn;
    bool hotKeySelects;
    std::vector<uint16_t> keys;  // the menu must return on the last one
    uint8_t result;
    int highlighted;  // the item shown highlighted on return
};

// The case's name in failure messages and, in place of its index, in
// ctest's test name (a name generator as well would put it there twice).
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class PickMenuKeys : public PickMenuTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(PickMenuKeys, SelectionAndHighlightOnReturn) {
    const MenuCase& c = GetParam();
    const MenuRec menu = ThreeItems(c.hotKeysOn, c.hotKeySelects);
    StartHeadlessBackend(Typed(c.keys));
    uint8_t selection = c.initial;
    PickMenu(menu, selection, c.allowCancel);
    EXPECT_EQ(selection, c.result);
    EXPECT_EQ(HighlightedItems(menu), std::vector<int>{c.highlighted}) << ScreenDump();
    EXPECT_EQ(HeadlessFrames().size(), c.keys.size());  // every key was read, none left over
    EXPECT_EQ(HeadlessBellCount(), 0);
}

const MenuCase kMenuCases[] = {
    {"DownOnLastWrapsToFirst", 3, true, false, false, {key::Down, key::Enter}, 1, 1},
    {"UpOnFirstWrapsToLast", 1, true, false, false, {key::Up, key::Enter}, 3, 3},
    {"LeftActsAsUp", 1, true, false, false, {key::Left, key::Enter}, 3, 3},
    {"RightActsAsDown", 3, true, false, false, {key::Right, key::Enter}, 1, 1},
    {"DownStepsOn", 1, true, false, false, {key::Down, key::Down, key::Enter}, 3, 3},
    {"UpStepsBack", 3, true, false, false, {key::Up, key::Enter}, 2, 2},
    {"HomeGoesToFirst", 3, true, false, false, {key::Home, key::Enter}, 1, 1},
    {"EndGoesToLast", 1, true, false, false, {key::End, key::Enter}, 3, 3},
    // Redrawing the item in the normal attribute would lose the highlight.
    {"HomeOnFirstRedrawsNothing", 1, true, false, false, {key::Home, key::Enter}, 1, 1},
    {"EndOnLastRedrawsNothing", 3, true, false, false, {key::End, key::Enter}, 3, 3},
    {"OtherExtendedKeysDoNothing", 2, true, false, false, {key::PgUp, key::F1, key::Ins, key::Enter}, 2, 2},
    {"EscCancels", 2, true, false, false, {key::Esc}, 0, 2},
    {"TabCancels", 2, true, false, false, {key::Down, key::Tab}, 0, 3},
    {"EscAndTabIgnoredWithoutCancel", 2, false, false, false, {key::Esc, key::Tab, key::Enter}, 2, 2},
    {"InitialZeroIsFirst", 0, true, false, false, {key::Enter}, 1, 1},
    {"InitialElevenIsFirst", 11, true, false, false, {key::Enter}, 1, 1},
    {"InitialPastCountIsFirst", 4, true, false, false, {key::Enter}, 1, 1},
    {"HotKeyMatchesItsOwnCase", 2, true, true, false, {Ch('x'), key::Enter}, 1, 1},
    {"HotKeyMatchesTheOtherCase", 2, true, true, false, {Ch('X'), key::Enter}, 1, 1},
    {"SharedHotKeyTakesTheLowerItem", 1, true, true, false, {Ch('C'), key::Enter}, 2, 2},
    {"SharedHotKeyStaysOnTheLowerItem", 3, true, true, false, {Ch('c'), Ch('c'), key::Enter}, 2, 2},
    {"HotKeySelectsReturnsAtOnce", 3, true, true, true, {Ch('c')}, 2, 2},
    {"HotKeySelectsReturnsOnTheCurrentItem", 1, true, true, true, {Ch('X')}, 1, 1},
    {"UnmatchedCharactersIgnoredSilently", 1, true, true, true, {Ch('q'), Ch('1'), Ch(' '), key::Enter}, 1, 1},
    {"LettersIgnoredWithHotKeysOff", 1, true, false, true, {Ch('c'), Ch('X'), key::Enter}, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Keys, PickMenuKeys, ::testing::ValuesIn(kMenuCases));

// A click on an item picks it at once, as Enter does; the wheel moves the
// highlight as Up and Down do; a click beside the items, another button or
// a release does nothing.
TEST_F(PickMenuTest, AClickPicksAnItemAndTheWheelMovesTheHighlight) {
    const int row2 = kFirstRow + 2;  // item 2's screen row
    const struct {
        const char* name;
        std::vector<KeyBatch> script;  // the menu must return on the last batch
        uint8_t result;
        int highlighted;
    } cases[] = {
        {"click on item 2", {Click(kCol + 1, row2)}, 2, 2},
        {"on its last cell", {Click(kCol + 3, row2 + 1)}, 3, 3},
        {"a cell past its text", {Click(kCol + 4, row2), Typed({key::Enter})[0]}, 1, 1},
        {"left of the items", {Click(kCol, row2), Typed({key::Enter})[0]}, 1, 1},
        {"the right button", {MouseBatch(MouseKind::Press, kCol + 1, row2, MouseButton::Right), Typed({key::Enter})[0]}, 1, 1},
        {"a release", {MouseBatch(MouseKind::Release, kCol + 1, row2), Typed({key::Enter})[0]}, 1, 1},
        {"wheel down", {Wheel(true, 1, 1), Typed({key::Enter})[0]}, 2, 2},
        {"wheel up wraps", {Wheel(false, 1, 1), Typed({key::Enter})[0]}, 3, 3},
        {"wheel, then Esc", {Wheel(true, 1, 1), Typed({key::Esc})[0]}, 0, 2},
    };
    for (const auto& c : cases) {
        const MenuRec menu = ThreeItems(false, false);
        StartHeadlessBackend(c.script);
        uint8_t selection = 1;
        PickMenu(menu, selection, true);
        EXPECT_EQ(selection, c.result) << c.name;
        EXPECT_EQ(HighlightedItems(menu), std::vector<int>{c.highlighted}) << c.name << ScreenDump();
        EXPECT_EQ(HeadlessFrames().size(), c.script.size()) << c.name;
        StopHeadlessBackend();
    }
}

TEST_F(PickMenuTest, DrawsItemsAsStoredAtTheirZeroBasedPositionsAndNothingElse) {
    MenuRec menu = ThreeItems(false, false);
    menu.itemCols[2] = 0;
    menu.itemRows[2] = 0;  // the top left cell of the screen
    textAttr = 0x5A;
    GotoXY(30, 20);
    StartHeadlessBackend({{key::Down}, {key::Enter}});
    uint8_t selection = 1;
    PickMenu(menu, selection, true);
    ASSERT_EQ(selection, 2);
    // Before the first key: item 1 highlighted, the others normal.
    const auto& first = HeadlessFrames()[0];
    EXPECT_EQ(first[((kFirstRow * 80) + kCol) * 2 + 1], kHigh);
    EXPECT_EQ(first[1], kNormal);
    // On return: the texts at row r + 1, column c + 1, not filled out.
    EXPECT_EQ(RowBytes(4, 9, 14), ".One..");
    EXPECT_EQ(RowBytes(1, 1, 4), "Two.");
    EXPECT_EQ(CellAttr(1, 1), kHigh);
    EXPECT_EQ(CellAttr(4, 10), kNormal);
    EXPECT_EQ(RowBytes(6, 9, 16), ".Three..");
    // The menu leaves the cursor and textAttr alone.
    EXPECT_EQ(textAttr, 0x5A);
    EXPECT_EQ(WhereX(), 30);
    EXPECT_EQ(WhereY(), 20);
}

TEST_F(PickMenuTest, AOneItemMenuKeepsItsHighlightWhateverMoves) {
    MenuRec menu = ThreeItems(false, false);
    menu.itemCount = 1;
    StartHeadlessBackend(Typed({key::Down, key::Up, key::Right, key::Left, key::Home, key::End}));
    uint8_t selection = 1;
    EXPECT_THROW(PickMenu(menu, selection, true), KeyScriptExhausted);
    for (const auto& frame : HeadlessFrames()) EXPECT_EQ(frame[(kFirstRow * 80 + kCol) * 2 + 1], kHigh);
}

// A cursor left on the list would look like a second highlight: it is off
// while the list waits for keys and comes back with its own scan lines
// however the list is left.
TEST_F(PickMenuTest, HidesTheTextCursorWhileOpenAndGivesItBack) {
    struct Shape {
        uint8_t start, end;
    };
    const Shape shapes[] = {{6, 7}, {1, 7}, {3, 4}, {11, 12}, {0x28, 0}};
    struct Exit {
        bool hotKeys;
        std::vector<uint16_t> keys;
    };
    const Exit exits[] = {{false, {key::Down, key::Enter}},
                          {false, {key::Esc}},
                          {false, {key::Tab}},
                          {true, {Ch('x')}}};
    for (const Shape& shape : shapes) {
        SetCursorLines(shape.start, shape.end);
        StartHeadlessBackend(Typed({key::Down}));
        uint8_t selection = 1;
        EXPECT_THROW(PickMenu(ThreeItems(false, false), selection, true), KeyScriptExhausted);
        EXPECT_EQ(CurrentCursorLook(), CursorLook::Hidden) << "waiting, from lines " << int(shape.start);

        for (const Exit& exit : exits) {
            SetCursorLines(shape.start, shape.end);
            StartHeadlessBackend(Typed(exit.keys));
            selection = 1;
            PickMenu(ThreeItems(exit.hotKeys, true), selection, true);
            EXPECT_EQ(HardwareCursorStart(), shape.start) << "after key " << exit.keys.back();
            EXPECT_EQ(HardwareCursorEnd(), shape.end) << "after key " << exit.keys.back();
        }
    }
}

TEST_F(PickMenuTest, NoItemsReturnsCancelledWithoutReadingAKey) {
    MenuRec menu = ThreeItems(false, false);
    menu.itemCount = 0;
    StartHeadlessBackend({});
    uint8_t selection = 1;
    PickMenu(menu, selection, false);
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(CellChar(kFirstRow + 1, kCol + 1), '.');
}

TEST(FindHotKey, LowestMatchingItemWithAsciiLettersFolded) {
    MenuRec menu;
    const char keys[] = {'x', 'c', 'C', '1', '\x84', 'z'};
    for (int i = 1; i <= 6; ++i) menu.hotKeys[i] = keys[i - 1];
    menu.itemCount = 5;  // item 6's 'z' is not in use
    struct Case {
        char key;
        uint8_t item;
    };
    const Case cases[] = {{'x', 1}, {'X', 1}, {'c', 2}, {'C', 2}, {'1', 4},
                          {'\x84', 5}, {'\x8E', 0}, {'z', 0}, {'q', 0}};
    for (const auto& c : cases) EXPECT_EQ(FindHotKey(menu, c.key), c.item) << int(static_cast<uint8_t>(c.key));
}

TEST(SetMenuItem, KeepsTheFirstTwentyCharacters) {
    MenuRec menu;
    SetMenuItem(menu, 1, "abcdefghijklmnopqrstuvwxyz");
    SetMenuItem(menu, 10, " ZIP ");
    EXPECT_EQ(menu.items[1], "abcdefghijklmnopqrst");
    EXPECT_EQ(menu.items[10], " ZIP ");
}

class WriteMenuTextTest : public PickMenuTest {};

TEST_F(WriteMenuTextTest, WritesConsecutiveCellsFromTheZeroBasedPosition) {
    WriteMenuText(78, 2, 0x1E, "ABCD");  // the last two cells of row 3, then row 4
    EXPECT_EQ(RowBytes(3, 78, 80), ".AB");
    EXPECT_EQ(RowBytes(4, 1, 3), "CD.");
    EXPECT_EQ(CellAttr(3, 79), 0x1E);
    EXPECT_EQ(CellAttr(4, 2), 0x1E);
    EXPECT_EQ(CellAttr(4, 3), 0x07);
}

TEST_F(WriteMenuTextTest, EmptyTextAndCellsPastTheGridWriteNothing) {
    WriteMenuText(10, 10, 0x1E, "");
    EXPECT_EQ(RowBytes(11), std::string(80, '.'));
    WriteMenuText(77, 24, 0x1E, "WXYZ0123");  // only W, X, Y fit
    EXPECT_EQ(RowBytes(25, 77, 80), ".WXY");
    EXPECT_EQ(CellChar(1, 1), '.');  // nothing wrapped round to the top
}

}  // namespace
