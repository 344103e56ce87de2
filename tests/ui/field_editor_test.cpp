#include "ui/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "support/decoded_keys.h"
#include "support/key_script.h"
#include "support/screen_support.h"
#include "ui/dialogs.h"
#include "ui/screen_primitives.h"

namespace {

using enum CharClass;

constexpr uint8_t kFill = 177;
constexpr int kCol = 10;
constexpr int kRow = 5;

// The field's cells as text, fill characters shown as '_'.
std::string FieldCells(int maxLen) {
    std::string s;
    for (int c = kCol; c < kCol + maxLen; ++c) s += CellChar(kRow, c) == kFill ? '_' : static_cast<char>(CellChar(kRow, c));
    return s;
}

struct EditCase {
    const char* name;
    std::string initial;
    CharClass charClass;
    int maxLen;
    bool upperCase;
    std::vector<uint16_t> keys;
    std::string dest;
    int exit;
    std::string cells;  // what the field shows on return
    int bells;
};

// Keeps the test names short and the same from run to run: without it
// they carry a dump of the case's bytes, heap addresses included.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

constexpr uint16_t Ch(char c) { return static_cast<uint8_t>(c); }

// A field at the tests' place, in the look every field of the program has.
FieldSpec At(int maxLength, CharClass charClass = AnyText, bool upperCase = false, bool masked = false) {
    return {.col = kCol,
            .row = kRow,
            .maxLength = maxLength,
            .charClass = charClass,
            .upperCase = upperCase,
            .masked = masked,
            .editAttr = 0x17,
            .initialAttr = 0x3B,
            .fillChar = kFill};
}

class FieldEditor : public ::testing::TestWithParam<EditCase> {
protected:
    void SetUp() override {
        InitScreen();
        FillScreen(' ', 0x07);
    }
    void TearDown() override { StopHeadlessBackend(); }
};

TEST_P(FieldEditor, KeysGiveTextExitAndCells) {
    const EditCase& c = GetParam();
    StartHeadlessBackend(Typed(c.keys));
    std::string dest = "garbage";
    EditField(dest, c.initial, At(c.maxLen, c.charClass, c.upperCase));
    EXPECT_EQ(dest, c.dest);
    EXPECT_EQ(EditExit, c.exit);
    EXPECT_EQ(FieldCells(c.maxLen), c.cells) << ScreenDump();
    EXPECT_EQ(HeadlessBellCount(), c.bells);
    EXPECT_EQ(CurrentCursorLook(), CursorLook::Normal);
    EXPECT_EQ(textAttr, 0x17);
}

const EditCase kCases[] = {
    {"EnterFirstKeepsInitial", "HELLO", AnyText, 10, false, {key::Enter}, "HELLO", 13, "HELLO_____", 0},
    {"FirstCharacterReplaces", "HELLO", AnyText, 10, false, {Ch('x'), key::Enter}, "x", 13, "x_________", 0},
    {"EndThenTypeAppends", "HELLO", AnyText, 10, false, {key::End, Ch('!'), key::Enter}, "HELLO!", 13, "HELLO!____", 0},
    {"LeftThenTypeInserts", "HELLO", AnyText, 10, false, {key::Left, key::Left, Ch('-'), key::Enter}, "HEL-LO", 13,
     "HEL-LO____", 0},
    {"HomeThenTypeInsertsFirst", "abc", AnyText, 10, false, {key::Home, Ch('Z'), key::Enter}, "Zabc", 13,
     "Zabc______", 0},
    {"BackspaceFirstDeletesLast", "HELLO", AnyText, 10, false, {key::Backspace, key::Enter}, "HELL", 13,
     "HELL______", 0},
    {"BackspaceOnEmptyBeeps", "", AnyText, 10, false, {key::Backspace, key::Enter}, "", 13, "__________", 1},
    {"EscReturnsInitialButShowsEdit", "HELLO", AnyText, 10, false, {key::End, Ch('X'), key::Esc}, "HELLO", 27,
     "HELLOX____", 0},
    {"UpLeaves", "AB", AnyText, 10, false, {key::End, Ch('C'), key::Up}, "ABC", 72, "ABC_______", 0},
    {"DownLeaves", "AB", AnyText, 10, false, {key::Down}, "AB", 80, "AB________", 0},
    {"F1Leaves", "AB", AnyText, 10, false, {key::F1}, "AB", 59, "AB________", 0},
    {"F10Leaves", "AB", AnyText, 10, false, {key::F10}, "AB", 68, "AB________", 0},
    {"TabLeaves", "AB", AnyText, 10, false, {key::Tab}, "AB", 9, "AB________", 0},
    {"FullFieldIgnoresInInsert", "ABCDEFGH", AnyText, 8, false, {key::Home, Ch('x'), key::Enter}, "ABCDEFGH", 13,
     "ABCDEFGH", 0},
    {"FullFieldOverwrites", "ABCDEFGH", AnyText, 8, false, {key::Home, key::Ins, Ch('x'), key::Enter}, "xBCDEFGH", 13,
     "xBCDEFGH", 0},
    {"FullFieldOverwriteAtEndIgnored", "ABCDEFGH", AnyText, 8, false, {key::End, key::Ins, Ch('x'), key::Enter},
     "ABCDEFGH", 13, "ABCDEFGH", 0},
    {"OverwriteShortTextReplacesThenAppends", "abc", AnyText, 8, false,
     {key::Left, key::Ins, Ch('X'), Ch('Y'), Ch('Z'), key::Enter}, "abXYZ", 13, "abXYZ___", 0},
    {"UpperCaseFolds", "", FileName, 8, true, {Ch('a'), Ch('b'), key::Enter}, "AB", 13, "AB______", 0},
    {"DigitClassRefusesLetters", "", Digits, 8, false, {Ch('a'), Ch('7'), key::Enter}, "7", 13, "7_______", 1},
    {"FileNameClassRefusesDot", "", FileName, 8, false, {Ch('A'), Ch('.'), key::Enter}, "A", 13, "A_______", 1},
    {"PathClassTakesColonAndBackslash", "", Path, 12, false, {Ch('C'), Ch(':'), Ch('\\'), key::Enter}, "C:\\", 13,
     "C:\\_________", 0},
    // A path field stores the DOS form: "/" is its separator, typed as "\".
    // Elsewhere "/" is itself, or refused.
    {"PathClassTypesSlashAsBackslash", "", Path, 12, true, {Ch('c'), Ch(':'), Ch('/'), Ch('b'), Ch('/'), key::Enter},
     "C:\\B\\", 13, "C:\\B\\_______", 0},
    {"DateTimeKeepsItsSlash", "", DateTime, 8, false, {Ch('1'), Ch('/'), Ch('2'), key::Enter}, "1/2", 13, "1/2_____", 0},
    {"FileNameRefusesSlash", "", FileName, 8, true, {Ch('a'), Ch('/'), key::Enter}, "A", 13, "A_______", 1},
    {"DelAtEndSilent", "AB", AnyText, 8, false, {key::End, key::Del, key::Enter}, "AB", 13, "AB______", 0},
    {"DelUnderCursor", "ABC", AnyText, 8, false, {key::Home, key::Del, key::Enter}, "BC", 13, "BC______", 0},
    {"LeftAtStartAndRightAtEndBeep", "AB", AnyText, 8, false, {key::Home, key::Left, key::End, key::Right, key::Enter},
     "AB", 13, "AB______", 2},
    {"CtrlYEmpties", "HELLO", FileName, 8, false, {key::CtrlY, key::Enter}, "", 13, "________", 0},
    {"CtrlYThenEscStillInitial", "HELLO", FileName, 8, false, {key::CtrlY, key::Esc}, "HELLO", 27, "________", 0},
    {"PageKeysAndF2Beep", "AB", AnyText, 8, false, {key::PgUp, key::PgDn, 0x3C00, 0x4300, key::Enter}, "AB", 13,
     "AB______", 4},
    {"AnyTextRefusesThe183And227", "", AnyText, 8, false, {0x00B7, 0x00E3, 0x00E1, key::Enter}, "\xE1", 13,
     "\xE1_______", 2},
    // A character code page 437 lacks is refused like one outside the class:
    // the initial text keeps its highlight and the next character replaces it.
    {"UntypeableBeepsAndIsNoFirstKey", "AB", AnyText, 8, false, {key::Untypeable, Ch('x'), key::Enter}, "x", 13,
     "x_______", 1},
    // The house arrives from the terminal as UTF-8 and is the character 127
    // where the class takes it; the byte 0x7F is still Backspace.
    {"HouseIsCharacter127", "", AnyText, 8, false, DecodedKeys("\xe2\x8c\x82" "a\x7f\xe2\x8c\x82\r"), "\x7F\x7F", 13,
     "\x7F\x7F______", 0},
    {"HouseBeepsOutsideItsClass", "", FileName, 8, false, DecodedKeys("A\xe2\x8c\x82\r"), "A", 13, "A_______", 1},
    {"HouseBeepsInPrintableAscii", "", Printable, 8, false, DecodedKeys("A\xe2\x8c\x82\r"), "A", 13, "A_______", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, FieldEditor, ::testing::ValuesIn(kCases));

// Each class at its edges: the characters on either side of a range, and
// those that tell neighbouring classes apart (the dot, the wildcards, the
// path's colon and backslash, the number's signs, the date's slash). The
// keys the editor handles itself pass in every class.
TEST(CharClasses, EachTakesItsOwnCharactersAndTheEditingKeys) {
    struct ClassCase {
        const char* name;
        CharClass charClass;
        std::string taken;
        std::string refused;
    };
    const ClassCase cases[] = {
        {"Printable", Printable, " ~aZ09.:\\", "\x1F\x7F\x80\xFE"},
        {"AnyText", AnyText, " ~\x7F\x80\xB6\xB8\xE2\xE4\xFE", "\x1F\xB7\xE3\xFF"},
        {"FileName", FileName, "azAZ09~!@#$%^&()-_{}", ". ?*:\\/+=[]`"},
        {"FileMask", FileMask, "aZ9~}.?*", " :\\/+"},
        {"Path", Path, "aZ9_:\\", ". ?*/+"},
        {"Number", Number, "0123456789.-+", " a,e/:"},
        {"Digits", Digits, "0123456789", ".-+ a:/"},
        {"DateTime", DateTime, "0123456789:/.", "-+ a,"},
    };
    const uint8_t editingKeys[] = {0, CharOf(key::Backspace), CharOf(key::Tab), CharOf(key::Enter),
                                   CharOf(key::CtrlY), CharOf(key::Esc)};
    for (const ClassCase& c : cases) {
        for (char ch : c.taken) {
            const auto code = static_cast<uint8_t>(ch);
            EXPECT_TRUE(AcceptedInClass(c.charClass, code)) << c.name << " refuses " << int{code};
        }
        for (char ch : c.refused) {
            const auto code = static_cast<uint8_t>(ch);
            EXPECT_FALSE(AcceptedInClass(c.charClass, code)) << c.name << " takes " << int{code};
        }
        for (uint8_t k : editingKeys) {
            EXPECT_TRUE(AcceptedInClass(c.charClass, k)) << c.name << " refuses key " << int{k};
        }
    }
}

class FieldEditorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        InitScreen();
        FillScreen(' ', 0x07);
    }
    void TearDown() override { StopHeadlessBackend(); }
};

TEST_F(FieldEditorScreen, InitialTextIsHighlightedUntilTheFirstMovement) {
    StartHeadlessBackend(Typed({key::Enter}));
    std::string dest;
    EditField(dest, "AB", At(5));
    EXPECT_EQ(CellAttr(kRow, kCol), 0x3B);
    EXPECT_EQ(CellAttr(kRow, kCol + 2), 0x17);  // the fill

    StartHeadlessBackend(Typed({key::End, key::Enter}));
    EditField(dest, "AB", At(5));
    EXPECT_EQ(CellAttr(kRow, kCol), 0x17);
    EXPECT_EQ(CellAttr(kRow, kCol + 1), 0x17);
}

TEST_F(FieldEditorScreen, TheFieldTakesItsLookFromItsSpec) {
    // As the browser's description edit: its own initial attribute.
    StartHeadlessBackend(Typed({key::Enter}));
    std::string dest;
    EditField(dest, "AB",
              {.col = kCol, .row = kRow, .maxLength = 4, .charClass = AnyText, .editAttr = 0x4E, .initialAttr = 0x39,
               .fillChar = '.'});
    EXPECT_EQ(RowBytes(kRow, kCol, kCol + 4), "AB.. ");
    EXPECT_EQ(CellAttr(kRow, kCol), 0x39);
    EXPECT_EQ(CellAttr(kRow, kCol + 2), 0x4E);
    EXPECT_EQ(textAttr, 0x4E);
}

TEST_F(FieldEditorScreen, CursorFollowsTheTextAndTheModeSetsItsShape) {
    StartHeadlessBackend(Typed({key::Left, key::Ins, key::Enter}));
    std::string dest;
    EditField(dest, "ABC", At(8));
    const auto& frames = HeadlessFrames();
    ASSERT_EQ(frames.size(), 3u);
    // Frames are taken when the editor waits; the cursor look at each wait
    // is not in the frame, so check the mode through the last state instead.
    EXPECT_FALSE(insertMode);
    EXPECT_EQ(WhereX(), kCol + 2);
}

TEST_F(FieldEditorScreen, MaskedFieldsShowBlankCells) {
    StartHeadlessBackend(Typed({Ch('s'), Ch('e'), key::Enter}));
    std::string dest;
    EditField(dest, "", At(6, AnyText, false, true));
    EXPECT_EQ(dest, "se");
    EXPECT_EQ(CellChar(kRow, kCol), 0);
    EXPECT_EQ(CellChar(kRow, kCol + 1), 0);
    EXPECT_EQ(CellChar(kRow, kCol + 2), kFill);
}

// Keys that arrive together, in one batch: the field takes each one in
// order, whether it waited before the field opened or came after an arrow
// key, and leaves those after its exit key for the caller.
TEST_F(FieldEditorScreen, KeysThatArriveTogetherAreAllTaken) {
    struct BurstCase {
        const char* name;
        int readBefore;               // keys of the batch read before the field opens
        std::vector<uint16_t> batch;  // everything arrives at once
        std::string dest;
        int exit;
        int left;                     // keys at the end of the batch the field must not take
    };
    const BurstCase cases[] = {
        {"WaitingWhenTheFieldOpens", 1, {Ch('x'), Ch('q'), Ch('r'), key::Enter}, "qr", 13, 0},
        {"AfterArrowKeys", 0, {key::Left, key::Left, Ch('z'), key::End, Ch('!'), key::Enter}, "AzBC!", 13, 0},
        {"AfterDelAndIns", 0, {key::Home, key::Del, key::Ins, Ch('y'), key::Enter}, "yC", 13, 0},
        {"AfterTheExitKey", 0, {Ch('a'), key::Down, Ch('b'), key::Up}, "a", 80, 2},
        {"AfterEsc", 0, {Ch('a'), key::Esc, key::F10}, "ABC", 27, 1},
    };
    for (const BurstCase& c : cases) {
        StartHeadlessBackend({c.batch});
        for (int i = 0; i < c.readBefore; ++i) EXPECT_EQ(ReadKeyCode(), c.batch[static_cast<size_t>(i)]) << c.name;
        std::string dest;
        try {
            EditField(dest, "ABC", At(8));
        } catch (const KeyScriptExhausted&) {
            ADD_FAILURE() << c.name << ": the field waited for keys it had been given";
            StopHeadlessBackend();
            continue;
        }
        EXPECT_EQ(dest, c.dest) << c.name;
        EXPECT_EQ(EditExit, c.exit) << c.name;
        for (size_t i = c.batch.size() - static_cast<size_t>(c.left); i < c.batch.size(); ++i) {
            ASSERT_TRUE(KeyPressed()) << c.name;
            EXPECT_EQ(ReadKeyCode(), c.batch[i]) << c.name;
        }
        EXPECT_FALSE(KeyPressed()) << c.name;
        StopHeadlessBackend();
    }
}

struct PasteCase {
    const char* name;
    std::string initial;
    CharClass charClass;
    int maxLen;
    bool upperCase;
    std::vector<uint16_t> before;  // typed one by one before the paste
    std::string pasted;            // what the terminal sends between the paste marks
    std::string dest;
    int bells;
};

TEST_F(FieldEditorScreen, APasteIsTypedAsItsCharacters) {
    const PasteCase cases[] = {
        {"LineBreaksAreDropped", "HELLO", AnyText, 10, false, {}, "ab\r\ncd", "abcd", 0},
        {"InsertsAtTheCursor", "HELLO", AnyText, 10, false, {key::Home}, "ab", "abHELLO", 0},
        {"OverwritesInOverwriteMode", "abcd", AnyText, 8, false, {key::Home, key::Ins}, "XY", "XYcd", 0},
        {"TheClassRefusesWithABeep", "", Digits, 8, false, {}, "12a3\t4", "1234", 1},
        {"StopsAtTheFieldsEnd", "", AnyText, 4, false, {}, "abcdef", "abcd", 0},
        {"UpperCaseFolds", "", FileName, 8, true, {}, "a.b", "AB", 1},
        {"CodePage437Characters", "", AnyText, 8, false, {}, "\xc3\xa9\xc2\xb1", "\x82\xF1", 0},
        {"UntypeableBeepsAndTheRestIsTyped", "", AnyText, 8, false, {}, "a\xe2\x82\xac" "b", "ab", 1},
        {"TheHouseIsCharacter127", "", AnyText, 8, false, {}, "a\xe2\x8c\x82", "a\x7F", 0},
        {"APathTakesSlashesAsBackslashes", "", Path, 24, true, {}, "/srv/bbs/files/new/", "\\SRV\\BBS\\FILES\\NEW\\", 0},
    };
    for (const PasteCase& c : cases) {
        std::vector<KeyBatch> script = Typed(c.before);
        script.push_back(PastedText(c.pasted));  // a paste arrives at once
        script.push_back({key::Enter});
        StartHeadlessBackend(script);
        std::string dest;
        EditField(dest, c.initial, At(c.maxLen, c.charClass, c.upperCase));
        EXPECT_EQ(dest, c.dest) << c.name;
        EXPECT_EQ(EditExit, 13) << c.name;
        EXPECT_EQ(HeadlessBellCount(), c.bells) << c.name;
    }
}

TEST_F(FieldEditorScreen, WhatAFieldAloneTakesEndsWithTheField) {
    // A paste and a euro sign that come after the field has closed reach
    // no one; the key after them does.
    StartHeadlessBackend({{key::Enter}, PastedText("xyz"), {key::Untypeable, Ch('q')}});
    std::string dest;
    EditField(dest, "AB", At(6));
    EXPECT_EQ(ReadKeyCode(), Ch('q'));
    EXPECT_EQ(HeadlessBellCount(), 0);
}

TEST_F(FieldEditorScreen, ColourPreviewFollowsEveryKey) {
    StartHeadlessBackend(Typed({key::End, Ch('!'), key::Enter}));
    std::string dest;
    EditColorField(dest, "`0EHi", At(40), kCol, kRow + 1);
    EXPECT_EQ(dest, "`0EHi!");
    const auto& frames = HeadlessFrames();
    ASSERT_EQ(frames.size(), 3u);
    auto cell = [](const std::vector<uint8_t>& f, int row, int col) { return f[((row - 1) * 80 + col - 1) * 2]; };
    auto attr = [](const std::vector<uint8_t>& f, int row, int col) { return f[((row - 1) * 80 + col - 1) * 2 + 1]; };
    // Before the first key: "Hi" in yellow, then blanks in yellow up to 40 - 5 cells.
    EXPECT_EQ(cell(frames[0], kRow + 1, kCol), 'H');
    EXPECT_EQ(attr(frames[0], kRow + 1, kCol), 0x0E);
    EXPECT_EQ(cell(frames[0], kRow + 1, kCol + 2), ' ');
    EXPECT_EQ(attr(frames[0], kRow + 1, kCol + 36), 0x0E);
    EXPECT_EQ(attr(frames[0], kRow + 1, kCol + 37), 0x07);  // 2 + 35 cells: the rest untouched
    // After "!" was typed the preview shows it.
    EXPECT_EQ(cell(frames[2], kRow + 1, kCol + 2), '!');
    // The field's own cursor is back at the field.
    EXPECT_EQ(WhereY(), kRow);
}

TEST_F(FieldEditorScreen, PreviewOfPlainTextIsFortyCells) {
    StartHeadlessBackend(Typed({key::Enter}));
    FillScreen('.', 0x30);
    std::string dest;
    EditColorField(dest, "plain", At(40), kCol, kRow + 2);
    const auto& f = HeadlessFrames()[0];
    int cells = 0;
    for (int c = 1; c <= 80; ++c)
        if (f[((kRow + 1) * 80 + c - 1) * 2 + 1] == 0x07) ++cells;
    EXPECT_EQ(cells, 40);
}

// The blanks after dest are written apart from it: a code cut short at its
// end shows as it stands and the line is as long as dest's characters say.
TEST_F(FieldEditorScreen, PreviewBlanksNeverCompleteACodeCutShort) {
    struct Case {
        std::string dest, shown;
    };
    const Case cases[] = {{"ab`X", "ab`X"}, {"end`", "end`"}, {"`1Fx`", "x`"}};
    for (const Case& c : cases) {
        StartHeadlessBackend(Typed({key::Enter}));
        FillScreen('.', 0x30);
        std::string dest;
        EditColorField(dest, c.dest, At(40), kCol, kRow + 1);
        const auto& f = HeadlessFrames()[0];
        std::string line;
        for (int col = kCol; col < kCol + 41; ++col) line += static_cast<char>(f[(kRow * 80 + col - 1) * 2]);
        std::string expected = c.shown + std::string(40 - c.dest.size(), ' ');
        expected.resize(41, '.');
        EXPECT_EQ(line, expected) << c.dest;
    }
}

}  // namespace
