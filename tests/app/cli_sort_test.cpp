// daxor sort: the order of each key, without case as find compares (the
// letter pairs of code page 437 too, descriptions without their colour
// codes), stable forwards and reversed; every record moved whole, the
// bytes after the last one kept, the index written for the new order, the
// old board kept as the newest backup, and nothing written when the order
// is the board's already, for a dry run or for arguments it cannot take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli.h"
#include "data/area_record.h"
#include "platform/file_faults.h"
#include "support/board_test.h"
#include "support/cli_run.h"
#include "support/kill_harness.h"
#include "support/showable.h"

namespace fs = std::filesystem;

namespace {

ino_t InodeOf(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Nine areas whose four keys each hold equal keys in other cases (ASCII
// and code page 437's pairs), a key that begins another, empty keys and
// letters above 127; every record differs in every byte MakeArea fills
// (the host's bytes and those behind each length byte included).
std::vector<AreaRecord> KeyedAreas() {
    struct Keys {
        const char* description;
        const char* fileName;
        const char* filesPath;
        const char* cdLabel;
    };
    const Keys keys[] = {
        {"`0EZebra", "ZIP", "C:\\FILES\\b\\", "DISC2"},
        {"apple", "abc", "c:\\files\\A\\", "disc1"},
        {"`1F\x8Erger", "ABC", "C:\\FILES\\a\\", ""},
        {"Apple", "\x8EX", "C:\\FILES\\\x99L\\", "DISC1"},
        {"\x84rger", "\x84x", "c:\\files\\\x94l\\", "\x8FRE"},
        {"mango", "b", "C:\\FILES\\\x90\\", "\x86re"},
        {"`0EZEB\x03" "5RA", "", "D:\\", ""},
        {"\x9A" "bel", "Ab", "C:\\FILES\\", "\xA5O"},
        {"Apples", "\x80" "A", "C:\\FILES\\B\\", "\x92"},
    };
    std::vector<AreaRecord> areas;
    for (int i = 0; i < 9; ++i) {
        const Keys& k = keys[i];
        AreaRecord a = MakeArea(i, k.description, k.fileName);
        Assign(a.filesPath, k.filesPath);
        Assign(a.cdLabel, k.cdLabel);
        areas.push_back(a);
    }
    // A damaged length byte in a field no key reads: the record still
    // moves as it is.
    areas[5].fbPath.length = 200;
    return areas;
}

std::vector<AreaRecord> InOrder(const std::vector<AreaRecord>& areas, const std::vector<int>& order) {
    std::vector<AreaRecord> sorted;
    for (const int from : order) sorted.push_back(areas[static_cast<size_t>(from)]);
    return sorted;
}

// The lines a sort into order prints: one per area that moved, the count last.
std::vector<std::string> SortLines(const std::vector<AreaRecord>& areas, const std::vector<int>& order, const std::string& by,
                                   bool dryRun = false) {
    std::vector<std::string> lines;
    int moved = 0;
    for (size_t at = 0; at < order.size(); ++at) {
        if (order[at] == static_cast<int>(at)) continue;
        ++moved;
        const AreaRecord& a = areas[static_cast<size_t>(order[at])];
        lines.push_back("moved\t" + std::to_string(at) + "\t" + Utf8(Text(a.fileName)) + "\t" + Utf8(Text(a.filesPath)) +
                        "\t(was " + std::to_string(order[at]) + ")");
    }
    lines.push_back("sorted " + std::to_string(areas.size()) + " areas by " + by + ": " + std::to_string(moved) + " moved" +
                    (dryRun ? "; nothing written (--dry-run)" : ""));
    return lines;
}

class SortTest : public WritingCommandTest {
protected:
    std::vector<uint8_t> workCopy = {'w', 'o', 'r', 'k'};

    void SetUp() override {
        WritingCommandTest::SetUp();
        board.areas = KeyedAreas();
        WriteTheBoard();
    }

    // The board as SetUp wrote it, no backup beside it, and a work copy
    // of an earlier session that no command may touch.
    void BoardAfresh() {
        for (const auto& e : fs::directory_iterator(board.dataDir))
            if (e.path().filename().string().rfind("FAREAS.B", 0) == 0) fs::remove(e.path());
        WriteTheBoard();
        fs::remove_all(work);
        fs::create_directories(work);
        PutBytes(work / "FAREAS.DAX", workCopy);
    }

    CliRun Sort(std::vector<std::string> args) {
        args.insert(args.begin(), "sort");
        return RunCommandIn(work, args);
    }
};

// Each key, forwards and reversed: the areas in the order written out by
// hand below (equal keys in the order they had, whichever way), each
// record whole, the index of the new order, the old board as FAREAS.BAK,
// a line for each area moved, and the work copy untouched.
TEST_F(SortTest, EachKeyOrdersTheAreasWithoutCaseAndStably) {
    struct Case {
        const char* by;
        bool reverse;
        std::vector<int> order;  // the record each place takes
    };
    const Case cases[] = {
        // apple = Apple, apples, mango, Zebra = ZEBRA (colour and host
        // codes left out), übel, Ärger = ärger (above 127, by byte).
        {"description", false, {1, 3, 8, 5, 0, 6, 7, 2, 4}},
        {"description", true, {2, 4, 7, 0, 6, 5, 8, 1, 3}},
        // "", ab, abc = ABC, b, zip, ÄX = äx, ÇA.
        {"filename", false, {6, 7, 1, 2, 5, 0, 3, 4, 8}},
        {"filename", true, {8, 3, 4, 0, 5, 1, 2, 7, 6}},
        // c:\files\ first, a = A, b = B, é, öl = ÖL, then d:\.
        {"path", false, {7, 1, 2, 0, 8, 5, 3, 4, 6}},
        {"path", true, {6, 3, 4, 5, 0, 8, 1, 2, 7}},
        // "" = "", disc1 = DISC1, disc2, åre = ÅRE, Æ, Ñ.
        {"cdlabel", false, {2, 6, 1, 3, 0, 4, 5, 8, 7}},
        {"cdlabel", true, {7, 8, 4, 5, 0, 1, 3, 2, 6}},
    };
    const std::vector<AreaRecord> areas = board.areas;
    for (const Case& c : cases) {
        const std::string by = c.by + std::string(c.reverse ? ", reversed" : "");
        SCOPED_TRACE(by);
        BoardAfresh();
        const std::vector<uint8_t> before = ReadAll(Dat());
        std::vector<std::string> args = {std::string("--by=") + c.by};
        if (c.reverse) args.push_back("--reverse");
        const CliRun r = Sort(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<AreaRecord> sorted = InOrder(areas, c.order);
        EXPECT_EQ(ReadAll(Dat()), BytesOf(sorted));
        EXPECT_EQ(ReadAll(Idx()), IndexBytes(sorted));
        EXPECT_EQ(ReadAll(Bak()), before);
        EXPECT_FALSE(fs::exists(board.dataDir / "FAREAS.B01"));
        EXPECT_EQ(TextLines(r.out), SortLines(areas, c.order, by));
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), workCopy);
    }
}

// Many areas of a few keys, each written in three cases and half of them
// behind a colour code: after the sort, each key's areas stand in the
// order they had, forwards and reversed; a sort that is stable for a
// handful of records only would mix them here.
TEST_F(SortTest, EqualKeysKeepTheirOrderOnALargeBoard) {
    const std::vector<std::string> names = {"delta", "alpha", "echo", "charlie", "bravo", "golf", "foxtrot"};
    const std::vector<int> groupOrder = {1, 4, 3, 0, 2, 6, 5};  // alpha, bravo, charlie, ...
    board.areas.clear();
    for (int i = 0; i < 700; ++i) {
        std::string name = names[static_cast<size_t>(i % 7)];
        if ((i / 7) % 3 == 1) {
            for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
        } else if ((i / 7) % 3 == 2) {
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
        }
        board.areas.push_back(MakeArea(i, (i % 2 == 1 ? "`1E" : "") + name, "F" + std::to_string(i)));
    }
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "forwards");
        BoardAfresh();
        std::vector<int> order;
        for (size_t k = 0; k < groupOrder.size(); ++k) {
            const int group = groupOrder[reverse ? groupOrder.size() - 1 - k : k];
            for (int i = group; i < 700; i += 7) order.push_back(i);
        }
        const CliRun r = Sort(reverse ? std::vector<std::string>{"--by=description", "--reverse"} : std::vector<std::string>{"--by=description"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(ReadAll(Dat()) == BytesOf(InOrder(board.areas, order)));
    }
}

// The bytes after the last whole record stay after the new areas, and
// are no area: the index holds the whole records only.
TEST_F(SortTest, KeepsTheBytesAfterTheLastRecord) {
    std::vector<uint8_t> tail = BytesOf({board.areas[3]});
    tail.resize(100);
    PutBytes(Dat(), Joined(BytesOf(board.areas), tail));
    const CliRun r = Sort({"--by=filename"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<AreaRecord> sorted = InOrder(board.areas, {6, 7, 1, 2, 5, 0, 3, 4, 8});
    EXPECT_EQ(ReadAll(Dat()), Joined(BytesOf(sorted), tail));
    EXPECT_EQ(ReadAll(Idx()), IndexBytes(sorted));
    EXPECT_EQ(ReadAll(Bak()), Joined(BytesOf(board.areas), tail));
    EXPECT_EQ(TextLines(r.out).back(), "sorted 9 areas by filename: 8 moved");
}

// A board in the order asked for already is left as it is: the same file
// (its inode and time), no backup moved; the index, emptied by a killed
// write-back, is written afresh all the same.
TEST_F(SortTest, ABoardInOrderAlreadyChangesNothing) {
    const std::vector<uint8_t> tail = {1, 2, 3};
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
    };
    const Case cases[] = {{"whole records", {}}, {"with bytes after the last record", tail}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardAfresh();
        const std::vector<AreaRecord> sorted = InOrder(board.areas, {7, 1, 2, 0, 8, 5, 3, 4, 6});
        PutBytes(Dat(), Joined(BytesOf(sorted), c.tail));
        PutBytes(Bak(), BytesOf(board.areas));
        PutBytes(Idx(), {});
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const fs::path& p : {Dat(), Bak()}) fs::last_write_time(p, past);
        const ino_t inode = InodeOf(Dat());
        const CliRun r = Sort({"--by=path"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "sorted 9 areas by path: 0 moved\n");
        EXPECT_EQ(ReadAll(Dat()), Joined(BytesOf(sorted), c.tail));
        EXPECT_EQ(InodeOf(Dat()), inode);
        EXPECT_EQ(fs::last_write_time(Dat()), past);
        EXPECT_EQ(ReadAll(Bak()), BytesOf(board.areas));
        EXPECT_EQ(fs::last_write_time(Bak()), past);
        EXPECT_FALSE(fs::exists(board.dataDir / "FAREAS.B01"));
        EXPECT_EQ(ReadAll(Idx()), IndexBytes(sorted));
    }
}

// --dry-run prints what a sort prints and writes nothing; --quiet prints
// nothing, with the sort done or not.
TEST_F(SortTest, DryRunWritesNothingAndQuietPrintsNothing) {
    const std::vector<std::string> sortLines = SortLines(board.areas, {2, 4, 7, 0, 6, 5, 8, 1, 3}, "description, reversed");
    struct Case {
        std::vector<std::string> args;
        bool writes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"--by=description", "--reverse", "--dry-run"}, false,
         SortLines(board.areas, {2, 4, 7, 0, 6, 5, 8, 1, 3}, "description, reversed", true)},
        {{"--dry-run", "--quiet", "--reverse", "--by=description"}, false, {}},
        {{"--by=description", "--quiet", "--reverse"}, true, {}},
        {{"--by=description", "--reverse"}, true, sortLines},
    };
    const std::vector<uint8_t> sorted = BytesOf(InOrder(board.areas, {2, 4, 7, 0, 6, 5, 8, 1, 3}));
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        SCOPED_TRACE(args);
        BoardAfresh();
        const SeenTree before = SnapshotOf(scratch.path);
        const CliRun r = Sort(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(TextLines(r.out), c.lines);
        if (c.writes) {
            EXPECT_EQ(ReadAll(Dat()), sorted);
        } else {
            EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
        }
    }
}

// Control bytes in the file names and paths of areas that move (an OSC
// that retitles the window, a CSI, BEL, a tab, a line break, DEL) show
// as code page 437 draws them: each line is its five fields, none of
// which can act on a terminal.
TEST_F(SortTest, LinesHoldNoControlFromTheAreas) {
    Assign(board.areas[0].fileName, "\x1B]0;x\x07");
    Assign(board.areas[0].filesPath, "C:\\\x1B[2J\t\\");
    Assign(board.areas[2].fileName, "A\nB\x7F");
    Assign(board.areas[2].filesPath, "C:\\\r\x9B" "6n\\");
    WriteTheBoard();
    const CliRun r = Sort({"--by=description"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = TextLines(r.out);
    ASSERT_EQ(lines.size(), 10u) << r.out;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitAt(lines[i], '\t');
        ASSERT_EQ(fields.size(), 5u) << lines[i];
        for (const std::string& field : fields) EXPECT_TRUE(Showable(field));
    }
    EXPECT_TRUE(Showable(lines.back()));
    EXPECT_NE(r.out.find("\t4\t←]0;x•\tC:\\←[2J○\\\t(was 0)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t7\tA◙B⌂\tC:\\♪¢6n\\\t(was 2)\n"), std::string::npos) << r.out;
}

// What sort cannot take ends it with 2 and the usage before the board is
// even looked for, so nothing is read or written.
TEST_F(SortTest, ArgumentsItCannotTake) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::string needsBy = "daxor: sort needs --by=description, --by=filename, --by=path or --by=cdlabel";
    const Case cases[] = {
        {{}, needsBy},
        {{"--reverse", "--dry-run"}, needsBy},
        {{"--by=size"}, "daxor: unknown argument '--by=size'"},
        {{"--by="}, "daxor: unknown argument '--by='"},
        {{"--by", "size"}, "daxor: unknown argument '--by=size'"},
        {{"--reverse", "--by"}, "daxor: --by needs a value"},
        {{"description"}, "daxor: unknown argument 'description'"},
        {{"--by=path", "--frob"}, "daxor: unknown argument '--frob'"},
        {{"--by=path", "--reverse=yes"}, "daxor: unknown argument '--reverse=yes'"},
    };
    BoardAfresh();
    ScopedEnv nowhere{"VP", (scratch.path / "nowhere").string()};
    const SeenTree before = SnapshotOf(scratch.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectUsageError(Sort(c.args), c.line);
    }
    EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
}

// The real program, with no terminal as cron runs it, sorts as the
// command does in process, and says the same.
TEST_F(SortTest, TheBinarySortsAsTheCommandDoes) {
    ASSERT_TRUE(fs::exists(DaxorBinary())) << DaxorBinary();
    BoardAfresh();
    ScratchDir outputs;
    const CliRun r = RunBinaryIn(work, outputs.path, {"sort", "--by=cdlabel", "--reverse"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<int> order = {7, 8, 4, 5, 0, 1, 3, 2, 6};
    EXPECT_EQ(TextLines(r.out), SortLines(board.areas, order, "cdlabel, reversed"));
    EXPECT_EQ(ReadAll(Dat()), BytesOf(InOrder(board.areas, order)));
    EXPECT_EQ(ReadAll(Idx()), IndexBytes(InOrder(board.areas, order)));
    EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), workCopy);
}

}  // namespace
