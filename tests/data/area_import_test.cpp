// The areas an import makes: each as Ins makes a new area (its values,
// the host's bytes of the area at the insertion point, or of the last one
// when appended) with the list's description and the root's path; file
// names made from the path, upper case, 8 characters, unique without case
// against the board and the import; an area whose files path is there
// already skipped with the number of the area that has it; a path too
// long and one area too many refused at their line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/area_import.h"
#include "data/area_lists.h"
#include "data/tag_set.h"

namespace {

constexpr const char* kDefaultPath = "C:\\BBS\\FILES\\NEW\\";

ImportSettings Settings(int32_t at, std::string root = "D:\\") {
    ImportSettings s;
    s.root = std::move(root);
    s.at = at;
    s.defaultAreaPath = kDefaultPath;
    return s;
}

std::vector<AreaRecord> Board(int n) {
    std::vector<AreaRecord> areas;
    for (int i = 0; i < n; ++i) areas.push_back(MakeArea(i, "Area " + std::to_string(i), "AREA" + std::to_string(i)));
    return areas;
}

std::vector<ListedArea> Dirs(const std::string& text) {
    const ListReading r = ReadList(ListFormat::Dirs, text, "DIRS.TXT");
    EXPECT_FALSE(r.error) << r.error->reason;
    return r.areas;
}

// The new area Ins would put at pos of board: the host's bytes of the
// area there, or of the last one after the end.
AreaRecord InsArea(const std::vector<AreaRecord>& board, size_t pos) {
    AreaRecord a = board[std::min(pos, board.size() - 1)];
    MakeNewArea(a, kDefaultPath);
    return a;
}

// The areas an import put in before area at.
std::vector<AreaRecord> Added(const ImportResult& r, int32_t at) {
    EXPECT_FALSE(r.error);
    if (r.error || r.areas.size() < static_cast<size_t>(at + r.added)) return {};
    return {r.areas.begin() + at, r.areas.begin() + at + r.added};
}

std::string Bytes(const AreaRecord& a) { return std::string(reinterpret_cast<const char*>(&a), sizeof a); }

std::string BytesOfAll(const std::vector<AreaRecord>& areas) {
    return std::string(reinterpret_cast<const char*>(areas.data()), areas.size() * sizeof(AreaRecord));
}

// Each added area is Ins's new area of its place and nothing else but
// the description, paths, file name, CD label and flags the import gives.
TEST(ImportAreas, NewAreasAreInsAreasGivenTheListsFields) {
    const std::vector<AreaRecord> board = Board(4);
    struct Case {
        int32_t at;
        std::optional<std::string> cdLabel;
        bool visible;
    };
    for (const Case& c : {Case{4, std::nullopt, false}, Case{1, "DISC7", false}, Case{0, std::nullopt, true}, Case{2, "CD", true}}) {
        SCOPED_TRACE("at " + std::to_string(c.at));
        ImportSettings settings = Settings(c.at);
        settings.cdLabel = c.cdLabel;
        settings.visible = c.visible;
        const ImportResult r = ImportAreas(board, Dirs("GAMES\\DOS  Games for DOS\n/UTILS/  Utilities\n"), settings);
        const std::vector<AreaRecord> added = Added(r, c.at);
        ASSERT_EQ(added.size(), 2u);
        AreaRecord first = InsArea(board, static_cast<size_t>(c.at));
        AreaRecord second = first;
        Assign(first.description, "Games for DOS");
        Assign(first.filesPath, "D:\\GAMES\\DOS\\");
        Assign(first.fileName, "DOS");
        Assign(second.description, "Utilities");
        Assign(second.filesPath, "D:\\UTILS\\");
        Assign(second.fileName, "UTILS");
        for (AreaRecord* a : {&first, &second}) {
            if (c.cdLabel) Assign(a->cdLabel, *c.cdLabel), a->areaFlags |= CdRom;
            if (c.visible) a->areaFlags |= Visible;
        }
        EXPECT_EQ(Bytes(added[0]), Bytes(first));
        EXPECT_EQ(Bytes(added[1]), Bytes(second));
        ASSERT_EQ(r.steps.size(), 2u);
        EXPECT_EQ(r.steps[0].record, c.at);
        EXPECT_EQ(r.steps[1].record, c.at + 1);
        // The board's own areas around them, as they were; taking the
        // board's storage makes the same board.
        std::vector<AreaRecord> whole = r.areas;
        ASSERT_EQ(whole.size(), 6u);
        std::vector<AreaRecord> moved = board;
        const ImportResult taken = ImportAreas(std::move(moved), Dirs("GAMES\\DOS  Games for DOS\n/UTILS/  Utilities\n"), settings);
        EXPECT_EQ(BytesOfAll(taken.areas), BytesOfAll(whole));
        whole.erase(whole.begin() + c.at, whole.begin() + c.at + 2);
        for (size_t i = 0; i < board.size(); ++i) EXPECT_EQ(Bytes(whole[i]), Bytes(board[i])) << i;
    }
    // An empty board lends no bytes: the rest of the record is zero.
    const ImportResult empty = ImportAreas(std::vector<AreaRecord>{}, Dirs("A\n"), Settings(0));
    ASSERT_EQ(empty.areas.size(), 1u);
    AreaRecord zero;
    std::memset(&zero, 0, sizeof zero);
    MakeNewArea(zero, kDefaultPath);
    Assign(zero.description, "A");
    Assign(zero.filesPath, "D:\\A\\");
    Assign(zero.fileName, "A");
    EXPECT_EQ(Bytes(empty.areas[0]), Bytes(zero));
}

TEST(ImportAreas, FileNamesAreUniqueWithoutCase) {
    std::vector<AreaRecord> board = Board(3);
    Assign(board[0].fileName, "games");
    Assign(board[1].fileName, "UTILITI1");
    Assign(board[2].fileName, "Games1");
    const std::string list =
        "CD\\GAMES  one\n"             // GAMES is the board's (as games): GAMES1 too (as Games1)
        "OTHER\\GAMES  two\n"          // the list's own GAMES2 taken now
        "UTILITIES  long name\n"       // UTILITIE: free
        "MORE\\UTILITIES  again\n"     // UTILITI1 is the board's
        "AGAIN\\UTILITIES  thrice\n"
        "my.files-v2  punctuation\n"   // the dot left out, as the editor takes none
        "\xE4\xE4  no ASCII letter\n"  // nothing left: AREA
        "A\\1\\  a digit\n";
    const ImportResult r = ImportAreas(board, Dirs(list), Settings(3));
    std::vector<std::string> names;
    for (const AreaRecord& a : Added(r, 3)) names.push_back(Text(a.fileName));
    EXPECT_EQ(names, (std::vector<std::string>{"GAMES2", "GAMES3", "UTILITIE", "UTILITI2", "UTILITI3", "MYFILES-", "AREA", "1"}));

    // Past nine the digits eat one more letter; a full name keeps its length.
    std::string many;
    for (int i = 0; i < 12; ++i) many += "D" + std::to_string(i) + "\\FILES\n";
    const ImportResult numbered = ImportAreas(std::vector<AreaRecord>{}, Dirs(many), Settings(0));
    ASSERT_EQ(numbered.areas.size(), 12u);
    EXPECT_EQ(Text(numbered.areas[0].fileName), "FILES");
    EXPECT_EQ(Text(numbered.areas[1].fileName), "FILES1");
    EXPECT_EQ(Text(numbered.areas[9].fileName), "FILES9");
    EXPECT_EQ(Text(numbered.areas[10].fileName), "FILE10");
    EXPECT_EQ(Text(numbered.areas[11].fileName), "FILE11");
}

// The same directory on the board or earlier in the list, written in
// another case, with the other separator or without the last backslash:
// skipped, with the number the area that has it has on the new board.
TEST(ImportAreas, AreasWhosePathIsThereAlreadyAreSkipped) {
    std::vector<AreaRecord> board = Board(4);
    Assign(board[1].filesPath, "d:\\games\\");
    Assign(board[3].filesPath, "D:/UTILS");
    const std::string list =
        "NEW1  first new\n"
        "GAMES  on the board as d:\\games\\\n"
        "utils\\  on the board as D:/UTILS\n"
        "NEW2  second new\n"
        "new1  earlier in this list\n";
    const ImportResult r = ImportAreas(board, Dirs(list), Settings(2));
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(r.skipped, 3);
    ASSERT_EQ(r.steps.size(), 5u);
    struct Step {
        ImportStep step;
        int32_t record;
        std::string note;
    };
    const Step expected[] = {
        {ImportStep::Added, 2, ""},
        {ImportStep::Skipped, 1, "DIRS.TXT:2: the files path D:\\GAMES\\ is area 1's already"},
        {ImportStep::Skipped, 5, "DIRS.TXT:3: the files path D:\\utils\\ is area 5's already"},
        {ImportStep::Added, 3, ""},
        {ImportStep::Skipped, 2, "DIRS.TXT:5: the files path D:\\new1\\ is area 2's, which this list adds before"},
    };
    for (size_t i = 0; i < r.steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.steps[i].step, expected[i].step);
        EXPECT_EQ(r.steps[i].record, expected[i].record);
        EXPECT_EQ(r.steps[i].note, expected[i].note);
    }
    EXPECT_EQ(Text(r.steps[2].area.filesPath), "D:/UTILS");
    EXPECT_EQ(Text(r.steps[4].area.filesPath), "D:\\NEW1\\");
}

// A path one character longer than its field is refused (never cut), at
// its line; so is the area that would make the board hold more than it
// can, while a list that fills it exactly is taken.
TEST(ImportAreas, APathTooLongOrOneAreaTooManyIsRefusedAtItsLine) {
    const std::string fits(36, 'P');  // D:\ + 36 + \ = 40
    const ImportResult ok = ImportAreas(Board(2), Dirs(fits + "  fits\n"), Settings(2));
    ASSERT_FALSE(ok.error);
    EXPECT_EQ(Text(ok.areas[2].filesPath).size(), 40u);
    const ImportResult tooLong = ImportAreas(Board(2), Dirs("OK\n" + fits + "X  one more\n"), Settings(2));
    ASSERT_TRUE(tooLong.error);
    EXPECT_EQ(tooLong.error->where, "DIRS.TXT:2");
    EXPECT_NE(tooLong.error->reason.find("41 characters, more than the 40"), std::string::npos) << tooLong.error->reason;

    const std::vector<AreaRecord> nearlyFull = Board(kMaxAreas - 2);
    EXPECT_FALSE(ImportAreas(nearlyFull, Dirs("A\nB\n"), Settings(5)).error);
    // A skipped line takes no room.
    std::vector<AreaRecord> withA = nearlyFull;
    Assign(withA[7].filesPath, "D:\\A\\");
    EXPECT_FALSE(ImportAreas(withA, Dirs("A\nB\nC\n"), Settings(5)).error);
    const ImportResult tooMany = ImportAreas(nearlyFull, Dirs("A\nB\n\nC\nD\n"), Settings(5));
    ASSERT_TRUE(tooMany.error);
    EXPECT_EQ(tooMany.error->where, "DIRS.TXT:4");
    EXPECT_NE(tooMany.error->reason.find("32000"), std::string::npos);
}

// tsv and json give files paths and file names whole: the root is not
// put before them, and a name taken is changed and said so.
TEST(ImportAreas, WholeAreasKeepTheirPathAndName) {
    std::vector<AreaRecord> board = Board(1);
    Assign(board[0].fileName, "Taken");
    const ListReading r = ReadList(ListFormat::Tsv, "files_path\tfile_name\tflags\nC:\\X\\\tTAKEN\tNoRatio\nC:\\Y\\\tMine\t\n", "L");
    ASSERT_FALSE(r.error);
    const std::vector<AreaRecord> added = Added(ImportAreas(board, r.areas, Settings(1)), 1);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(Text(added[0].filesPath), "C:\\X\\");
    EXPECT_EQ(Text(added[0].fileName), "TAKEN1");
    EXPECT_EQ(ImportAreas(board, r.areas, Settings(1)).steps[0].note, "the file name TAKEN is taken");
    EXPECT_EQ(added[0].areaFlags, NoRatio);
    EXPECT_EQ(Text(added[1].fileName), "Mine");
    EXPECT_EQ(added[1].areaFlags, 0);
    EXPECT_EQ(Text(added[1].description), std::string(kNewAreaDescription));
}

}  // namespace
