#include "editors/global_change.h"

#include "ops/ops_support.h"
#include "support/key_script.h"
#include "platform/file_faults.h"
#include "platform/keyboard.h"
#include "ui/field_editor.h"

namespace {

class GlobalChangeTest : public WorkCopyTest {
protected:
    // The template and mask as the editor would leave them.
    void Template(uint16_t bits) {
        std::memset(&editRecord, 0, sizeof editRecord);
        editRecord.scanType = 1;
        globalMask = bits;
    }
    AreaRecord At(int32_t i) {
        AreaRecord r;
        ReadAreaAt(i, r);
        return r;
    }
    void RunEditor(std::initializer_list<uint16_t> keys) {
        StartHeadlessBackend(Typed(keys));
        GlobalChange();
    }
};

TEST_F(GlobalChangeTest, FlagsGoTogetherAndKeepTheOtherBits) {
    Make("AB");
    Template(mask::Flags);
    editRecord.areaFlags = NoRatio | CdRom;
    AreaRecord before = At(0);
    before.areaFlags = Visible | GifSpec | CdRom | 4 | 128;
    WriteAreaAt(0, before);
    ApplyGlobal(0);
    EXPECT_EQ(At(0).areaFlags, NoRatio | CdRom | 4 | 128);  // the CD-ROM bit is not among them
}

TEST_F(GlobalChangeTest, TheCdRomBitAloneAndTheLabelOnlyWithIt) {
    Make("AB");
    Template(mask::CdRomBit);
    editRecord.areaFlags = CdRom;
    Assign(editRecord.cdLabel, "DISC1");
    ApplyGlobal(0);
    EXPECT_TRUE(At(0).areaFlags & CdRom);
    EXPECT_EQ(Text(At(0).cdLabel), Text(original[0].cdLabel));

    Template(mask::CdLabel);
    Assign(editRecord.cdLabel, "DISC1");
    fileFaults.writesBeforeStop = 0;  // any write would end the program here
    ApplyGlobal(1);
    fileFaults = FileFaults{};
    const AreaRecord after = At(1);
    EXPECT_EQ(std::memcmp(&original[1], &after, sizeof(AreaRecord)), 0);

    Template(mask::CdRomBit | mask::CdLabel);
    editRecord.areaFlags = CdRom;
    Assign(editRecord.cdLabel, "DISC2");
    ApplyGlobal(1);
    EXPECT_EQ(Text(At(1).cdLabel), "DISC2");
}

TEST_F(GlobalChangeTest, TheLabelGoesIntoAWrittenRecordOnlyWithTheCdRomMark) {
    // With another field marked the record is written: the label must not
    // go with it unless the CD-ROM bit is marked too, whatever the
    // template's bit says.
    struct Case {
        const char* name;
        uint16_t bits;
        uint8_t templateFlags;
        bool labelCopied;
    };
    const Case cases[] = {
        {"BitClear", mask::CdLabel | mask::SysopAcs, 0, false},
        {"BitSetButUnmarked", mask::CdLabel | mask::SysopAcs, CdRom, false},
        {"BitMarked", mask::CdLabel | mask::CdRomBit | mask::SysopAcs, CdRom, true},
    };
    Make("AB");
    for (const Case& c : cases) {
        WriteAreaAt(1, original[1]);
        Template(c.bits);
        editRecord.areaFlags = c.templateFlags;
        Assign(editRecord.sysopAcs, "s100");
        Assign(editRecord.cdLabel, "DISC1");
        ApplyGlobal(1);
        AreaRecord expected = original[1];
        Assign(expected.sysopAcs, "s100");
        if (c.labelCopied) {
            Assign(expected.cdLabel, "DISC1");
            expected.areaFlags |= CdRom;
        }
        const AreaRecord after = At(1);
        EXPECT_EQ(std::memcmp(&after, &expected, sizeof after), 0)
            << c.name << ": label \"" << Text(after.cdLabel) << "\", sysop ACS \"" << Text(after.sysopAcs) << "\"";
    }
}

TEST_F(GlobalChangeTest, AnEmptyMaskWritesNothing) {
    Make("ABC");
    Template(0);
    fileFaults.writesBeforeStop = 0;
    for (int32_t i = 0; i < 3; ++i) ApplyGlobal(i);
    fileFaults = FileFaults{};
    ExpectBytesCarried();
}

TEST_F(GlobalChangeTest, MarkedTextFieldsAreCopiedAndAnEmptyArchiveTypeClearsIt) {
    Make("AB");
    Template(mask::ArchiveType | mask::SysopAcs | mask::ScanType);
    Assign(editRecord.sysopAcs, "s100");
    ApplyGlobal(1);
    const AreaRecord r = At(1);
    EXPECT_EQ(Text(r.archiveType), "");
    EXPECT_EQ(Text(r.sysopAcs), "s100");
    EXPECT_EQ(r.scanType, 1);
    EXPECT_EQ(Text(r.description), "B");
    EXPECT_EQ(Text(r.fileName), "FB");
}

TEST_F(GlobalChangeTest, ThePassChangesTheTaggedAreasOnlyAndClearsTheTags) {
    Make("ABCDEF");
    Tag("BDF");
    // Type a description, mark it with Tab, start with F10.
    RunEditor({'N', 'e', 'w', key::Tab, key::F10});
    std::string descriptions;
    for (int32_t i = 0; i < 6; ++i) descriptions += Text(At(i).description) + ",";
    EXPECT_EQ(descriptions, "A,New,C,New,E,New,");
    EXPECT_EQ(taggedCount, 0);
    EXPECT_FALSE(AnyTagged());
}

TEST_F(GlobalChangeTest, WithoutTagsThePassChangesEveryArea) {
    Make("ABC");
    RunEditor({'x', key::Tab, key::F10});
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Text(At(i).description), "x");
    // One progress call before the pass, one per area: 0 of 2, then 0, 1, 2.
    EXPECT_EQ(Calls(11), (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {0, 2}, {1, 2}, {2, 2}}));
}

TEST_F(GlobalChangeTest, EscChangesNothingAndKeepsTheTags) {
    Make("ABC");
    Tag("B");
    RunEditor({'x', key::Tab, key::Esc});
    ExpectBytesCarried();
    EXPECT_EQ(Order(), "ABC");
    EXPECT_TRUE(IsTagged(1));
    EXPECT_EQ(taggedCount, 1);
}

TEST_F(GlobalChangeTest, TabOnAnyFlagSlotFlipsTheSameMark) {
    Make("AB");
    // Slots 12, 13, 14 are the flags; Tab in 12, Down to 13, Tab again.
    std::vector<uint16_t> keys(11, key::Down);
    for (uint16_t k : {key::Tab, key::Down, key::Tab, key::Down, key::Tab, key::Esc}) keys.push_back(k);
    StartHeadlessBackend(Typed(keys));
    GlobalChange();
    const auto& frames = HeadlessFrames();
    auto mark = [&](size_t frame) { return FrameText(frames.at(frame), 16, 11, 11); };
    EXPECT_EQ(mark(11), " ");
    EXPECT_EQ(mark(12), "\xFB");
    EXPECT_EQ(mark(14), " ");
    EXPECT_EQ(mark(16), "\xFB");
}

TEST_F(GlobalChangeTest, TheCdLabelMarkKeepsItsStateDimmedWhileTheBitIsClear) {
    Make("AB");
    // To the CD-ROM slot (15), set the bit, down into the label slot and
    // mark it, back up and clear the bit again.
    std::vector<uint16_t> keys(14, key::Down);
    for (uint16_t k : {key::Space, key::Down, key::Tab, key::Up, key::Space, key::Esc}) keys.push_back(k);
    StartHeadlessBackend(Typed(keys));
    GlobalChange();
    const auto& frames = HeadlessFrames();
    ASSERT_EQ(frames.size(), keys.size());
    struct Shown {
        size_t frame;  // the screen while the key of that number is awaited
        const char* mark;
        uint8_t attr;
    };
    const Shown shown[] = {
        {14, " ", 0x12},     // bit clear, nothing marked
        {16, " ", 0x1A},     // bit set: the label slot has the focus
        {17, "\xFB", 0x1A},  // marked with Tab
        {19, "\xFB", 0x12},  // bit cleared again: the mark stays, dimmed
    };
    for (const Shown& s : shown) {
        EXPECT_EQ(FrameText(frames[s.frame], 17, 43, 43), s.mark) << "frame " << s.frame;
        EXPECT_EQ(frames[s.frame][((17 - 1) * 80 + 43 - 1) * 2 + 1], s.attr) << "frame " << s.frame;
    }
}

TEST_F(GlobalChangeTest, PathsAreNormalisedButNeverTestedAndEmptyStaysEmpty) {
    Make("AB");
    // Slot 3 (fbPath): type a path that does not exist, mark it, go on to
    // slot 4 and leave it empty, mark it too, then F10. A "/" is typed as "\\".
    RunEditor({key::Down, key::Down, 'Q', ':', '/', 'N', 'O', '\\', 'N', 'E', key::Tab, key::Down, key::Tab, key::F10});
    const AreaRecord r = At(0);
    EXPECT_EQ(Text(r.fbPath), "Q:\\NO\\NE\\");
    EXPECT_EQ(Text(r.filesPath), "");
}

}  // namespace

namespace {

TEST_F(GlobalChangeTest, F10InTheScanTypeSlotStartsThePass) {
    Make("AB");
    std::vector<uint16_t> keys(9, key::Down);  // slot 10, the scan type
    for (uint16_t k : {key::Enter, key::Tab, key::F10}) keys.push_back(k);
    StartHeadlessBackend(Typed(keys));
    GlobalChange();
    EXPECT_EQ(At(0).scanType, 2);  // Default OFF stepped to Mandatory
    EXPECT_EQ(At(1).scanType, 2);
}

}  // namespace

namespace {

// The template's toggle slots run on the area editor's engine: a "D" in
// the scan type or a flag slot is a letter there too, not F10, so the pass
// waits for the F10 (here never given) and every key gets its turn.
TEST_F(GlobalChangeTest, LettersInTheToggleSlotsNeitherStartThePassNorCloseTheForm) {
    Make("AB");
    const uint16_t d = KeyCodeForChar('D');
    std::vector<uint16_t> keys(9, key::Down);  // slot 10, the scan type
    for (uint16_t k : {d, key::Tab, KeyCodeForChar('H'), key::Down, key::Down, d, key::Tab, d, key::Esc}) keys.push_back(k);
    StartHeadlessBackend(Typed(keys));
    GlobalChange();
    EXPECT_EQ(EditExit, 27);
    EXPECT_EQ(HeadlessFrames().size(), keys.size());
    ExpectBytesCarried();
}

}  // namespace

namespace {

// The template answers the mouse as the area editor does: a click on a
// field's value moves the focus there, the wheel does nothing; what is
// typed then goes into that field alone.
TEST_F(GlobalChangeTest, AClickMovesTheFocusToTheFieldAndTheWheelDoesNothing) {
    Make("AB");
    std::vector<KeyBatch> keys = {Click(35, 7), Wheel(true, 35, 7), Wheel(false, 35, 9)};
    for (const uint16_t k : {KeyCodeForChar('H'), KeyCodeForChar('D'), KeyCodeForChar('R'), key::Tab, key::F10}) keys.push_back({k});
    StartHeadlessBackend(keys);
    GlobalChange();
    for (const int32_t i : {0, 1}) {
        const AreaRecord r = At(i);
        EXPECT_EQ(Text(r.listHeader), "HDR") << i;
        EXPECT_EQ(Text(r.description), Text(original[static_cast<size_t>(i)].description)) << i;
        EXPECT_EQ(Text(r.filesPath), Text(original[static_cast<size_t>(i)].filesPath)) << i;
    }
}

}  // namespace
