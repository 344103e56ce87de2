// Find ("/") and Jump ("#") in the browser, through the whole program on
// small boards, and the matching rule on single records.
#include "app/find_jump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

uint8_t FrameAttr(const std::vector<uint8_t>& f, int row, int col) { return f[((row - 1) * 80 + col - 1) * 2 + 1]; }

// Where a browser frame has its cursor: the record number of the status
// line and the description on the highlighted row (empty when none is).
struct Cursor {
    std::string area;
    std::string row;
};

Cursor CursorOf(const std::vector<uint8_t>& f) {
    Cursor c{Trim(FrameText(f, 25, 50, 54)), ""};
    for (int r = 1; r <= 6; ++r) {
        if (FrameAttr(f, r + 7, 37) == 0x3B) c.row = Trim(FrameText(f, r + 7, 37, 76));
    }
    return c;
}

bool ShowsNotFound(const std::vector<uint8_t>& f) { return FrameText(f, 14, 29, 77).find("not found") != std::string::npos; }

struct Case {
    const char* name;
    int areas;
    std::vector<KeyBatch> keys;
    std::string area;  // the record number under the cursor afterwards
    std::string row;   // what the highlighted row shows then
    int bells;
    bool notFound;
};

class FindJump : public BoardTest {
protected:
    // Areas "Area N" with file names AREAN, and a few with something to find
    // in each of the searched fields.
    void MakeBoard(int areas) {
        board = SmallBoard(scratch.path, areas);
        if (areas > 15) {
            Assign(board.areas[7].description, "`0EYel`0Flow Sub");
            Assign(board.areas[12].fileName, "HAMRADIO");
            Assign(board.areas[15].filesPath, "C:\\BBS\\FILES\\GAMES\\");
            Assign(board.areas[3].fbPath, "C:\\LISTS\\MODEMS\\");
        }
        WriteTheBoard();
    }

    void RunCases(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            MakeBoard(c.areas);
            std::vector<KeyBatch> keys = c.keys;
            keys.push_back({key::Esc});
            keys.push_back({key::LowerN});
            const RunResult r = RunProgramWith(work, keys);
            ASSERT_FALSE(r.scriptExhausted) << c.name << r.failure;
            EXPECT_EQ(r.exitCode, 0) << c.name;
            ASSERT_GE(r.frames.size(), 2u) << c.name;
            // The frame at the Esc: the browser after the keys.
            const Cursor at = CursorOf(r.frames[r.frames.size() - 2]);
            EXPECT_EQ(at.area, c.area) << c.name;
            EXPECT_EQ(at.row, c.row) << c.name;
            EXPECT_EQ(r.bells, c.bells) << c.name;
            bool notFound = false;
            for (const auto& f : r.frames) notFound = notFound || ShowsNotFound(f);
            EXPECT_EQ(notFound, c.notFound) << c.name;
            fs::remove_all(scratch.path / "bbs");
        }
    }
};

std::vector<KeyBatch> Find(const std::string& text) { return {{'/'}, AtOnce(text + "\r")}; }
std::vector<KeyBatch> Jump(const std::string& text) { return {{'#'}, AtOnce(text + "\r")}; }
std::vector<KeyBatch> Then(std::vector<KeyBatch> a, const std::vector<KeyBatch>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FindJump, FindMovesToTheNextMatchingArea) {
    RunCases({
        {"BehindAColourCode", 20, Find("YELLOW"), "7", "`0EYel`0Flow Sub", 0, false},
        {"RawCodesAreNotText", 20, Then(Find("0flow"), {{'q'}}), "0", "Area 0", 1, true},
        {"FileName", 20, Find("hamradio"), "12", "Area 12", 0, false},
        {"FilesPath", 20, Find("files\\games"), "15", "Area 15", 0, false},
        {"FileListPath", 20, Find("Modems"), "3", "Area 3", 0, false},
        {"NextAfterTheCursor", 20, Find("area"), "1", "Area 1", 0, false},
        {"WrapsToTheFirst", 20, Then({{key::End}}, Find("area 2")), "2", "Area 2", 0, false},
        {"TheCursorsOwnAreaLast", 20, Then(Find("hamradio"), Find("hamradio")), "12", "Area 12", 0, false},
        {"Repeat", 20, Then(Find("area 1"), Find("")), "10", "Area 10", 0, false},
        {"RepeatAgain", 20, Then(Then(Find("area 1"), Find("")), Find("")), "11", "Area 11", 0, false},
        {"EmptyWithNothingBefore", 20, Find(""), "0", "Area 0", 0, false},
        // The message goes with the next key, which does nothing else.
        {"NoMatch", 20, Then(Find("zzz"), {{key::Down}}), "0", "Area 0", 1, true},
        {"Esc", 20, {{'/'}, AtOnce("area 5"), {key::Esc}}, "0", "Area 0", 0, false},
        {"FewAreas", 3, Find("area 2"), "2", "Area 2", 0, false},
        // Boards larger than one read.
        {"LaterBlock", 1100, Find("area 1050"), "1050", "Area 1050", 0, false},
        {"WrapAcrossBlocks", 1100, Then({{key::End}}, Find("area 600")), "600", "Area 600", 0, false},
    });
}

TEST_F(FindJump, JumpPutsTheCursorOnTheNumberedArea) {
    RunCases({
        {"Number", 20, Jump("7"), "7", "`0EYel`0Flow Sub", 0, false},
        {"PastTheEnd", 20, Jump("99999"), "19", "Area 19", 0, false},
        {"ToZero", 20, Then({{key::End}}, Jump("0")), "0", "Area 0", 0, false},
        {"LeadingZeros", 20, Jump("0013"), "13", "Area 13", 0, false},
        // A letter is refused in the field; Enter on no number beeps and
        // the prompt stays for the next try.
        {"NotANumber", 20, Then({{'#'}, AtOnce("x\r")}, {AtOnce("5\r")}), "5", "Area 5", 2, false},
        {"Esc", 20, {{'#'}, AtOnce("9"), {key::Esc}}, "0", "Area 0", 0, false},
        {"FewAreas", 3, Jump("50"), "2", "Area 2", 0, false},
    });
}

// The view keeps the highlighted row where it was when it can.
TEST_F(FindJump, TheFoundAreaStaysOnTheHighlightedRow) {
    MakeBoard(20);
    const RunResult r = RunProgramWith(work, Then(Then({{key::Down}, {key::Down}}, Jump("10")),
                                                  {{key::Esc}, {key::LowerN}}));
    ASSERT_FALSE(r.scriptExhausted) << r.failure;
    const auto& f = r.frames[r.frames.size() - 2];
    EXPECT_EQ(FrameAttr(f, 10, 37), 0x3B);  // row 3, as before the jump
    EXPECT_EQ(Trim(FrameText(f, 8, 37, 76)), "Area 8");
}

// The prompt box goes without a trace, and the work copy is only read.
TEST_F(FindJump, PromptsLeaveTheScreenAndTheBoardAsTheyWere) {
    MakeBoard(20);
    const auto before = ReadAll(board.dataDir / "FAREAS.DAT");
    struct Prompt {
        std::vector<KeyBatch> keys;
        std::string label;
    };
    const Prompt prompts[] = {
        {Then(Find("zzz"), {{'q'}}), "Find:"},
        {{{'/'}, {key::Esc}}, "Find:"},
        {Jump("0"), "Area number:"},
        {{{'#'}, {key::Esc}}, "Area number:"},
    };
    for (const auto& p : prompts) {
        const RunResult r = RunProgramWith(work, Then(p.keys, {{key::Esc}, {key::LowerN}}));
        ASSERT_FALSE(r.scriptExhausted) << p.label << r.failure;
        EXPECT_EQ(FrameText(r.frames.at(1), 14, 30, 29 + static_cast<int>(p.label.size())), p.label);
        EXPECT_EQ(r.frames[r.frames.size() - 2], r.frames.at(0)) << p.label;
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), before) << p.label;
    }
}

TEST(AreaMatches, SearchesTheFourFieldsInAnyCase) {
    AreaRecord rec = MakeArea(4, "`0BCD`0F-ROM \x03" "5Sh\x81tzen", "CDROM");
    Assign(rec.listHeader, "HEADER");
    Assign(rec.sysopAcs, "secret");
    Assign(rec.filesPath, "/srv/files/cd");
    Assign(rec.fbPath, "/srv/lists/cd.fb");
    struct Probe {
        std::string text;
        bool matches;
    };
    const Probe probes[] = {
        {"cd-rom", true},          {"CD-ROM SH", true},       {"`0b", false},
        {"0bcd", false},           {"sh\x9Atzen", true},      {"\x03", false},
        {"cdrom", true},           {"SRV/FILES", true},       {"lists/cd.FB", true},
        {"header", false},         {"secret", false},         {"rom x", false},
    };
    for (const auto& p : probes) EXPECT_EQ(AreaMatches(rec, FoldCase(p.text)), p.matches) << p.text;
}

TEST(AreaMatches, ADamagedLengthByteReadsNoFurtherThanTheField) {
    AreaRecord rec = MakeArea(1, "Area", "");
    rec.fileName.length = 200;  // the bytes behind it belong to listHeader and filesPath
    Assign(rec.listHeader, "BEHIND");
    EXPECT_FALSE(AreaMatches(rec, FoldCase("behind")));
}

}  // namespace
