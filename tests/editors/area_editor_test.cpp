#include "editors/area_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "board/sample_board.h"
#include "data/session_state.h"
#include "platform/keyboard.h"
#include "support/key_script.h"
#include "support/program_runner.h"
#include "support/screen_support.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

// Where each slot's value stands: the focused one is drawn in 0x3B.
struct Place {
    int row, col;
};
const Place kSlots[18] = {{0, 0},   {5, 27},  {7, 27},  {7, 57},  {8, 27},  {9, 27},
                          {10, 27}, {11, 27}, {12, 27}, {13, 27}, {14, 27}, {15, 27},
                          {15, 57}, {16, 27}, {16, 40}, {16, 53}, {17, 27}, {17, 57}};

int FocusedSlot(const std::vector<uint8_t>& f) {
    for (int s = 1; s <= 17; ++s)
        if (f[((kSlots[s].row - 1) * 80 + kSlots[s].col - 1) * 2 + 1] == 0x3B) return s;
    return 0;
}

class AreaEditor : public ::testing::Test {
protected:
    ScratchDir dir;
    ScopedEnv drives{"DAXOR_DRIVES", "C=" + dir.path.string()};
    AreaRecord original;

    void SetUp() override {
        InitScreen();
        FillScreen(0xB1, 0x07);
        // Every text field filled, so that a focused field shows its highlight;
        // paths that exist, so that moving through them asks nothing.
        std::filesystem::create_directories(dir.path / "files");
        const std::string existing = "C:\\FILES\\";
        original = MakeArea(4, "`0EDescription", "NAME");
        Assign(original.fbPath, existing);
        Assign(original.filesPath, existing);
        Assign(original.cdLabel, "LABEL");
        Assign(original.archiveType, "ZIP");
        original.scanType = 1;
        original.areaFlags = 4 | 32;  // host bits only
        editRecord = original;
    }
    void TearDown() override {
        StopHeadlessBackend();
        EmptyWindowStack();
    }
    // Runs the editor; returns the slot that had the focus at each key.
    std::vector<int> Run(const std::vector<uint16_t>& keys) {
        StartHeadlessBackend(Typed(keys));
        EditArea();
        std::vector<int> slots;
        for (const auto& f : HeadlessFrames()) slots.push_back(FocusedSlot(f));
        return slots;
    }
    bool Unchanged() const { return std::memcmp(&editRecord, &original, sizeof original) == 0; }
};

std::vector<uint16_t> Repeat(uint16_t k, int n) { return std::vector<uint16_t>(static_cast<size_t>(n), k); }

TEST_F(AreaEditor, SixteenSlotsWithoutTheCdRomBitSeventeenWithIt) {
    std::vector<uint16_t> keys = Repeat(key::Down, 16);
    keys.push_back(key::Up);
    keys.push_back(key::Esc);
    StartHeadlessBackend(Typed(keys));
    EditArea();
    std::vector<int> slots;
    for (const auto& f : HeadlessFrames()) slots.push_back(FocusedSlot(f));
    std::vector<int> expected;
    for (int s = 1; s <= 16; ++s) expected.push_back(s);
    expected.push_back(1);   // Down on 16 wraps to 1
    expected.push_back(16);  // Up on 1 wraps to 16
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(EditExit, 27);

    editRecord.areaFlags |= CdRom;
    original = editRecord;
    EXPECT_EQ(Run({key::Up, key::Down, key::Esc}), (std::vector<int>{1, 17, 1}));
}

TEST_F(AreaEditor, TheCdRomToggleOpensAndClosesTheLabelSlot) {
    // To slot 16, Enter sets the bit, Down enters the label; back up, clear
    // it again, Down goes round to slot 1.
    std::vector<uint16_t> keys = Repeat(key::Down, 15);
    for (uint16_t k : {key::Enter, key::Down, key::Up, key::Space, key::Down, key::F10}) keys.push_back(k);
    StartHeadlessBackend(Typed(keys));
    EditArea();
    std::vector<int> slots;
    for (const auto& f : HeadlessFrames()) slots.push_back(FocusedSlot(f));
    EXPECT_EQ(std::vector<int>(slots.begin() + 15, slots.end()), (std::vector<int>{16, 16, 17, 16, 16, 1}));
    EXPECT_EQ(EditExit, 68);
    EXPECT_FALSE(editRecord.areaFlags & CdRom);
    EXPECT_EQ(Text(editRecord.cdLabel), "LABEL");  // clearing the bit keeps the label
    EXPECT_EQ(FrameText(HeadlessFrames().back(), 17, 57, 69), "<disable>    ");
}

TEST_F(AreaEditor, EscAfterChangesInManyFieldsRestoresEveryByte) {
    // Description typed over, file name typed over, scan type stepped, a
    // flag flipped, then Esc.
    std::vector<uint16_t> keys = {'X', key::Down, 'Y', key::Down};
    for (int i = 0; i < 8; ++i) keys.push_back(key::Down);  // to slot 11
    for (uint16_t k : {key::Enter, key::Enter, key::Down, key::Down, key::Space, key::Esc}) keys.push_back(k);
    StartHeadlessBackend(Typed(keys));
    const auto screenBefore = std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes);
    EditArea();
    EXPECT_EQ(EditExit, 27);
    EXPECT_TRUE(Unchanged());
    EXPECT_EQ(std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes), screenBefore);
    EXPECT_EQ(windowStackTop, nullptr);
}

TEST_F(AreaEditor, F10KeepsTheChangesFromAFieldOrAFlagSlot) {
    Run({'N', 'e', 'w', key::F10});
    EXPECT_EQ(EditExit, 68);
    EXPECT_EQ(Text(editRecord.description), "New");

    editRecord = original;
    std::vector<uint16_t> keys = Repeat(key::Down, 12);  // slot 13, NoRatio
    keys.push_back(key::Space);
    keys.push_back(key::F10);
    StartHeadlessBackend(Typed(keys));
    EditArea();
    EXPECT_EQ(EditExit, 68);
    EXPECT_EQ(editRecord.areaFlags, 4 | 32 | NoRatio);  // the host's bits stay
}

// The toggle slots tell a character from an extended key by the whole key
// code: "H", "P" and "D" carry the scan codes of Up, Down and F10 in their
// character byte, and Alt+D carries the character of Space in its scan
// code, yet each acts as every other ordinary key does in the slot (a flag
// moves on, the scan type and the CD-ROM bit keep the focus) and none
// closes the form, moves back or flips a value.
TEST_F(AreaEditor, ToggleSlotsTellCharactersFromExtendedKeys) {
    struct Case {
        const char* name;
        int downs;  // to reach the slot
        std::vector<uint16_t> keys;
        std::vector<int> slots;  // focus at each of keys
        uint8_t flags;
        uint8_t scanType;
    };
    const uint8_t host = 4 | 32;
    const uint16_t h = KeyCodeForChar('H');
    const uint16_t p = KeyCodeForChar('P');
    const uint16_t d = KeyCodeForChar('D');
    const uint16_t altD = 0x2000;
    const Case cases[] = {
        {"FlagEnterAndSpaceFlipAndStay", 12, {key::Enter, key::Space, key::Enter, key::Esc}, {13, 13, 13, 13},
         host | NoRatio, 1},
        {"FlagTabMovesOn", 12, {key::Tab, key::Esc}, {13, 14}, host, 1},
        {"FlagUpGoesBack", 12, {key::Up, key::Esc}, {13, 12}, host, 1},
        {"FlagHMovesOn", 12, {h, key::Esc}, {13, 14}, host, 1},
        {"FlagPMovesOn", 12, {p, key::Esc}, {13, 14}, host, 1},
        {"FlagDMovesOn", 12, {d, key::Esc}, {13, 14}, host, 1},
        {"FlagLowerCaseAndRawBytes", 12, {'h', 'D', key::Esc}, {13, 14, 15}, host, 1},
        {"FlagAltDMovesOnUnflipped", 12, {altD, key::Esc}, {13, 14}, host, 1},
        {"ScanEnterStepsAndStays", 10, {key::Enter, key::Space, key::Tab, 'x', key::Esc}, {11, 11, 11, 11, 11}, host,
         0},
        {"ScanLettersStay", 10, {h, p, d, altD, key::Esc}, {11, 11, 11, 11, 11}, host, 1},
        {"ScanArrowsMove", 10, {key::Down, key::Up, key::Up, key::Esc}, {11, 12, 11, 10}, host, 1},
        {"CdRomLettersStay", 15, {h, p, d, altD, key::Tab, key::Esc}, {16, 16, 16, 16, 16, 16}, host, 1},
        {"CdRomDownGoesRound", 15, {key::Down, key::Esc}, {16, 1}, host, 1},
    };
    for (const auto& c : cases) {
        editRecord = original;
        std::vector<uint16_t> keys = Repeat(key::Down, c.downs);
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        StartHeadlessBackend(Typed(keys));
        // The result is checked before Esc undoes it: look at the slots only,
        // and at the values through a run that ends with F10 instead.
        EditArea();
        std::vector<int> slots;
        const auto& frames = HeadlessFrames();
        for (size_t i = static_cast<size_t>(c.downs); i < frames.size(); ++i) slots.push_back(FocusedSlot(frames[i]));
        EXPECT_EQ(slots, c.slots) << c.name;
        EXPECT_EQ(EditExit, 27) << c.name;  // only the Esc at the end closed the form

        editRecord = original;
        keys.back() = key::F10;
        StartHeadlessBackend(Typed(keys));
        EditArea();
        EXPECT_EQ(EditExit, 68) << c.name;
        EXPECT_EQ(editRecord.areaFlags, c.flags) << c.name;
        EXPECT_EQ(editRecord.scanType, c.scanType) << c.name;
    }
}

TEST_F(AreaEditor, AScanTypeBeyondTwoShowsNothingAndStepsToZero) {
    original.scanType = 7;
    editRecord = original;
    std::vector<uint16_t> keys = Repeat(key::Down, 10);
    keys.push_back(key::Enter);
    keys.push_back(key::F10);
    FillScreen('#', 0x07);
    StartHeadlessBackend(Typed(keys));
    EditArea();
    EXPECT_EQ(FrameText(HeadlessFrames()[0], 15, 27, 37), std::string(11, ' '));
    EXPECT_EQ(editRecord.scanType, 0);
    EXPECT_EQ(FrameText(HeadlessFrames().back(), 15, 27, 37), "Default ON ");
}

TEST_F(AreaEditor, ThePanelShowsEveryField) {
    editRecord.areaFlags |= CdRom | Visible;
    StartHeadlessBackend({{key::Esc}});
    EditArea();
    const auto& f = HeadlessFrames()[0];
    EXPECT_EQ(FrameText(f, 5, 12, 25), "Description  :");
    EXPECT_EQ(FrameText(f, 5, 27, 40), "`0EDescription");  // being edited: fill characters follow
    EXPECT_EQ(FrameText(f, 10, 27, 66), Text(original.listAcs) + std::string(40 - Text(original.listAcs).size(), ' '));
    EXPECT_EQ(f[((10 - 1) * 80 + 26) * 2 + 1], 0x1B);
    EXPECT_EQ(FrameText(f, 6, 27, 37), "Description");
    EXPECT_EQ(f[((6 - 1) * 80 + 26) * 2 + 1], 0x0E);  // the preview in the description's colours
    EXPECT_EQ(FrameText(f, 7, 42, 55), "List header  :");
    EXPECT_EQ(FrameText(f, 15, 27, 37), "Default OFF");
    EXPECT_EQ(FrameText(f, 15, 57, 59), "ZIP");
    EXPECT_EQ(FrameText(f, 16, 12, 63), "Flags        : NoRatio [ ]  Visible [\xFB]  GifSpec [ ]");
    EXPECT_EQ(FrameText(f, 17, 27, 29), "YES");
    EXPECT_EQ(FrameText(f, 17, 57, 67), "LABEL      ");
    EXPECT_EQ(FrameText(f, 20, 43, 45), "F10");
    EXPECT_EQ(FrameText(f, 21, 48, 66), "Exit without saving");
}

TEST_F(AreaEditor, GoingThroughEveryFieldWithoutAnEditKeepsADamagedRecordByteForByte) {
    // Length bytes past their fields' capacities.
    original.listHeader.length = 250;
    original.archiveType.length = 9;
    editRecord = original;
    std::vector<uint16_t> keys = Repeat(key::Down, 16);
    keys.push_back(key::F10);
    StartHeadlessBackend(Typed(keys));
    EditArea();
    EXPECT_EQ(EditExit, 68);
    EXPECT_TRUE(Unchanged());
}

}  // namespace

namespace {

TEST_F(AreaEditor, F10InTheScanTypeAndCdRomSlotsEndsTheEditorWithTheChangesKept) {
    std::vector<uint16_t> keys = Repeat(key::Down, 10);  // slot 11
    keys.push_back(key::Enter);                          // Default OFF -> Mandatory
    keys.push_back(key::F10);
    Run(keys);
    EXPECT_EQ(EditExit, 68);
    EXPECT_EQ(editRecord.scanType, 2);

    editRecord = original;
    keys = Repeat(key::Down, 15);  // slot 16
    keys.push_back(key::Space);
    keys.push_back(key::F10);
    Run(keys);
    EXPECT_EQ(EditExit, 68);
    EXPECT_TRUE(editRecord.areaFlags & CdRom);
}

}  // namespace

namespace {

// The slot that had the focus at each batch of a script.
std::vector<int> FocusAtEachBatch(const std::vector<KeyBatch>& script) {
    StartHeadlessBackend(script);
    EditArea();
    std::vector<int> slots;
    for (const auto& f : HeadlessFrames()) slots.push_back(FocusedSlot(f));
    return slots;
}

std::vector<KeyBatch> Downs(int n) { return Typed(Repeat(key::Down, n)); }

// A click on a slot's label or value moves the focus there as Down would
// from any kind of slot; a click on no slot (the frame, the help box, a
// shut CD label), another button and the wheel do nothing, in a toggle slot
// too (nothing flips).
TEST_F(AreaEditor, AClickOnASlotMovesTheFocusThere) {
    const struct {
        const char* name;
        std::vector<KeyBatch> script;  // then Esc
        int focus;                     // at the Esc
    } cases[] = {
        {"files path value", {Click(40, 9)}, 5},
        {"list header label", {Click(45, 7)}, 3},
        {"the filename's last cell before the list header", {Click(41, 7)}, 2},
        {"Visible", {Click(42, 16)}, 14},
        {"GifSpec's mark", {Click(62, 16)}, 15},
        {"the flags label", {Click(14, 16)}, 13},
        {"from the scan type slot", Joined({Downs(10), {Click(30, 7)}}), 2},
        {"from a flag slot", Joined({Downs(13), {Click(30, 5)}}), 1},
        {"from the CD-ROM slot", Joined({Downs(15), {Click(30, 12)}}), 8},
        {"the panel's frame", {Click(10, 9)}, 1},
        {"outside the panel", {Click(40, 2)}, 1},
        {"the help box", {Click(30, 20)}, 1},
        {"the shut CD label", {Click(60, 17)}, 1},
        {"the right button", {MouseBatch(MouseKind::Press, 40, 9, MouseButton::Right)}, 1},
        {"a release", {MouseBatch(MouseKind::Release, 40, 9)}, 1},
        {"the wheel", {Wheel(true, 40, 9), Wheel(false, 40, 9)}, 1},
        {"the wheel on a flag slot", Joined({Downs(13), {Wheel(true, 40, 16)}}), 14},
        {"the wheel on the scan type", Joined({Downs(10), {Wheel(true, 30, 15)}}), 11},
    };
    for (const auto& c : cases) {
        editRecord = original;
        const std::vector<int> slots = FocusAtEachBatch(Joined({c.script, Typed({key::Esc})}));
        ASSERT_FALSE(slots.empty()) << c.name;
        EXPECT_EQ(slots.back(), c.focus) << c.name;
        StopHeadlessBackend();
        EmptyWindowStack();
    }
    // Nothing flipped or typed on the way: F10 keeps the record as it was.
    editRecord = original;
    FocusAtEachBatch(Joined({Downs(13), {Wheel(true, 40, 16)}, Downs(2), {Wheel(false, 30, 17), Click(40, 2)},
                             Downs(6), {Wheel(true, 30, 15), Click(30, 21)}, Typed({key::F10})}));
    EXPECT_EQ(EditExit, exits::F10);
    EXPECT_TRUE(Unchanged());
}

// What was typed in a field stays when a click leaves it, as with Down.
TEST_F(AreaEditor, AClickKeepsWhatWasTypedInTheFieldLeft) {
    FocusAtEachBatch({{KeyCodeForChar('X')}, Click(30, 7), {KeyCodeForChar('Y')}, Click(30, 5), {key::F10}});
    EXPECT_EQ(Text(editRecord.description), "X");
    EXPECT_EQ(Text(editRecord.fileName), "Y");
}

}  // namespace

namespace {

// A path left with a click is tested as when it is left with Down: N to the
// question keeps the focus in the path field, Y creates the directory and
// the focus goes to the slot clicked. A click while the question is up
// answers nothing.
TEST_F(AreaEditor, APathLeftWithAClickIsTestedAndNoKeepsTheFocus) {
    for (const bool yes : {false, true}) {
        std::filesystem::remove_all(dir.path / "new");
        original = editRecord;
        Assign(editRecord.fbPath, "C:\\NEW\\");
        const std::vector<int> slots = FocusAtEachBatch(
            Joined({Downs(3), {Click(30, 11), Click(30, 12), {yes ? uint16_t{0x1559} : key::LowerN}, {key::Esc}}}));
        ASSERT_EQ(slots.size(), 7u) << (yes ? "yes" : "no");
        // Frames 4 and 5: the question is up for the click and for the answer.
        for (size_t f = 4; f <= 5; ++f) {
            std::string shown;
            for (int row = 1; row <= 25; ++row) shown += FrameText(HeadlessFrames().at(f), row, 1, 80);
            EXPECT_NE(shown.find("Do you wish to create?"), std::string::npos) << "frame " << f;
        }
        EXPECT_EQ(slots.back(), yes ? 7 : 4) << (yes ? "yes" : "no");
        EXPECT_EQ(std::filesystem::is_directory(dir.path / "new"), yes);
        StopHeadlessBackend();
        EmptyWindowStack();
    }
}

}  // namespace
