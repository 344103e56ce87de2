/*
 * Checks the archiver pick list and the edit field that opens it, end to end through the screen. A
 * test writes an ARCHIVE.DAT into a scratch directory, queues batches of keys on the headless
 * backend, calls PickArchiveType or ArchiveTypeSlot, then reads the result from globals such as
 * editRecord, EditExit and windowStackTop. The backend records one frame at each wait for a key,
 * so frame i shows the screen before batch i takes effect. Keys must be queued before the call.
 * Most tests also require the screen and the window stack to come back as they were.
 */
#include "editors/archive_pick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/board_config.h"
#include "data/host_records.h"
#include "data/session_state.h"
#include "platform/backend.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "support/program_runner.h"
#include "support/screen_support.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;

namespace {

using Frame = std::vector<uint8_t>;

constexpr uint8_t kBoxTopLeft = 0xDA;
constexpr uint8_t kBoxBottomLeft = 0xC0;
constexpr uint8_t kBoxBottomRight = 0xD9;

// Zeroing the record first leaves the bytes after the extension at a known value. An empty
// extension gives an inactive record. The copy has no bound of its own, so the extension must fit
// in rest.
ArchiveRecord Archiver(const std::string& extension) {
    ArchiveRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.active = extension.empty() ? 0 : 1;
    rec.extensionLength = static_cast<uint8_t>(extension.size());
    std::memcpy(rec.rest, extension.data(), extension.size());
    return rec;
}

// Rows and columns count from 1, and each of the 80 cells in a row is a character byte followed by
// its attribute byte. Row 12, column 56 gives (11 * 80 + 55) * 2 = 1870 for the character and 1871
// for the attribute.
uint8_t FrameAttr(const Frame& frame, int row, int col) { return frame[((row - 1) * 80 + (col - 1)) * 2 + 1]; }
uint8_t FrameChar(const Frame& frame, int row, int col) { return frame[((row - 1) * 80 + (col - 1)) * 2]; }

// Returns a copy, so later drawing cannot change a frame kept for comparison.
Frame Snapshot() { return {screenMemory, screenMemory + kScreenBytes}; }

// Base of all the suites here. The code under test works on globals, so SetUp gives them known
// values and TearDown clears the faults, the backend and the window stack before the next test.
class ArchivePick : public ::testing::Test {
protected:
    ScratchDir dir;
    SavedWindow* stackBefore = nullptr;

    void SetUp() override {
        // The configuration points at the scratch directory, the same place where TablePath puts
        // ARCHIVE.DAT. The bytes are copied over the whole record, so ConfigBytes must supply at
        // least that many.
        const auto config = ConfigBytes(dir.path.string() + "/", "C:\\BBS\\FILES\\");
        std::memcpy(&configRecord, config.data(), sizeof configRecord);
        InitScreen();
        // Dots make untouched or restored cells easy to tell from drawn blanks; several tests look
        // for runs of them.
        FillScreen('.', 0x07);
        editRecord = MakeArea(1, "Area one", "AREA1");
        // This starting value shows whether a call left the field alone.
        Assign(editRecord.archiveType, "SQZ");
        // A window already open below ours: the pick-up must give back
        // exactly what it took, no more.
        SaveWindow(1, 1, 1, 1);
        stackBefore = windowStackTop;
    }
    void TearDown() override {
        fileFaults = FileFaults{};
        StopHeadlessBackend();
        EmptyWindowStack();
    }

    fs::path TablePath() const { return dir.path / "ARCHIVE.DAT"; }

    // One record per extension ("" an inactive entry), then `partial` bytes
    // of one more, active, record.
    void WriteTable(const std::vector<std::string>& extensions, size_t partial = 0) {
        std::ofstream out(TablePath(), std::ios::binary | std::ios::trunc);
        for (const auto& ext : extensions) {
            const ArchiveRecord rec = Archiver(ext);
            out.write(reinterpret_cast<const char*>(&rec), sizeof rec);
        }
        const ArchiveRecord last = Archiver("RAR");
        out.write(reinterpret_cast<const char*>(&last), static_cast<std::streamsize>(partial));
    }

    std::string ArchiveType() const { return Text(editRecord.archiveType); }
};

// ---- the list ----

struct ListCase {
    const char* name;
    std::vector<std::string> table;
    // Bytes of an extra record cut short at the end of the file.
    size_t partial;
    std::vector<std::string> shown;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ArchiveList : public ArchivePick, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ArchiveList, ShowsTheActiveArchiversOfTheFirstTenRecordsInFileOrder) {
    const ListCase& c = GetParam();
    WriteTable(c.table, c.partial);
    // The box grows with the list: top border on row 12, items from row 13, bottom border on row
    // 13 + n. Ten items put the border on row 23 and the shadow on row 24.
    const int n = static_cast<int>(c.shown.size());
    for (int menuCol : {56, 60}) {
        SCOPED_TRACE(menuCol);
        // Taken anew in each pass, just before the call, as the reference for what Esc must
        // restore.
        const Frame before = Snapshot();
        StartHeadlessBackend({{key::Esc}});
        PickArchiveType(menuCol);
        ASSERT_EQ(HeadlessFrames().size(), 1u);
        const Frame& shown = HeadlessFrames()[0];
        EXPECT_EQ(FrameChar(shown, 12, menuCol), kBoxTopLeft) << GridAsText(shown.data(), true);
        EXPECT_EQ(FrameChar(shown, 13 + n, menuCol), kBoxBottomLeft);
        EXPECT_EQ(FrameChar(shown, 13 + n, menuCol + 6), kBoxBottomRight);
        EXPECT_EQ(FrameAttr(shown, 14 + n, menuCol + 2), shadowAttr);  // the shadow, one row below
        for (int i = 0; i < n; ++i) {
            const int row = 13 + i;
            EXPECT_EQ(FrameText(shown, row, menuCol + 1, menuCol + 5), " " + c.shown[i] + " ") << "row " << row;
            // The first item starts out selected and has the highlight attribute; the others have
            // the normal one.
            EXPECT_EQ(FrameAttr(shown, row, menuCol + 1), i == 0 ? 0x3B : 0x4F) << "row " << row;
        }
        EXPECT_EQ(ArchiveType(), "SQZ");
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(windowStackTop, stackBefore);
    }
}

// Records count from zero in the first name. In the last case ARC is record 2, while RAR and LZH
// are records 10 and 11, just past the ten that are read.
const ListCase kListCases[] = {
    {"RecordsZeroThreeSeven", {"ZIP", "", "", "ARJ", "", "", "", "LZH", "", ""}, 0, {"ZIP", "ARJ", "LZH"}},
    {"AllTenReachRow23",
     {"ZIP", "ARJ", "LZH", "RAR", "ARC", "PAK", "ZOO", "SQZ", "HA!", "UC2"},
     0,
     {"ZIP", "ARJ", "LZH", "RAR", "ARC", "PAK", "ZOO", "SQZ", "HA!", "UC2"}},
    {"ShortTableListsWhatItHas", {"ZIP", "", "ARJ"}, 0, {"ZIP", "ARJ"}},
    {"PartialLastRecordIgnored", {"ZIP", "ARJ"}, 200, {"ZIP", "ARJ"}},
    {"RecordsBeyondTheTenthNeverRead",
     {"", "", "ARC", "", "", "", "", "", "", "", "RAR", "LZH"},
     0,
     {"ARC"}},
};

INSTANTIATE_TEST_SUITE_P(Tables, ArchiveList, ::testing::ValuesIn(kListCases));

TEST_F(ArchivePick, NoActiveArchiverShowsNothingAndReadsNoKey) {
    struct Case {
        const char* name;
        std::vector<std::string> table;
        size_t partial;
    };
    // Each table leaves the list empty for a different reason: inactive records, an active one too
    // late in the file, no bytes at all, or a record that is not complete.
    const Case cases[] = {
        {"ten inactive", std::vector<std::string>(10, ""), 0},
        {"eleventh active only", {"", "", "", "", "", "", "", "", "", "", "ZIP"}, 0},
        {"empty file", {}, 0},
        {"only a partial record", {}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTable(c.table, c.partial);
        const Frame before = Snapshot();
        StartHeadlessBackend({});  // a wait for a key would throw
        PickArchiveType(56);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(ArchiveType(), "SQZ");
        EXPECT_EQ(windowStackTop, stackBefore);
    }
}

// ---- choosing ----

struct ChoiceCase {
    const char* name;
    std::vector<uint16_t> keys;  // each its own batch
    std::string archiveType;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ArchiveChoice : public ArchivePick, public ::testing::WithParamInterface<ChoiceCase> {};

// Items are held with a blank on either side, and up to three characters are taken from the second
// on. " AR " gives "AR ", " Z " has only two left and gives "Z ", and " LONGEXT " is cut to "LON".
TEST_P(ArchiveChoice, CopiesTheFirstThreeCharactersAfterTheBlank) {
    const ChoiceCase& c = GetParam();
    // The inactive second record is skipped, so the list reads ZIP, AR, Z, LONGEXT, and one Down
    // from the top lands on AR.
    WriteTable({"ZIP", "", "AR", "Z", "LONGEXT"});
    const Frame before = Snapshot();
    StartHeadlessBackend(Typed(c.keys));
    PickArchiveType(56);
    EXPECT_EQ(ArchiveType(), c.archiveType);
    // Everything the list covered comes back, the long item included.
    EXPECT_EQ(Snapshot(), before) << ScreenDump();
    EXPECT_EQ(windowStackTop, stackBefore);
}

// Up from ZIP reaches the same item as End. The letter keys carry 'a' and 'z' in their low bytes,
// initials of listed items, yet Enter still takes ZIP.
const ChoiceCase kChoiceCases[] = {
    {"ThreeCharacters", {key::Enter}, "ZIP"},
    {"TwoCharactersAndABlank", {key::Down, key::Enter}, "AR "},
    {"OneCharacterAndABlank", {key::Down, key::Down, key::Enter}, "Z "},
    {"LongExtensionCutToThree", {key::End, key::Enter}, "LON"},
    {"UpWrapsToTheLast", {key::Up, key::Enter}, "LON"},
    {"EscKeepsTheValue", {key::Down, key::Esc}, "SQZ"},
    {"TabKeepsTheValue", {key::Tab}, "SQZ"},
    {"LettersDoNothing", {0x1E61, 0x2C7A, key::Enter}, "ZIP"},
};

INSTANTIATE_TEST_SUITE_P(Keys, ArchiveChoice, ::testing::ValuesIn(kChoiceCases));

TEST_F(ArchivePick, ALongExtensionIsShownWholePastTheBox) {
    WriteTable({"ZIP", "LONGEXTENSION"});
    StartHeadlessBackend({{key::Esc}});
    PickArchiveType(60);
    const Frame& shown = HeadlessFrames()[0];
    // Thirteen letters and two blanks fill columns 61 to 75, although the box's right border is at
    // column 66. Columns 76 to 80 keep their dots, so nothing is drawn beyond the item.
    EXPECT_EQ(FrameText(shown, 14, 61, 75), " LONGEXTENSION ");
    EXPECT_EQ(FrameAttr(shown, 14, 75), 0x4F);
    EXPECT_EQ(FrameText(shown, 14, 76, 80), ".....");
}

// The second table has ZIP gone and ARJ in another record, so a list kept from the first call
// would give the wrong answer.
TEST_F(ArchivePick, TheTableIsReadAgainOnEveryCall) {
    WriteTable({"ZIP"});
    StartHeadlessBackend({{key::Enter}});
    PickArchiveType(56);
    EXPECT_EQ(ArchiveType(), "ZIP");
    WriteTable({"", "ARJ"});
    StartHeadlessBackend({{key::Enter}});
    PickArchiveType(56);
    EXPECT_EQ(ArchiveType(), "ARJ");
}

// ---- the slot ----

struct SlotPlace {
    int fieldCol;
    int menuCol;
};
// ctest names each case by what this prints.
void PrintTo(const SlotPlace& p, std::ostream* os) { *os << "Field" << p.fieldCol; }

class ArchiveSlot : public ArchivePick, public ::testing::WithParamInterface<SlotPlace> {};

TEST_P(ArchiveSlot, HintBoxFieldAndF1List) {
    const auto [fieldCol, menuCol] = GetParam();
    WriteTable({"ZIP", "", "ARJ"});
    // Three batches give three frames: the field alone, the list opened by F1, and the list after
    // Down has moved to ARJ.
    StartHeadlessBackend({{key::F1}, {key::Down}, {key::Enter}});
    ArchiveTypeSlot(fieldCol, menuCol);
    EXPECT_EQ(ArchiveType(), "ARJ");
    EXPECT_EQ(EditExit, 59);  // so that the editor enters the slot again
    EXPECT_EQ(windowStackTop, stackBefore);

    const auto& frames = HeadlessFrames();
    // Stops the test here on a wrong count, since the frames are indexed below.
    ASSERT_EQ(frames.size(), 3u);
    const Frame& field = frames[0];
    EXPECT_EQ(FrameChar(field, 10, 40), kBoxTopLeft);
    EXPECT_EQ(FrameChar(field, 12, 76), kBoxBottomRight);
    EXPECT_EQ(FrameText(field, 11, 42, 74), "Press F1 for archive pick up menu");
    EXPECT_EQ(FrameAttr(field, 11, 42), 0x3F);
    EXPECT_EQ(FrameText(field, 15, fieldCol, fieldCol + 2), "SQZ");
    EXPECT_EQ(FrameAttr(field, 15, fieldCol), 0x3B);
    // The list opens below the hint box, which stays.
    const Frame& list = frames[1];
    EXPECT_EQ(FrameText(list, 11, 42, 74), "Press F1 for archive pick up menu");
    EXPECT_EQ(FrameText(list, 13, menuCol + 1, menuCol + 5), " ZIP ");
    EXPECT_EQ(FrameText(list, 14, menuCol + 1, menuCol + 5), " ARJ ");
    EXPECT_EQ(FrameAttr(frames[2], 14, menuCol + 1), 0x3B);
    // Closed: the hint box is gone.
    EXPECT_EQ(RowBytes(11, 40, 78), std::string(39, '.'));
    EXPECT_EQ(RowBytes(13, menuCol, menuCol + 8), std::string(9, '.'));
}

// In both pairs the field starts one column right of the list's left border, in line with the
// items' leading blank.
INSTANTIATE_TEST_SUITE_P(Editors, ArchiveSlot, ::testing::Values(SlotPlace{57, 56}, SlotPlace{61, 60}));

TEST_F(ArchivePick, TypedTypeAndOtherExitsNeverOpenTheTable) {
    // No table at all: only F1 would notice.
    struct Case {
        std::vector<uint16_t> keys;
        std::string archiveType;
        uint8_t exit;
    };
    // Typing replaces the old value and keeps its case, while Esc discards what was typed. The
    // exit is the character code for Enter, Esc and Tab (13, 27, 9) and the scan code for Down
    // (80).
    const Case cases[] = {
        {{0x1E61, 0x1372, 0x2E63, key::Enter}, "arc", 13},
        {{0x1E61, key::Esc}, "SQZ", 27},
        {{key::Down}, "SQZ", 80},
        {{key::Tab}, "SQZ", 9},
    };
    for (const auto& c : cases) {
        // The first case leaves "arc" in the field, so each case has to start over.
        Assign(editRecord.archiveType, "SQZ");
        StartHeadlessBackend(Typed(c.keys));
        ArchiveTypeSlot(57, 56);
        EXPECT_EQ(ArchiveType(), c.archiveType);
        EXPECT_EQ(EditExit, c.exit);
        EXPECT_EQ(HeadlessFrames().size(), c.keys.size());  // no warning waited for a key
        EXPECT_EQ(windowStackTop, stackBefore);
    }
}

TEST_F(ArchivePick, AnUnopenableTableWarnsAndTheFieldKeepsItsValue) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& table);
        bool refuse;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, false},
        {"a directory of the name", [](const fs::path& t) { fs::create_directory(t); }, false},
        {"refused", [](const fs::path& t) { std::ofstream(t, std::ios::binary) << std::string(347, '\1'); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all also clears the directory that the second case leaves under the table's name.
        fs::remove_all(TablePath());
        c.make(TablePath());
        fileFaults.refuseOpen = c.refuse ? HostFileName("ARCHIVE.DAT") : "";
        // F1 tries to open the table and Space answers the warning, which is why the warning is in
        // the second frame.
        StartHeadlessBackend({{key::F1}, {key::Space}});
        ArchiveTypeSlot(57, 56);
        EXPECT_EQ(ArchiveType(), "SQZ");
        // The exit is still that of F1, just as after a successful pick.
        EXPECT_EQ(EditExit, 59);
        ASSERT_EQ(HeadlessFrames().size(), 2u);
        const Frame& warning = HeadlessFrames()[1];
        const std::string text = "Warning: This program is unable to open ARCHIVE.DAT.";
        EXPECT_NE(GridAsText(warning.data()).find(text), std::string::npos) << GridAsText(warning.data());
        EXPECT_EQ(RowBytes(11, 40, 78), std::string(39, '.'));
        EXPECT_EQ(windowStackTop, stackBefore);
    }
}

}  // namespace
