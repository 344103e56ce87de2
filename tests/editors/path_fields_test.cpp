#include "editors/path_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "support/browser_frames.h"
#include "support/decoded_keys.h"
#include "support/guards.h"
#include "support/scratch_dir.h"
#include "support/key_script.h"
#include "support/program_runner.h"
#include "support/screen_support.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"

namespace {

namespace fs = std::filesystem;

const std::string kQuestion = "The specified directory don't exist. Do you wish to create? (Y,n)";
constexpr uint16_t kY = 0x1559;

std::vector<uint8_t> Snapshot() { return {screenMemory, screenMemory + kScreenBytes}; }

// A board whose drive C is root/c, with its names in lower case on disk as
// when copied from DOS disks, and a drive D holding a work directory; root/
// outside lies on no drive.
class PathFields : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path root = fs::canonical(scratch.path);  // as the cwd is reported
    fs::path c = root / "c";
    CwdGuard cwd;
    EnvGuard drives{"DAXOR_DRIVES"};

    void SetUp() override {
        fs::create_directories(c / "bbs" / "files");
        fs::create_directories(c / "bbs" / std::string(33, 'a'));
        std::ofstream(c / "bbs" / "readme") << "x";
        fs::create_directories(root / "d" / "work");
        fs::create_directories(root / "d" / "x");
        fs::create_directories(root / "outside");
        setenv("DAXOR_DRIVES", ("C=" + c.string() + ";D=" + (root / "d").string()).c_str(), 1);
        fs::current_path(c / "bbs");
        InitScreen();
        for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
            screenMemory[i * 2] = static_cast<uint8_t>('a' + i % 26);
            screenMemory[i * 2 + 1] = static_cast<uint8_t>(i % 200);
        }
        StartHeadlessBackend({});
    }
    void TearDown() override { StopHeadlessBackend(); }

    std::set<std::string> Directories() const { return DirectoriesBelow(root); }
};

TEST(PathNormalisation, AddBackslashOnlyWhenMissing) {
    EXPECT_EQ(AddBackslash("C:\\BBS"), "C:\\BBS\\");
    EXPECT_EQ(AddBackslash("C:\\BBS\\"), "C:\\BBS\\");
    EXPECT_EQ(AddBackslash(""), "\\");
}

// Each typed path, its normal form, and whether DirExists finds it in the
// fixture's tree (run from C:\BBS): the doubled backslash is stripped,
// D:X and the root of the current drive are tested as directories too.
TEST_F(PathFields, NormalisationAndTheDirectoryTested) {
    struct Case {
        std::string typed;
        bool keepEmpty;
        std::string normal;
        bool exists;
    };
    const std::string forty = "C:\\BBS\\" + std::string(33, 'A');
    ASSERT_EQ(forty.size(), 40u);
    const std::vector<Case> cases = {
        {"C:\\BBS\\FILES", false, "C:\\BBS\\FILES\\", true},
        {"C:\\BBS\\FILES\\\\", false, "C:\\BBS\\FILES\\\\", true},
        {"C:", false, "C:\\", true},
        {"C:\\", false, "C:\\", true},
        {"D:X", false, "D:X", true},
        {"FILES", false, "FILES\\", true},
        {"", false, "\\", true},
        {"", true, "", true},
        {forty, false, forty, true},
        {forty, true, forty, true},
        {"C:\\BBS\\NEW", true, "C:\\BBS\\NEW\\", false},
    };
    for (const Case& k : cases) {
        const std::string normal = NormalizePath(k.typed, k.keepEmpty);
        EXPECT_EQ(normal, k.normal) << k.typed << " keepEmpty " << k.keepEmpty;
        EXPECT_EQ(DirExists(normal), k.exists) << normal;
    }
}

TEST_F(PathFields, DirExistsOnlyForDirectories) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"C:\\BBS\\FILES\\", true},   // lower case on disk
        {"c:\\bbs\\Files", true},
        {"C:\\BBS\\README\\", false}, // a file
        {"C:\\BBS\\README", false},
        {"C:\\BBS\\MISSING\\", false},
        {"C:\\", true},               // a mapped drive's root
        {"D:\\WORK\\", true},
        {"E:\\", false},              // no such drive
        {"E:\\BBS\\FILES\\", false},
        {"\\", true},                 // the root of the current drive
        {"\\BBS\\FILES\\", true},
    };
    for (const auto& [path, exists] : cases) EXPECT_EQ(DirExists(path), exists) << path;
}

// The question's box keeps its text; the Linux directory a yes makes is
// on the status line while it is up, cut from the left when it is long,
// and the line is put back with everything else the question covered.
TEST_F(PathFields, AskCreateDirIsNoOnlyForNAndShowsWhereAYesCreates) {
    const std::vector<std::pair<uint16_t, bool>> cases = {
        {key::UpperN, false}, {key::LowerN, false}, {kY, true},      {0x1579, true},
        {key::Enter, true},   {key::Esc, true},     {0x3100, true},
    };
    for (const auto& [code, yes] : cases) {
        const auto before = Snapshot();
        StartHeadlessBackend({{code}});
        EXPECT_EQ(AskCreateDir("/srv/bbs/files/new"), yes) << std::hex << code;
        EXPECT_EQ(Snapshot(), before) << std::hex << code;
        ASSERT_EQ(HeadlessFrames().size(), 1u);
        const auto& shown = HeadlessFrames()[0];
        for (size_t i = 0; i < kQuestion.size(); ++i) {
            ASSERT_EQ(shown[(10 * 80 + 7 + i) * 2], static_cast<uint8_t>(kQuestion[i])) << i;
            ASSERT_EQ(shown[(10 * 80 + 7 + i) * 2 + 1], 0x4F) << i;
        }
        EXPECT_EQ(shown[(9 * 80 + 4) * 2 + 1], 0x48);  // the box's top left corner
        EXPECT_EQ(shown[(11 * 80 + 74) * 2 + 1], 0x4C);  // its bottom right one
        EXPECT_EQ(FrameText(shown, 25), " Creates /srv/bbs/files/new" + std::string(53, ' '));
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(shown[(24 * 80 + col - 1) * 2 + 1], 0x1F) << col;
    }

    const std::string deep = "/srv/" + std::string(60, 'd') + "/files/new";
    StartHeadlessBackend({{kY}});
    AskCreateDir(deep);
    const std::string note = FrameText(HeadlessFrames()[0], 25);
    EXPECT_EQ(note, " Creates ..." + deep.substr(deep.size() - 67) + " ");
}

TEST_F(PathFields, AKeyTypedAheadAnswersTheQuestion) {
    StartHeadlessBackend({{'a', key::LowerN}});
    EXPECT_EQ(ReadKeyCode(), 'a');
    EXPECT_FALSE(AskCreateDir("/x"));
    EXPECT_EQ(HeadlessFrames().size(), 1u);  // no wait for the answer
}

// The field's cells on a frame, fill characters dropped.
std::string FieldShown(const std::vector<uint8_t>& frame, int row) {
    std::string text;
    for (int col = 27; col < 67; ++col) {
        const uint8_t ch = frame[((row - 1) * 80 + col - 1) * 2];
        if (ch != 177) text += static_cast<char>(ch);
    }
    return text;
}

ShortString<40> Field(const std::string& text) {
    ShortString<40> field{};
    Assign(field, text);
    return field;
}

TEST_F(PathFields, AnExistingDirectoryEndsTheFieldAtOnce) {
    ShortString<40> field = Field("C:\\BBS\\FILES");
    StartHeadlessBackend({{key::Down}});
    EditPathField(field, 9);
    EXPECT_EQ(Text(field), "C:\\BBS\\FILES\\");
    EXPECT_EQ(EditExit, 80);
    ASSERT_EQ(HeadlessFrames().size(), 1u);
    EXPECT_EQ(FieldShown(HeadlessFrames()[0], 9), "C:\\BBS\\FILES");
    EXPECT_EQ(HeadlessFrames()[0][(8 * 80 + 26) * 2 + 1], 0x3B);  // the field's initial look
}

TEST_F(PathFields, NoToTheQuestionReturnsToTheFieldWithTheNormalText) {
    ShortString<40> field = Field("C:\\BBS\\NEW");
    const std::set<std::string> before = Directories();
    StartHeadlessBackend({{key::Enter}, {key::UpperN}, AtOnce("c:\\bbs\\files\r")});
    EditPathField(field, 8);
    EXPECT_EQ(Text(field), "C:\\BBS\\FILES\\");
    EXPECT_EQ(EditExit, 13);
    EXPECT_EQ(Directories(), before);
    const auto& frames = HeadlessFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(FrameText(frames[1], 11, 8, 72), kQuestion);
    EXPECT_EQ(FieldShown(frames[2], 8), "C:\\BBS\\NEW\\");
    EXPECT_EQ(FrameText(frames[2], 11), FrameText(frames[0], 11));  // the question is gone
}

// A path typed or pasted with "/" is stored with "\\", its missing levels
// are made in the lower case of the board around them, and the question
// names where they go.
TEST_F(PathFields, YesCreatesTheDirectoryTypedWithSlashesInTheBoardsCase) {
    const std::vector<std::pair<const char*, KeyBatch>> cases = {
        {"Typed", AtOnce("c:/bbs/new/area\r")},
        {"Pasted", PastedText("c:/bbs/new/area")},
    };
    for (const auto& [name, keys] : cases) {
        ShortString<40> field = Field("C:\\BBS\\FILES\\");
        KeyBatch typed = keys;
        if (std::string(name) == "Pasted") typed.push_back(key::Enter);
        StartHeadlessBackend({typed, {kY}});
        EditPathField(field, 8);
        EXPECT_EQ(Text(field), "C:\\BBS\\NEW\\AREA\\") << name;
        EXPECT_EQ(EditExit, 13) << name;
        EXPECT_TRUE(fs::is_directory(c / "bbs" / "new" / "area")) << name;
        EXPECT_FALSE(fs::exists(c / "bbs" / "NEW")) << name;
        const auto& frames = HeadlessFrames();
        ASSERT_EQ(frames.size(), 2u) << name;
        EXPECT_EQ(FrameText(frames[1], 11, 8, 72), kQuestion) << name;
        EXPECT_EQ(TrimBlanks(FrameText(frames[1], 25)), "Creates " + (c / "bbs" / "new" / "area").string()) << name;
        fs::remove_all(c / "bbs" / "new");
    }
}

// Esc gives back the field as it was when the slot was entered, bytes
// behind its length included, and leaves without a test or a question:
// after an edit, after No to the question, after a failed creation.
TEST_F(PathFields, EscLeavesWithTheValueFromTheSlotsEntryUntested) {
    struct Case {
        const char* name;
        std::string initial;
        std::vector<KeyBatch> keys;
    };
    KeyBatch typedThenEsc = AtOnce("x");
    typedThenEsc.push_back(key::Esc);
    const KeyBatch missing = AtOnce("c:\\bbs\\new\r");
    const KeyBatch unmapped = AtOnce("e:\\new\r");
    const KeyBatch blocked = AtOnce("c:\\bbs\\readme\\area\r");
    const std::vector<Case> cases = {
        {"MissingAtEntry", "C:\\BBS\\GONE", {typedThenEsc}},
        {"AtOnce", "C:\\BBS\\GONE", {{key::Esc}}},
        {"AfterNo", "C:\\BBS\\FILES\\", {missing, {key::UpperN}, {key::Esc}}},
        {"AfterNoTwice", "c:\\bbs\\files", {missing, {key::UpperN}, missing, {key::LowerN}, {key::Esc}}},
        {"AfterAFailedCreation", "C:\\BBS\\FILES\\", {blocked, {kY}, {'x'}, {key::Esc}}},
        {"AfterTheUnmappedDrivesBox", "C:\\BBS\\FILES\\", {unmapped, {'x'}, {key::Esc}}},
    };
    for (const Case& k : cases) {
        ShortString<40> field = Field(k.initial);
        std::memset(field.chars + field.length, 'Z', sizeof field.chars - field.length);
        const ShortString<40> entered = field;
        const std::set<std::string> before = Directories();
        StartHeadlessBackend(k.keys);
        EditPathField(field, 9);
        EXPECT_EQ(std::memcmp(&field, &entered, sizeof field), 0) << k.name << ": " << Text(field);
        EXPECT_EQ(EditExit, 27) << k.name;
        EXPECT_EQ(HeadlessFrames().size(), k.keys.size()) << k.name;  // no question after the Esc
        EXPECT_EQ(Directories(), before) << k.name;
    }
}

// The directory cannot be made: the red box names the path and the reason
// until a key (one typed with the answer does not count), then the field
// comes back with the text as after No. On a drive that is not mapped the
// box comes at once, since a yes could only fail; elsewhere after the yes.
TEST_F(PathFields, AFailedCreationIsShownAndTheFieldComesBack) {
    setenv("DAXOR_DRIVES", ("C=" + c.string()).c_str(), 1);
    struct Case {
        std::string typed;
        bool asked;
        std::string message;
        std::string shown;  // the field when it comes back
    };
    const std::string longPath = "D:\\" + std::string(36, 'L');
    const std::vector<Case> cases = {
        {"D:\\NEW", false, "Unable to create D:\\NEW\\: drive D is not mapped", "D:\\NEW\\"},
        {"d:/new", false, "Unable to create D:\\NEW\\: drive D is not mapped", "D:\\NEW\\"},
        {"C:\\BBS\\README\\AREA", true, "Unable to create C:\\BBS\\README\\AREA\\: a file is in the way",
         "C:\\BBS\\README\\AREA\\"},
        // Too long for the box: the path gives way from the left.
        {longPath, false, "Unable to create ..." + std::string(22, 'L') + "\\: drive D is not mapped", longPath + "\\"},
    };
    for (const Case& k : cases) {
        ASSERT_LE(k.message.size(), kMessageWidth) << k.message;
        ShortString<40> field = Field("C:\\BBS\\FILES\\");
        const std::set<std::string> before = Directories();
        std::vector<KeyBatch> keys = {AtOnce(k.typed + "\r")};
        if (k.asked) keys.push_back({kY, 'q'});
        keys.push_back({'x'});
        keys.push_back(AtOnce("C:\\BBS\r"));
        StartHeadlessBackend(keys);
        EditPathField(field, 8);
        EXPECT_EQ(Text(field), "C:\\BBS\\") << k.typed;
        EXPECT_EQ(Directories(), before) << k.typed;
        const auto& frames = HeadlessFrames();
        ASSERT_EQ(frames.size(), keys.size()) << k.typed;
        const size_t boxAt = k.asked ? 2 : 1;
        const auto& box = frames[boxAt];
        const int from = 41 - static_cast<int>(k.message.size() / 2);
        EXPECT_EQ(FrameText(box, 11, from, from + static_cast<int>(k.message.size()) - 1), k.message);
        EXPECT_EQ(FrameText(box, 11, 6, from - 1), std::string(static_cast<size_t>(from - 6), ' '));
        EXPECT_EQ(box[(10 * 80 + from - 1) * 2 + 1], 0x4F);
        EXPECT_EQ(box[(9 * 80 + 4) * 2 + 1], 0x48);   // the box's top left corner
        EXPECT_EQ(box[(11 * 80 + 74) * 2 + 1], 0x4C);  // its bottom right one
        EXPECT_EQ(FrameText(box, 25), FrameText(frames[0], 25)) << k.typed;  // no note without the question
        EXPECT_EQ(FieldShown(frames[boxAt + 1], 8), k.shown) << k.typed;
        for (int row = 10; row <= 13; ++row) {  // what the box covered is back
            EXPECT_EQ(FrameText(frames[boxAt + 1], row), FrameText(frames[0], row)) << k.typed << " row " << row;
        }
    }
}

TEST_F(PathFields, AnEmptyFieldBecomesTheRootOfTheCurrentDrive) {
    ShortString<40> field = Field("");
    StartHeadlessBackend({{key::Enter}});
    EditPathField(field, 8);
    EXPECT_EQ(Text(field), "\\");
    EXPECT_EQ(HeadlessFrames().size(), 1u);  // it exists: no question
}

}  // namespace
