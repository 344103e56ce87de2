// daxor import and daxor export, the real program on boards the tests
// write: each format of list (and standard input) adds its areas after
// the board's, a FAREAS.BAK of the old board and an index of the new one
// beside them, the work copy untouched; a list it cannot take, a path too
// long or more areas than a board holds write nothing at all; a session
// holding the board stops it with 206; --dry-run, --quiet, --at,
// --cd-label and --visible; usage errors; and an export read back into
// another board gives the same descriptions, paths and file names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "data/area_record.h"
#include "data/tag_set.h"
#include "platform/session_lock.h"
#include "support/board_test.h"
#include "support/cli_run.h"
#include "support/kill_harness.h"

namespace fs = std::filesystem;

namespace {

std::vector<AreaRecord> RecordsIn(const fs::path& dat) {
    const std::vector<uint8_t> bytes = ReadAll(dat);
    std::vector<AreaRecord> areas(bytes.size() / sizeof(AreaRecord));
    if (!areas.empty()) std::memcpy(areas.data(), bytes.data(), areas.size() * sizeof(AreaRecord));
    return areas;
}

void PutText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// What an area added shows of itself.
struct Shown {
    std::string description;
    std::string fileName;
    std::string filesPath;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{" << s.description << " | " << s.fileName << " | " << s.filesPath << "}";
}

Shown ShownOf(const AreaRecord& a, bool withoutColours = false) {
    const std::string description = Text(a.description);
    return {withoutColours ? StripColors(description) : description, Text(a.fileName), Text(a.filesPath)};
}

class ImportTest : public BoardTest {
protected:
    ScopedEnv drives{"DAXOR_DRIVES", ""};
    ScopedEnv backups{"DAXOR_BACKUPS", "9"};
    std::vector<uint8_t> workCopy = {'w', 'o', 'r', 'k'};
    ScratchDir lists;    // the list files, outside the board and the work directory
    ScratchDir outputs;  // the program's standard output and error

    void SetUp() override {
        BoardTest::SetUp();
        Afresh();
    }

    fs::path Dat() const { return board.dataDir / "FAREAS.DAT"; }
    fs::path Bak() const { return board.dataDir / "FAREAS.BAK"; }

    // The board as SetUp wrote it, no backup beside it, and a work copy
    // of an earlier session that no command may touch.
    void Afresh() {
        fs::remove_all(board.dataDir);
        fs::remove_all(work);
        fs::create_directories(work);
        WriteTheBoard();
        std::ofstream(work / "FAREAS.DAX", std::ios::binary).write(reinterpret_cast<const char*>(workCopy.data()), 4);
    }

    fs::path List(const std::string& name, const std::string& text) {
        const fs::path p = lists.path / name;
        PutText(p, text);
        return p;
    }

    CliRun Daxor(const std::vector<std::string>& args) { return RunBinaryIn(work, outputs.path, args); }

    // The areas the board gained, after its own, which must be as they were.
    std::vector<Shown> AddedAfterTheBoard() {
        const std::vector<AreaRecord> now = RecordsIn(Dat());
        EXPECT_GE(now.size(), board.areas.size());
        if (now.size() < board.areas.size()) return {};
        EXPECT_TRUE(std::equal(board.areas.begin(), board.areas.end(), now.begin(),
                               [](const AreaRecord& a, const AreaRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }));
        std::vector<Shown> added;
        for (size_t i = board.areas.size(); i < now.size(); ++i) added.push_back(ShownOf(now[i]));
        return added;
    }
};

// Each format, its odd lines included, through the real program: the
// areas after the board's, a line for each and the counts, the old board
// as FAREAS.BAK, the index of the new one, the work copy as it was.
TEST_F(ImportTest, EachFormatAddsItsAreasAfterTheBoards) {
    ASSERT_TRUE(fs::exists(DaxorBinary())) << DaxorBinary();
    fs::create_directories(lists.path / "cd" / "GAMES" / "DOS");
    fs::create_directories(lists.path / "cd" / "Utils");
    PutText(lists.path / "cd" / "GAMES" / "DOS" / "A.ZIP", "x");
    PutText(lists.path / "cd" / "Utils" / "B.ZIP", "x");
    const std::string tsv =
        "record\tdescription\traw_description\tfile_name\tlist_header\tfiles_path\tfile_list_path\tarchive_type\t"
        "flags\tscan_type\tcd_rom\tcd_label\tsysop_acs\tlist_acs\tnames_acs\tupload_acs\tdownload_acs\n"
        "3\tTsv area\t`0ETsv area\tTSVAREA\t\tE:\\TSV\\\tE:\\FB\\\tZIP\tVisible\tDefault ON\tno\t\ts255xL\t^\t^\t^\t^\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string format;
        std::vector<Shown> added;
    };
    const Case cases[] = {
        {"dirs, DOS line ends",
         {"import", List("DIRS.TXT", "\\GAMES\\DOS   Games for DOS\r\n\r\n; comment\r\nutils/disk\r\n").string()},
         "dirs",
         {{"Games for DOS", "DOS", "C:\\BBS\\FILES\\NEW\\GAMES\\DOS\\"}, {"utils\\disk", "DISK", "C:\\BBS\\FILES\\NEW\\utils\\disk\\"}}},
        {"dirs with a root",
         {"import", "--root=D:", List("00_INDEX.TXT", "/WIN/SOUND  Sound\n").string()},
         "dirs",
         {{"Sound", "SOUND", "D:\\WIN\\SOUND\\"}}},
        {"raid",
         {"import", "--root=F:\\ECHO\\", List("FILEBONE.NA", ";x\nArea NODEDIFF 0 ! Nodelist diffs\nthe end\n").string()},
         "raid",
         {{"Nodelist diffs", "NODEDIFF", "F:\\ECHO\\NODEDIFF\\"}}},
        {"tree",
         {"import", "--root=G:\\", (lists.path / "cd").string()},
         "tree",
         {{"DOS", "DOS", "G:\\GAMES\\DOS\\"}, {"Utils", "UTILS", "G:\\Utils\\"}}},
        {"tsv", {"import", List("areas.tsv", tsv).string()}, "tsv", {{"`0ETsv area", "TSVAREA", "E:\\TSV\\"}}},
        {"json",
         {"import", List("areas.json", "[\n{\"filesPath\": \"E:\\\\JSON\\\\\", \"description\": \"Json area\"}\n]\n").string()},
         "json",
         {{"Json area", "JSON", "E:\\JSON\\"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        const std::vector<uint8_t> before = ReadAll(Dat());
        const CliRun r = Daxor(c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(AddedAfterTheBoard(), c.added);
        EXPECT_EQ(ReadAll(Bak()), before);
        EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.IDX"), IndexBytes(RecordsIn(Dat())));
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), workCopy);
        std::vector<std::string> lines;
        for (size_t i = 0; i < c.added.size(); ++i)
            lines.push_back("added\t" + std::to_string(8 + i) + "\t" + c.added[i].fileName + "\t" + c.added[i].filesPath);
        lines.push_back("added " + std::to_string(c.added.size()) + (c.added.size() == 1 ? " area" : " areas") + " from " +
                        c.args.back() + " (" + c.format + ") after the last area, 0 skipped whose files path the board or the list has before; the board holds " +
                        std::to_string(8 + c.added.size()) + " areas");
        EXPECT_EQ(TextLines(r.out), lines);
    }
}

// "-" reads the list from standard input, its format told from the text.
TEST_F(ImportTest, StandardInput) {
    std::istringstream in("Area ONE 0 ! From a pipe\n");
    std::streambuf* const old = std::cin.rdbuf(in.rdbuf());
    const CliRun r = RunCommandIn(work, {"import", "--quiet", "-"});
    std::cin.rdbuf(old);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(AddedAfterTheBoard(), (std::vector<Shown>{{"From a pipe", "ONE", "C:\\BBS\\FILES\\NEW\\ONE\\"}}));
}

// Lines on the board already, or twice in the list, are skipped and
// told; the file names made are unique without case, against the
// board's (AREA0..AREA7) and the list's own.
TEST_F(ImportTest, DuplicatesAreSkippedAndNamesMadeUnique) {
    const fs::path list = List("DIRS.TXT",
                               "x:\\AREA3\\ new one\n"
                               "c:/bbs/files/area2  on the board\n"
                               "Y:\\area3  another\n"
                               "X:\\AREA3\\  the first line again\n");
    const CliRun r = Daxor({"import", list.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(AddedAfterTheBoard(), (std::vector<Shown>{{"new one", "AREA31", "x:\\AREA3\\"}, {"another", "AREA32", "Y:\\area3\\"}}));
    const std::vector<std::string> lines = TextLines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[1], "skipped\t2\tAREA2\tC:\\BBS\\FILES\\AREA2\\\t" + list.string() +
                            ":2: the files path c:\\bbs\\files\\area2\\ is area 2's already");
    EXPECT_EQ(lines[3], "skipped\t8\tAREA31\tx:\\AREA3\\\t" + list.string() +
                            ":4: the files path X:\\AREA3\\ is area 8's, which this list adds before");
    EXPECT_NE(lines[4].find("added 2 areas"), std::string::npos);
    EXPECT_NE(lines[4].find("2 skipped"), std::string::npos);
}

// A list it cannot take, a path longer than its field, more areas than a
// board holds: FILE:LINE: why, exit 1, and nothing written (no FAREAS.BAK
// made), a dry run alike.
TEST_F(ImportTest, InputItCannotTakeWritesNothing) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        std::string line;  // after FILE:
    };
    std::string full;
    for (int i = 0; i < kMaxAreas - 8; ++i) full += "D" + std::to_string(i) + "\n";
    const Case cases[] = {
        {"a control character", "GOOD\nBAD\x01 line\n", {}, "2: the control character 0x01 at column 4; nothing written"},
        {"a raid line without its tag", "Area ONE 0 ! One\r\nArea\r\n", {"--format=raid"},
         "2: an Area line without its tag (Area TAG LEVEL FLAGS DESCRIPTION); nothing written"},
        {"a path too long", "SHORT\n" + std::string(23, 'P') + "\n", {},
         "2: the files path 'C:\\BBS\\FILES\\NEW\\" + std::string(23, 'P') +
             "\\' is 41 characters, more than the 40 of its field: it would be cut, and name another directory; nothing written"},
        {"one area more than a board holds", full + "\n; the one too many:\nLAST\n", {"--dry-run"},
         std::to_string(kMaxAreas - 8 + 3) + ": one area more than the 32000 a board holds; nothing written"},
        {"tsv of another program", "name\tpath\n", {"--format=tsv"}, "1: the header names 'name', which is no column of daxor list; nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Afresh();
        const fs::path list = List("LIST.TXT", c.text);
        const SeenTree before = SnapshotOf(scratch.path);
        std::vector<std::string> args = {"import"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(list.string());
        const CliRun r = Daxor(args);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, list.string() + ":" + c.line + "\n");
        EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
        EXPECT_FALSE(fs::exists(Bak()));
    }
    // A board of 31998 areas takes the two more that fill it.
    board.areas.resize(kMaxAreas - 2, board.areas[0]);
    WriteTheBoard();
    const CliRun r = Daxor({"import", "--quiet", List("TWO.TXT", "A\nB\n").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(RecordsIn(Dat()).size(), static_cast<size_t>(kMaxAreas));
}

// A session holding the board: 206 with the session's line, its work
// copy and every file of the board as they were, a dry run alike.
TEST_F(ImportTest, ASessionHoldingTheBoardStopsIt) {
    const fs::path list = List("DIRS.TXT", "NEW  New\n");
    ASSERT_EQ(LockBoard(Dat().string()), LockOutcome::Taken);
    const SeenTree before = SnapshotOf(scratch.path);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"import", list.string()},
                                                 std::vector<std::string>{"import", "--dry-run", list.string()}}) {
        const CliRun r = Daxor(args);
        EXPECT_EQ(r.code, 206) << r.err;
        EXPECT_EQ(r.err, "daxor: " + Dat().string() + ": in use by another DAXOR session, which holds a lock on it until it ends\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
    }
    ReleaseSessionLocks();
}

// --dry-run prints what an import prints and writes nothing; --quiet
// prints nothing; --at puts the areas before that area; --cd-label and
// --visible set the label, CD-ROM and Visible on each of them.
TEST_F(ImportTest, OptionsOfAnImport) {
    const fs::path list = List("DIRS.TXT", "ONE  One\nTWO  Two\n");
    const SeenTree before = SnapshotOf(scratch.path);
    const CliRun dry = Daxor({"import", "--dry-run", "--at=3", list.string()});
    ASSERT_EQ(dry.code, 0) << dry.err;
    EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
    const std::vector<std::string> lines = TextLines(dry.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "added\t3\tONE\tC:\\BBS\\FILES\\NEW\\ONE\\");
    EXPECT_EQ(lines[2], "would add 2 areas from " + list.string() +
                            " (dirs) before area 3, 0 skipped whose files path the board or the list has before; the board would hold 10 areas");
    EXPECT_EQ(Daxor({"import", "--dry-run", "--quiet", list.string()}).out, "");

    struct Case {
        std::vector<std::string> options;
        size_t at;
        std::string label;
        uint8_t flags;
    };
    const Case cases[] = {
        {{"--at=0"}, 0, "", 0},
        {{"--at=3", "--cd-label=DISC 2"}, 3, "DISC 2", CdRom},
        {{"--at=8", "--visible"}, 8, "", Visible},
        {{"--visible", "--cd-label=\xC3\x84", "--quiet"}, 8, "\x8E", Visible | CdRom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Afresh();
        std::vector<std::string> args = {"import"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(list.string());
        const CliRun r = Daxor(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<AreaRecord> now = RecordsIn(Dat());
        ASSERT_EQ(now.size(), 10u);
        for (size_t i = 0; i < 2; ++i) {
            const AreaRecord& a = now[c.at + i];
            EXPECT_EQ(Text(a.fileName), i == 0 ? "ONE" : "TWO");
            EXPECT_EQ(Text(a.cdLabel), c.label);
            EXPECT_EQ(a.areaFlags, c.flags);
            EXPECT_EQ(a.hostByte, board.areas[std::min<size_t>(c.at, 7)].hostByte);
        }
        EXPECT_EQ(std::memcmp(&now[c.at == 8 ? 7 : c.at + 2], &board.areas[c.at == 8 ? 7 : c.at], sizeof(AreaRecord)), 0);
    }
}

// What import or export cannot take as arguments: 2 and the usage, with
// nothing read or written.
TEST_F(ImportTest, ArgumentsItCannotTake) {
    const fs::path list = List("DIRS.TXT", "ONE\n");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"import"}, "daxor: import needs the list to read (a file, a directory, or - for standard input)"},
        {{"import", "--format=csv", list.string()}, "daxor: unknown format 'csv' (dirs, raid, tree, tsv or json)"},
        {{"import", "--at=x", list.string()}, "daxor: --at needs an area's number, as CURRENT AREA shows it"},
        {{"import", "--at=9", list.string()}, "daxor: --at=9: the board's areas are 0 to 7, and 8 is after the last"},
        {{"import", "--at=12345678", list.string()}, "daxor: --at=32001: the board's areas are 0 to 7, and 8 is after the last"},
        {{"import", "--cd-label=TWELVE CHARS", list.string()}, "daxor: --cd-label: 12 characters, more than the 11 of the CD label"},
        {{"import", "--root=C:\\MY FILES", list.string()}, "daxor: --root: a blank, which a DOS path cannot hold"},
        {{"import", "--root=D:", "--format=tsv", list.string()}, "daxor: --root: a tsv list gives every files path whole"},
        {{"import", "--format=tree", "-"}, "daxor: --format=tree reads a directory, not standard input"},
        {{"import", list.string(), list.string()}, "daxor: unknown argument '" + list.string() + "'"},
        {{"import", "--visible=yes", list.string()}, "daxor: unknown argument '--visible=yes'"},
        {{"export"}, "daxor: export needs --format=dirs or --format=raid"},
        {{"export", "--format=tsv"}, "daxor: export writes --format=dirs or --format=raid, not 'tsv'"},
        {{"export", "--format=raid", "--root=D:"}, "daxor: --root: a raid list gives no paths"},
        {{"export", "--format=dirs", "FILE"}, "daxor: unknown argument 'FILE'"},
    };
    const SeenTree before = SnapshotOf(scratch.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectUsageError(Daxor(c.args), c.line);
    }
    EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
    // A list in the wrong shape for the format asked for is input refused.
    EXPECT_EQ(Daxor({"import", "--format=tree", list.string()}).code, 1);
    EXPECT_EQ(Daxor({"import", "--format=dirs", lists.path.string()}).code, 1);
    EXPECT_EQ(Daxor({"import", (lists.path / "missing").string()}).code, 1);
}

// An export read back into another board (one area of its own) gives
// areas with the same descriptions (without their colour codes), paths
// and file names, in dirs and in raid alike; export only reads the board.
TEST_F(ImportTest, AnExportImportedIntoAnotherBoardGivesTheSameAreas) {
    const std::string root = "C:\\BBS\\FILES\\";
    const char* names[] = {"GAMES", "UTILS", "ARTWORK", "NODELIST", "DOORS"};
    board.areas.clear();
    for (int i = 0; i < 5; ++i) {
        AreaRecord a = MakeArea(i, "", names[i]);
        Assign(a.filesPath, root + names[i] + "\\");
        board.areas.push_back(a);
    }
    Assign(board.areas[0].description, "`0EGames `1Ffor \x84rger");
    Assign(board.areas[1].description, "Utilities: disk, file & more");
    Assign(board.areas[2].description, "\x01 ANSI art \xCD\xCD");
    Assign(board.areas[3].description, "Nodelists");
    Assign(board.areas[4].description, "Doors");
    WriteTheBoard();
    BoardSpec other = SmallBoard(scratch.path / "other", 1);
    other.defaultAreaPath = root;
    WriteBoard(other);
    for (const char* format : {"dirs", "raid"}) {
        SCOPED_TRACE(format);
        setenv("VP", board.configDir.c_str(), 1);
        const SeenTree before = SnapshotOf(scratch.path);
        std::vector<std::string> args = {"export", std::string("--format=") + format};
        if (std::string(format) == "dirs") args.push_back("--root=" + root);
        const CliRun exported = Daxor(args);
        ASSERT_EQ(exported.code, 0) << exported.err;
        EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
        const fs::path list = List(std::string("EXPORT.") + format, exported.out);

        WriteBoard(other);
        setenv("VP", other.configDir.c_str(), 1);
        const CliRun imported = Daxor({"import", "--quiet", list.string()});
        ASSERT_EQ(imported.code, 0) << imported.err;
        const std::vector<AreaRecord> now = RecordsIn(other.dataDir / "FAREAS.DAT");
        ASSERT_EQ(now.size(), 6u);
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ShownOf(now[i + 1]), ShownOf(board.areas[i], true)) << i;
    }
}

// An area that the list cannot give back as it is goes unexported with
// a line that says why, and the export ends with 1.
TEST_F(ImportTest, AnExportThatLeavesAreasOutSaysSo) {
    Assign(board.areas[2].fileName, "");
    Assign(board.areas[5].filesPath, "NODRIVE\\");
    WriteTheBoard();
    const CliRun raid = Daxor({"export", "--format=raid"});
    EXPECT_EQ(raid.code, 1);
    EXPECT_EQ(TextLines(raid.out).size(), 7u);
    EXPECT_EQ(raid.err, "daxor: area 2 not exported: it has no file name, which raid gives as its tag\ndaxor: 1 area not exported\n");
    const CliRun dirs = Daxor({"export", "--format=dirs"});
    EXPECT_EQ(dirs.code, 1);
    EXPECT_EQ(TextLines(dirs.out).size(), 7u);
    EXPECT_EQ(TextLines(dirs.out)[0], "C:\\BBS\\FILES\\AREA0            Area 0");
    EXPECT_NE(dirs.err.find("area 5 not exported: its files path 'NODRIVE\\' is neither under 'C:\\BBS\\FILES\\NEW\\' nor on a drive"),
              std::string::npos)
        << dirs.err;
}

}  // namespace
