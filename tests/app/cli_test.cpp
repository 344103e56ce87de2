// The command line: list and check against small boards with one problem
// each, the boards that cannot be read, the arguments, and the real binary
// leaving every file of the board and the work directory as it was.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "data/area_record.h"
#include "data/tag_set.h"
#include "platform/backend.h"
#include "platform/session_lock.h"
#include "terminal/cp437.h"
#include "support/board_test.h"
#include "support/cli_run.h"
#include "support/program_runner.h"
#include "support/showable.h"

namespace fs = std::filesystem;

namespace {

// One run of a command: its exit code and the text of its two outputs. The code starts at -1,
// which no command here is expected to return; RunBinary also gives -1 when the child was ended by
// a signal, so a crash can't pass for an ordinary exit.
struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line of a test looks at it. A file that isn't there yet is made. The new bytes
// also move the file's modification time on, so tests that set times must append first.
void AppendBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::app) << bytes;
}

// Rewrites the file in place with exactly these bytes, or makes it. An empty vector leaves an
// empty file, which the restore tests use to make a stale index and a work copy that merely
// exists.
void PutBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A board with nothing wrong: every path an existing directory, every
// archive type in ARCHIVE.DAT (a two-letter one with the blank the pick-up
// leaves, one in lower case), names unique, the index in step.
class CliTest : public BoardTest {
public:
    // The tables of cases below change the board through these.
    using BoardTest::board;
    using BoardTest::scratch;
    using BoardTest::work;
    // Empties the drive mapping for as long as the fixture lives, so that drives mapped in the
    // shell that runs the tests can't change a result: the check for drive Q needs Q to be
    // unmapped. Tests that need a drive put their own ScopedEnv over this one.
    ScopedEnv drives{"DAXOR_DRIVES", ""};
    // Holds one directory per area. It is public because the functions in the problem table, which
    // get the fixture from outside, build their bad paths under it.
    fs::path files;

protected:

    // Only the board in memory is changed here. Nothing of these changes is on disk until the test
    // calls WriteTheBoard, which leaves room for a test to make its own changes first. The base
    // SetUp has to run before the rest, since scratch and board are used straight after it.
    void SetUp() override {
        BoardTest::SetUp();
        files = scratch.path / "files";
        // The empty second entry is a gap between used ones: GZ and ARJ behind it must still be
        // found, or the sound board would not pass its check.
        board.archivers = {"ZIP", "", "GZ", "ARJ"};
        for (size_t i = 0; i < board.areas.size(); ++i) {
            AreaRecord& a = board.areas[i];
            // Area 0 gets files/a0 and files/a0/fb; creating the inner directory makes the outer
            // one too. The files path is stored with a slash at the end and the file-list path
            // with backslashes, so the sound board also shows that both kinds of separator lead to
            // the same place.
            const fs::path dir = files / ("a" + std::to_string(i));
            fs::create_directories(dir / "fb");
            Assign(a.filesPath, dir.string() + "/");
            Assign(a.fbPath, dir.string() + "\\fb\\");
        }
        // The table holds GZ and ARJ. The trailing blank here and the lower case in the next area
        // must both count as listed, which CleanBoardChecksSilently confirms by expecting no
        // output.
        Assign(board.areas[1].archiveType, "GZ ");
        Assign(board.areas[2].archiveType, "arj");
        // Colour codes, the host's code and code page 437 letters.
        Assign(board.areas[3].description, "`0E\x81" "ber `1Fcolour \x03" "5x");
        // Two named bits and one without a name of its own. The list test expects them as Visible,
        // CdRom and Host64, so this area covers both ways of naming a bit.
        board.areas[3].areaFlags = Visible | CdRom | 64;
        Assign(board.areas[3].cdLabel, "DISC\x94");
        // A scan type that has no name. The list must still show the number 7, with null for the
        // name in JSON, and check must not call it a problem.
        board.areas[4].scanType = 7;
    }

public:
    // An empty work directory beside a board of eight sound areas, and no
    // second name made by a case before.
    void BoardAfresh() {
        // Used between the cases of one test, which may have left links, directories or shortened
        // files behind. The old data directory has to go while board still names it, because the
        // next statement but one replaces the board object. That replacement also drops the
        // changes made by SetUp and by earlier cases, such as a data path on drive Q.
        fs::remove_all(work);
        fs::create_directories(work);
        fs::remove_all(board.dataDir);
        board = SmallBoard(scratch.path, 8);
        WriteTheBoard();
        // A hard link can't be created over an existing name, so a link left by one case would
        // make the next one that wants it fail. Removing a name that isn't there is no error.
        fs::remove(scratch.path / "second");
    }

    // Runs the command inside the test process, so it sees fileFaults and the environment set by
    // the test; RunBinary's child shares only the environment. The current directory matters
    // because the work copy, its notes and the first place searched for CONFIG.VP are all there.
    // The guard is made before the change, so the directory is put back even when the command ends
    // by throwing ProgramExit.
    CliRun Run(const std::vector<std::string>& args) {
        CwdGuard cwd;
        fs::current_path(work);
        std::ostringstream out, err;
        CliRun r;
        r.code = RunCommandLine(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
};

// The base for the problem tests: since the untouched board gives no line at all, a single line
// found later must come from the one thing that was changed. It also fixes that silence with code
// 0 is how check reports success.
TEST_F(CliTest, CleanBoardChecksSilently) {
    WriteTheBoard();
    const CliRun r = Run({"check"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// Each field of each area as the record holds it, in both formats.
TEST_F(CliTest, ListGivesEveryFieldInBothFormats) {
    WriteTheBoard();
    const CliRun tsv = Run({"list"});
    const CliRun json = Run({"list", "--format=json"});
    ASSERT_EQ(tsv.code, 0) << tsv.err;
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.err, "");
    // The TSV output has one header line and then one line per area, so area i stands on line i +
    // 1. An area whose text broke a line would already fail the count.
    const auto lines = TextLines(tsv.out);
    ASSERT_EQ(lines.size(), board.areas.size() + 1);
    const auto header = SplitAt(lines[0], '\t');
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), board.areas.size());

    for (size_t i = 0; i < board.areas.size(); ++i) {
        SCOPED_TRACE("area " + std::to_string(i));
        const AreaRecord& a = board.areas[i];
        const auto cells = SplitAt(lines[i + 1], '\t');
        // This has to stop the test, not just note a failure, because the loop below indexes cells
        // by the header's positions. A tab that got through inside a field would show up here as
        // one cell too many.
        ASSERT_EQ(cells.size(), header.size());
        std::map<std::string, std::string> row;
        for (size_t c = 0; c < header.size(); ++c) row[header[c]] = cells[c];
        const nlohmann::json& j = parsed[i];

        // The expected texts are worked out from the record itself. Colour codes are stripped from
        // the raw bytes first and the result is turned into UTF-8 afterwards. Looking cells up by
        // column name keeps these checks free of the column order.
        const std::pair<const char*, std::string> fields[] = {
            {"description", Utf8(StripColors(Text(a.description)))},
            {"raw_description", Utf8(Text(a.description))},
            {"file_name", Utf8(Text(a.fileName))},
            {"files_path", Utf8(Text(a.filesPath))},
            {"file_list_path", Utf8(Text(a.fbPath))},
            {"archive_type", Utf8(Text(a.archiveType))},
            {"cd_label", Utf8(Text(a.cdLabel))},
            {"sysop_acs", Utf8(Text(a.sysopAcs))},
            {"download_acs", Utf8(Text(a.downloadAcs))},
        };
        for (const auto& [name, want] : fields) EXPECT_EQ(row[name], want) << name;
        EXPECT_EQ(row["record"], std::to_string(i));
        EXPECT_EQ(j["record"], i);
        // The row was just compared with the record, so comparing the JSON with the row ties both
        // formats to the same value without building the expected text again.
        EXPECT_EQ(j["description"], row["description"]);
        EXPECT_EQ(j["rawDescription"], row["raw_description"]);
        EXPECT_EQ(j["fileListPath"], row["file_list_path"]);
        EXPECT_EQ(j["access"]["upload"], Utf8(Text(a.uploadAcs)));
        EXPECT_EQ(j["access"]["list"], row["list_acs"]);
        EXPECT_EQ(j["flagByte"], a.areaFlags);
        EXPECT_EQ(j["scanType"], a.scanType);
        EXPECT_EQ(j["cdRom"], (a.areaFlags & CdRom) != 0);
        EXPECT_EQ(row["cd_rom"], (a.areaFlags & CdRom) != 0 ? "yes" : "no");
        // The names account for every bit set, and only for those.
        std::string joined;
        // Puts the JSON names together as the TSV cell shows them, with a comma between two names
        // and none at either end; no flags give an empty cell. The bit count below then catches a
        // bit left out of both formats, which this comparison alone would not.
        for (const auto& name : j["flags"]) joined += (joined.empty() ? "" : ",") + name.get<std::string>();
        EXPECT_EQ(row["flags"], joined);
        EXPECT_EQ(j["flags"].size(), static_cast<size_t>(__builtin_popcount(a.areaFlags)));
    }
    // The stored text has the colour codes `0E and `1F, and byte 3 followed by the digit 5, and
    // these are gone. Byte 0x81 is ü in code page 437. In the label further down, byte 0x94
    // becomes ö in the same way.
    EXPECT_EQ(parsed[3]["description"], "über colour x");
    EXPECT_EQ(parsed[3]["flags"], nlohmann::json({"Visible", "CdRom", "Host64"}));
    EXPECT_EQ(parsed[3]["cdLabel"], "DISCö");
    EXPECT_TRUE(parsed[4]["scanTypeName"].is_null());
    EXPECT_EQ(SplitAt(TextLines(tsv.out)[5], '\t')[9], "7");
}

// Every bit of the flag byte by its name, the host's own bits (the top one
// included) as Host and their value, in both formats and in bit order.
TEST_F(CliTest, ListNamesEveryFlagBit) {
    // A flag byte and the names expected for it, lowest bit first. An empty list means an empty
    // TSV cell and an empty JSON array.
    struct Case {
        uint8_t flags;
        std::vector<std::string> names;
    };
    // The bits 1, 2, 8 and 16 have names; the others show as Host and their value. 0x9B is 128 +
    // 16 + 8 + 2 + 1, so it gives the four names and Host128 at the end. 0xE4 is 128 + 64 + 32 + 4
    // and gives only Host names.
    const Case cases[] = {
        {0x00, {}},
        {0x80, {"Host128"}},
        {0x04, {"Host4"}},
        {0x20, {"Host32"}},
        {0x40, {"Host64"}},
        {0xE4, {"Host4", "Host32", "Host64", "Host128"}},
        {0xFF, {"NoRatio", "Visible", "Host4", "CdRom", "GifSpec", "Host32", "Host64", "Host128"}},
        {0x9B, {"NoRatio", "Visible", "CdRom", "GifSpec", "Host128"}},
    };
    // Makes the board exactly as long as the table, so that case i is area i. Areas added here are
    // copies of area 0, which differ only in the flag byte set next.
    board.areas.resize(std::size(cases), board.areas[0]);
    for (size_t i = 0; i < std::size(cases); ++i) board.areas[i].areaFlags = cases[i].flags;
    WriteTheBoard();
    const CliRun tsv = Run({"list"});
    const CliRun json = Run({"list", "--format=json"});
    ASSERT_EQ(tsv.code, 0) << tsv.err;
    ASSERT_EQ(json.code, 0) << json.err;
    const auto lines = TextLines(tsv.out);
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    const auto header = SplitAt(lines[0], '\t');
    // The column is found by its name. When it is missing, find returns the end and the difference
    // equals the header's size, which the assertion below turns into a stop before the number is
    // used as an index.
    const size_t flagsColumn = static_cast<size_t>(std::find(header.begin(), header.end(), "flags") - header.begin());
    ASSERT_LT(flagsColumn, header.size());
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("flag byte " + std::to_string(c.flags));
        std::string joined;
        for (const std::string& name : c.names) joined += (joined.empty() ? "" : ",") + name;
        EXPECT_EQ(SplitAt(lines[i + 1], '\t').at(flagsColumn), joined);
        EXPECT_EQ(parsed[i]["flags"], nlohmann::json(c.names));
        EXPECT_EQ(parsed[i]["flagByte"], c.flags);
    }
}

TEST_F(CliTest, EmptyBoardListsNoArea) {
    // A FAREAS.DAT with no record is a sound board with nothing in it, not one that can't be read:
    // both commands end with 0, JSON is an empty array and TSV is the header line alone.
    board.areas.clear();
    WriteTheBoard();
    const CliRun json = Run({"list", "--format=json"});
    ASSERT_EQ(json.code, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::array());
    EXPECT_EQ(TextLines(Run({"list"}).out).size(), 1u);
    EXPECT_EQ(Run({"check"}).code, 0);
}

// One problem per board; check finds that one, on one line, and nothing else.
struct Problem {
    // Also becomes the last part of the test's name through the function at the end of the table,
    // so it must be unique and made of letters and digits only, as GoogleTest demands of parameter
    // names.
    const char* name;
    // Either function may be nullptr, which leaves the std::function empty, and the test skips it.
    // Things stored in the records belong in before; damage to a written file belongs in after,
    // since writing the board would undo it.
    std::function<void(CliTest&)> before;  // changes the board before it is written
    std::function<void(CliTest&)> after;   // changes the files after
    // Parts of the message, looked for anywhere in the line and in no fixed order. They leave out
    // what differs from run to run, such as the scratch directory.
    std::vector<std::string> fragments;    // all on the one line reported
};

// GoogleTest finds this by the parameter's type when it names a failing case. Without it, it would
// print the bytes of the struct.
void PrintTo(const Problem& p, std::ostream* os) { *os << p.name; }

class CheckProblem : public CliTest, public ::testing::WithParamInterface<Problem> {};

// The order is change, write, damage, check. The problems must not bring others with them: the
// test demands exactly one line, so a case that upset a second rule would fail here even if its
// own message were right.
TEST_P(CheckProblem, IsReportedOnItsOwnLine) {
    const Problem& p = GetParam();
    if (p.before) p.before(*this);
    WriteTheBoard();
    if (p.after) p.after(*this);
    // Taken after the damage was done, so the comparison at the end shows only what check itself
    // might have written.
    const auto dat = ReadAll(board.dataDir / "FAREAS.DAT");
    const CliRun r = Run({"check"});
    EXPECT_EQ(r.code, kCheckFoundProblems);
    EXPECT_EQ(r.err, "");
    const auto lines = TextLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    for (const auto& f : p.fragments) EXPECT_NE(lines[0].find(f), std::string::npos) << lines[0] << "\nlacks: " << f;
    EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.DAT"), dat);
}

// Both paths are worked out at each call, because a test may replace the board or its data path
// between two uses. They are paths of the host, not the DOS form the configuration may hold.
fs::path Dat(CliTest& t) { return t.board.dataDir / "FAREAS.DAT"; }
fs::path Idx(CliTest& t) { return t.board.dataDir / "FAREAS.IDX"; }

// Sets one byte of FAREAS.IDX: byte `at` of record `record` (0 the header).
void SetIndexByte(CliTest& t, size_t record, size_t at, uint8_t value) {
    // A record is 11 bytes: the name's length, eight bytes of name and two of number. Record 0 is
    // the header, so area n is record n + 1. Byte 10 of record 5 is at 5 * 11 + 10 = 65, the high
    // byte of area 4's number. The bounds-checked access makes a wrong position throw instead of
    // writing past the end.
    auto bytes = ReadAll(Idx(t));
    bytes.at(record * sizeof(IndexRecord) + at) = value;
    PutBytes(Idx(t), bytes);
}

// The numbers in the messages follow from the eight areas. The index is 9 records of 11 bytes, 99
// in all; cutting off 11 loses the entry of area 7. Five bytes after the last 411-byte record are
// reported as lying after area 7. Raising a length byte to 6 takes one more byte into the name,
// which makes the entry differ although no letter changed.
INSTANTIATE_TEST_SUITE_P(
    Cli, CheckProblem,
    ::testing::Values(
        Problem{"MissingFilesPath",
                [](CliTest& t) { Assign(t.board.areas[2].filesPath, (t.files / "gone").string() + "\\"); },
                nullptr,
                {"area 2: files path ", "gone\\ does not exist", "No such file or directory"}},
        Problem{"FileListPathIsAFile",
                [](CliTest& t) {
                    // Makes an empty plain file. The path exists, so a check for existence alone
                    // would let it pass; the message must say that it is not a directory.
                    std::ofstream(t.files / "plain");
                    Assign(t.board.areas[5].fbPath, (t.files / "plain").string() + "\\");
                },
                nullptr,
                {"area 5: file-list path ", "Not a directory"}},
        Problem{"UnmappedDrive",
                [](CliTest& t) { Assign(t.board.areas[0].filesPath, "Q:\\CD\\"); },
                nullptr,
                {"area 0: files path Q:\\CD\\: drive Q is not mapped"}},
        Problem{"LengthOverCapacity",
                [](CliTest& t) { t.board.areas[6].cdLabel.length = 200; },
                nullptr,
                {"area 6: CD label: length byte 200 is over the field's 11 characters"}},
        Problem{"ArchiveTypeNotListed",
                [](CliTest& t) { Assign(t.board.areas[7].archiveType, "RAR"); },
                nullptr,
                {"area 7: archive type RAR is not in ARCHIVE.DAT"}},
        Problem{"ArchiverBeyondTheTenthIsNotListed",
                [](CliTest& t) {
                    // LZH is the eleventh entry. Only the first ten count, so area 4 must be
                    // reported although the type is in the file. GZ and ARJ stay among the ten,
                    // which keeps areas 1 and 2 out of the report.
                    t.board.archivers = {"ZIP", "GZ", "ARJ", "", "", "", "", "", "", "", "LZH"};
                    t.board.archiveRecords = 11;
                    Assign(t.board.areas[4].archiveType, "LZH");
                },
                nullptr,
                {"area 4: archive type LZH"}},
        Problem{"NoArchiveTable", [](CliTest& t) { t.board.archiveRecords = -1; }, nullptr,
                {"ARCHIVE.DAT: cannot be read", "archive types not checked"}},
        Problem{"SameFileNameInAnotherCase",
                [](CliTest& t) { Assign(t.board.areas[5].fileName, "area1"); },
                nullptr,
                {"area 5: file name area1 is also that of area 1"}},
        Problem{"PartRecordAtTheEnd", nullptr, [](CliTest& t) { AppendBytes(Dat(t), "12345"); },
                {"FAREAS.DAT: size is not a multiple of 411 (5 bytes after area 7)"}},
        Problem{"IndexOfAnotherOrder", nullptr,
                [](CliTest& t) {
                    // Works on a copy, so FAREAS.DAT keeps its order and only the index is wrong.
                    // Entries 3 and 4 both differ; the message names the first of them.
                    auto areas = t.board.areas;
                    std::swap(areas[3], areas[4]);
                    PutBytes(Idx(t), IndexBytes(areas));
                },
                {"FAREAS.IDX: does not match FAREAS.DAT", "stale index", "from the entry of area 3 on"}},
        Problem{"IndexCutShort", nullptr,
                [](CliTest& t) { fs::resize_file(Idx(t), fs::file_size(Idx(t)) - 11); },
                {"stale index", "from the entry of area 7 on"}},
        Problem{"IndexRunsOn", nullptr, [](CliTest& t) { AppendBytes(Idx(t), std::string(11, 'x')); },
                {"stale index", "entries after the last area's"}},
        Problem{"IndexHeaderDamaged", nullptr,
                [](CliTest& t) {
                    // Byte 0 of the header record is its length byte, so this changes the first
                    // character of its name. It must be reported as the header's fault and not as
                    // that of an area.
                    auto bytes = ReadAll(Idx(t));
                    bytes[1] = 's';
                    PutBytes(Idx(t), bytes);
                },
                {"stale index", "header record"}},
        // By what the records say: the entry of area 4 is record 5.
        Problem{"IndexNameDiffersWithinItsLength", nullptr, [](CliTest& t) { SetIndexByte(t, 5, 5, '9'); },
                {"stale index", "from the entry of area 4 on"}},
        Problem{"IndexNameTakesInTheByteBehind", nullptr, [](CliTest& t) { SetIndexByte(t, 5, 0, 6); },
                {"stale index", "from the entry of area 4 on"}},
        Problem{"IndexNumberDiffersInItsHighByte", nullptr, [](CliTest& t) { SetIndexByte(t, 5, 10, 1); },
                {"stale index", "from the entry of area 4 on"}},
        Problem{"IndexHeaderNumberDiffers", nullptr, [](CliTest& t) { SetIndexByte(t, 0, 9, 0); },
                {"stale index", "header record"}},
        Problem{"IndexEndsInAPartRecord", nullptr, [](CliTest& t) { AppendBytes(Idx(t), "xyz"); },
                {"stale index", "entries after the last area's"}},
        Problem{"NoIndex", nullptr, [](CliTest& t) { fs::remove(Idx(t)); },
                {"FAREAS.IDX: cannot be read", "No such file or directory"}}),
    [](const ::testing::TestParamInfo<Problem>& info) { return std::string(info.param.name); });

// The bytes behind a name's length mean nothing: an index with others
// there (zeros from a tool that clears them, or anything at all) says what
// the write-back's own says, for names of every length and the header.
TEST_F(CliTest, IndexWithOtherBytesBehindTheNamesIsSound) {
    // Together with the other names these give lengths 8, 1 and 0: no byte behind the name, seven,
    // and all eight. The empty name shows that even an entry with no name characters is compared
    // by its length and number.
    Assign(board.areas[1].fileName, "LONGNAME");
    Assign(board.areas[2].fileName, "B");
    Assign(board.areas[6].fileName, "");
    WriteTheBoard();
    const std::vector<uint8_t> made = IndexBytes(board.areas);
    const uint8_t junks[] = {0x00, 0xFF, 'Z'};
    for (const uint8_t junk : junks) {
        SCOPED_TRACE(static_cast<int>(junk));
        std::vector<uint8_t> bytes = made;
        for (size_t at = 0; at < bytes.size(); at += sizeof(IndexRecord)) {
            // Fills only from the end of the name up to byte 8. For the name B, of length 1, that
            // is bytes 2 to 8; for LONGNAME the loop doesn't run. Bytes 9 and 10 hold the number
            // and must stay as they are, or the index would really be stale.
            for (size_t c = 1 + bytes[at]; c <= 8; ++c) bytes[at + c] = junk;
        }
        // Makes sure the filling changed something. If the index were already written with this
        // byte behind the names, the silent check below would prove nothing.
        ASSERT_NE(bytes, made);
        PutBytes(Idx(*this), bytes);
        const CliRun r = Run({"check"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out, "");
    }
}

// A board past the limit is listed whole and reported once.
TEST_F(CliTest, MoreAreasThanTheLimit) {
    const AreaRecord model = board.areas[0];
    board.areas.assign(kMaxAreas + 1, model);
    // Each copy gets a name of its own. With the model's name in all of them, the check for
    // repeated file names would add its lines and hide the one about the limit.
    for (size_t i = 0; i < board.areas.size(); ++i) Assign(board.areas[i].fileName, "A" + std::to_string(i));
    WriteTheBoard();
    const CliRun r = Run({"check"});
    EXPECT_EQ(r.code, kCheckFoundProblems);
    const auto lines = TextLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out.substr(0, 500);
    // The limit is 32000 and the board has one area more. check reports that once for the whole
    // board, and list still gives all 32001 areas and the header.
    EXPECT_NE(lines[0].find("32001 areas, more than 32000"), std::string::npos) << lines[0];
    EXPECT_EQ(TextLines(Run({"list"}).out).size(), board.areas.size() + 1);
}

// A board of exactly as many areas as the tags hold is no problem.
TEST_F(CliTest, AsManyAreasAsTheLimitIsNoProblem) {
    // The other side of the limit: 32000 areas exactly must pass in silence. With the test above
    // this pins the comparison to "more than", so neither test should be changed without the
    // other.
    const AreaRecord model = board.areas[0];
    board.areas.assign(kMaxAreas, model);
    for (size_t i = 0; i < board.areas.size(); ++i) Assign(board.areas[i].fileName, "A" + std::to_string(i));
    WriteTheBoard();
    const CliRun r = Run({"check"});
    EXPECT_EQ(r.code, 0) << r.out.substr(0, 500);
    EXPECT_EQ(r.out, "");
}

// A board that cannot be read: no output, the reason with the file on
// standard error, and the start-up's exit code, for both commands.
TEST_F(CliTest, UnreadableBoards) {
    // A way to make the board unreadable, the exit code expected and parts of the message. Codes
    // 250 and 100 belong to a CONFIG.VP that is missing or too short, 201 to FAREAS.DAT.
    struct Case {
        const char* name;
        std::function<void(CliTest&)> spoil;
        int code;
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {"no CONFIG.VP", [](CliTest& t) { fs::remove(t.board.configDir / "CONFIG.VP"); }, 250, {"CONFIG.VP"}},
        {"short CONFIG.VP", [](CliTest& t) { fs::resize_file(t.board.configDir / "CONFIG.VP", 7075); }, 100,
         {"CONFIG.VP", "7075 bytes"}},
        {"no FAREAS.DAT", [](CliTest& t) { fs::remove(Dat(t)); }, 201, {"FAREAS.DAT: No such file or directory"}},
        {"FAREAS.DAT a directory",
         [](CliTest& t) {
             // A directory can be opened for reading on Linux and fails only when read, so this is
             // a different way to fail from a missing file. The file has to go first because the
             // name is taken.
             fs::remove(Dat(t));
             fs::create_directory(Dat(t));
         },
         201, {"FAREAS.DAT"}},
    };
    for (const Case& c : cases) {
        for (const char* command : {"list", "check"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            // The last case leaves a directory where FAREAS.DAT belongs, and a file can't be
            // written over a directory. remove_all takes away a file or a directory and accepts
            // that there is neither.
            fs::remove_all(Dat(*this));
            WriteTheBoard();
            c.spoil(*this);
            const CliRun r = Run({command});
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.out, "");
            // rfind with position 0 tests only the start of the text, so the message must begin
            // with the program's name. The same test for a start is used throughout these tests.
            EXPECT_EQ(r.err.rfind("daxor: ", 0), 0u) << r.err;
            for (const auto& f : c.fragments) EXPECT_NE(r.err.find(f), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliTest, ListNamesTheLeftOverBytes) {
    // For list, leftover bytes are only a remark: every whole area is printed, the remark goes to
    // standard error and the code stays 0. check counts the same bytes as a problem, as the case
    // PartRecordAtTheEnd shows.
    WriteTheBoard();
    AppendBytes(Dat(*this), "123");
    const CliRun r = Run({"list"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(TextLines(r.out).size(), board.areas.size() + 1);
    EXPECT_NE(r.err.find("the last 3 bytes are not a whole area record"), std::string::npos) << r.err;
}

TEST_F(CliTest, Arguments) {
    WriteTheBoard();
    // The strings are compared differently: standard output must begin with outStart, while
    // errPart may stand anywhere in standard error. An empty string is a demand too, namely that
    // nothing at all was written there.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string outStart;  // "" for no output
        std::string errPart;   // "" for no error output
    };
    // Fixes a few rules that are easy to lose: the short -h is not known, a repeated --format
    // takes the last value, and an option of one command is refused by another. restore takes its
    // options before or after the backup's name, and -1 counts as an unknown argument, not as a
    // generation. On a board without backups, backups prints nothing and ends with 0.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: daxor", ""},
        {{"--version"}, 0, std::string("daxor ") + DAXOR_VERSION + "\n", ""},
        {{"frob"}, kBadArguments, "", "daxor: unknown argument 'frob'\nUsage: daxor"},
        {{""}, kBadArguments, "", "unknown argument ''"},
        {{"-h"}, kBadArguments, "", "unknown argument '-h'"},
        {{"--help", "list"}, kBadArguments, "", "unknown argument 'list'"},
        {{"check", "--format=json"}, kBadArguments, "", "unknown argument '--format=json'"},
        {{"paths", "--all"}, kBadArguments, "", "unknown argument '--all'"},
        {{"paths"}, 0, "CONFIG.VP searched ", ""},
        {{"list", "json"}, kBadArguments, "", "unknown argument 'json'"},
        {{"list", "--format=xml"}, kBadArguments, "", "unknown format 'xml'"},
        {{"list", "--format=json", "--format=tsv"}, 0, "record\tdescription\t", ""},
        {{"list", "--format=tsv"}, 0, "record\tdescription\t", ""},
        {{"list", "--format=json"}, 0, "[", ""},
        {{"backups", "--all"}, kBadArguments, "", "unknown argument '--all'"},
        {{"backups"}, 0, "", ""},
        {{"restore", "1", "2"}, kBadArguments, "", "unknown argument '2'"},
        {{"restore", "--force"}, kBadArguments, "", "unknown argument '--force'"},
        {{"restore", "-1"}, kBadArguments, "", "unknown argument '-1'"},
        {{"restore", "--dry-run", "7"}, kNothingRestored, "", "7: no such backup"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        const CliRun r = Run(c.args);
        EXPECT_EQ(r.code, c.code);
        if (c.outStart.empty()) {
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out.substr(0, 200);
        }
        if (c.errPart.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        }
    }
    // After a bad argument, the first line of standard error names it and the rest is the usage
    // text. Cutting after the first line break must leave exactly what --help prints to standard
    // output.
    EXPECT_EQ(Run({"--help"}).out, Run({"bogus"}).err.substr(Run({"bogus"}).err.find('\n') + 1));
    for (const char* command : {"daxor backups", "daxor restore [GENERATION|prev] [--dry-run] [--quiet]"})
        EXPECT_NE(Run({"--help"}).out.find(command), std::string::npos) << command;
}

// ---- paths ----

// The line that starts with the label, "" when there is none; one that
// went on beneath itself to fit 80 columns is taken whole.
std::string LineOf(const std::string& text, const std::string& label) {
    // Returns the first line that begins with the label. Callers pass the label with its colon and
    // blank, so that "FAREAS.DAX: " doesn't pick up the line of FAREAS.DAX.prev. Continued lines
    // are joined first; otherwise a long scratch path would split the text the tests look for.
    for (const std::string& line : TextLines(Unwrapped(text))) {
        if (line.rfind(label, 0) == 0) return line;
    }
    return "";
}

// Keeps the order of the output and any repeated lines, so callers can check the count and the
// sequence as well as the text.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : TextLines(Unwrapped(text))) {
        if (line.rfind(start, 0) == 0) found.push_back(line);
    }
    return found;
}

// The data path in DOS form, through a drive, so that both spellings show.
TEST_F(CliTest, PathsNameEveryFileOfTheBoard) {
    const std::string root = scratch.path.string();
    // The second drive is given in lower case and with a slash at the end. The output must show it
    // as D and without the slash, as the expected lines below have it.
    ScopedEnv mapped{"DAXOR_DRIVES", "C=" + root + ";d=/mnt/cd/"};
    board.dataPath = "C:\\BBS\\DATA\\";
    WriteTheBoard();
    const std::string data = (board.dataDir).string();
    const std::string workDir = work.string();
    const CliRun r = Run({"paths"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Each text is only the beginning of its line, so details that may follow it don't matter. The
    // stored data path is shown as written in the configuration, the other lines use the mapped
    // one.
    const std::pair<std::string, std::string> want[] = {
        {"CONFIG.VP used: ", (board.configDir / "CONFIG.VP").string()},
        {"data path stored: ", "C:\\BBS\\DATA\\"},
        {"data path mapped: ", data},
        {"FAREAS.DAT: ", data + "/FAREAS.DAT: exists, readable, writable, 8 areas; written back through a new file"},
        {"FAREAS.IDX: ", data + "/FAREAS.IDX: exists, readable, writable; written back through a new file"},
        {"ARCHIVE.DAT: ", data + "/ARCHIVE.DAT: exists, readable, writable"},
        {"FAREAS.BAK: ", data + "/FAREAS.BAK: missing"},
        {"current directory: ", workDir},
        {"FAREAS.DAX: ", workDir + "/FAREAS.DAX: missing (the start makes it)"},
        {"FAREAS.DAX.prev: ", workDir + "/FAREAS.DAX.prev: missing"},
        {"drive C: ", root},
        {"drive D: ", "/mnt/cd"},
    };
    for (const auto& [label, start] : want) {
        const std::string line = LineOf(r.out, label);
        EXPECT_EQ(line.rfind(label + start, 0), 0u) << "want: " << label << start << "\ngot: " << line;
    }
    // Exactly the two drives that were mapped, with no line for any other letter.
    EXPECT_EQ(LinesStartingWith(r.out, "drive ").size(), 2u) << r.out;

    // The index where no new file can go beside it is rewritten in place;
    // a work copy like the board's holds nothing of its own, one with an
    // area more holds edits.
    fileFaults.noTempDir = data;
    // Byte for byte the same as FAREAS.DAT, so the work copy holds nothing that could be lost. The
    // output must say so and not warn of edits.
    fs::copy_file(Dat(*this), work / "FAREAS.DAX");
    std::string out = Run({"paths"}).out;
    EXPECT_NE(LineOf(out, "FAREAS.IDX: ").find("; written back in place"), std::string::npos) << out;
    EXPECT_NE(LineOf(out, "FAREAS.DAX: ").find("from an earlier session, 8 areas, nothing of its own"),
              std::string::npos) << out;
    // One more whole record of 411 bytes makes 9 areas. The copy now differs from the board while
    // still ending on a record, so it counts as one with edits.
    AppendBytes(work / "FAREAS.DAX", std::string(kAreaRecordSize, 'x'));
    out = Run({"paths"}).out;
    EXPECT_NE(LineOf(out, "FAREAS.DAX: ").find("9 areas, holds edits not written back"), std::string::npos) << out;
}

// Every place the search tries, once each, in the order start-up tries
// them (the current directory, where each search begins, named as such),
// and the one it uses.
TEST_F(CliTest, PathsShowTheConfigurationSearch) {
    WriteTheBoard();
    const fs::path other = scratch.path / "other";
    fs::create_directories(other);
    const fs::path otherConfig = other / "CONFIG.VP";
    // Gives a second place with a valid CONFIG.VP. The first case can then tell which of two found
    // files is used, not merely that one was found.
    fs::copy_file(board.configDir / "CONFIG.VP", otherConfig);
    const std::string cwdConfig = (work / "CONFIG.VP").string();
    const std::string bbsConfig = (board.configDir / "CONFIG.VP").string();
    const std::string missing = (scratch.path / "none").string();
    // The three variables to search, whether the work directory has its own CONFIG.VP, the search
    // lines in order without their common beginning, and the file used. The word "none" in the
    // last field also stands for exit code 250.
    struct Case {
        const char* name;
        std::string bbs, vp, path;
        bool inWork;                    // a CONFIG.VP in the work directory
        std::vector<std::string> seen;  // the search lines after "CONFIG.VP searched "
        std::string used;
    };
    // A file is listed once, under the variable that first led to it. In the second case VP names
    // the same missing directory as BBS, so no line for VP appears; the last case does the same
    // with PATH. Where both BBS and VP lead to a file, VP's is used although BBS is listed first.
    // The relative entry ../other starts from the work directory and is shown without the dots.
    const Case cases[] = {
        {"VP wins over BBS", other.string(), board.configDir.string(), "", false,
         {"(current directory): " + cwdConfig + ": not there", "(BBS): " + otherConfig.string() + ": found",
          "(VP): " + bbsConfig + ": found"},
         bbsConfig},
        {"BBS alone, after an entry that holds none", missing + ":" + board.configDir.string(), missing, "", false,
         {"(current directory): " + cwdConfig + ": not there", "(BBS): " + missing + "/CONFIG.VP: not there",
          "(BBS): " + bbsConfig + ": found"},
         bbsConfig},
        {"the current directory first", "", other.string(), "", true,
         // Both searches find it there first: one line says so.
         {"(current directory): " + cwdConfig + ": found"}, cwdConfig},
        {"PATH, through a relative entry", "", "", "../other", false,
         {"(current directory): " + cwdConfig + ": not there", "(PATH): " + otherConfig.string() + ": found"},
         otherConfig.string()},
        {"nowhere", missing, "", missing, false,
         {"(current directory): " + cwdConfig + ": not there", "(BBS): " + missing + "/CONFIG.VP: not there"}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three variables are set in each case, the empty ones too, so that nothing from the
        // shell or from the case before takes part in the search. Emptying PATH does no harm, as
        // the command runs inside this process.
        ScopedEnv bbsVar{"BBS", c.bbs}, vpVar{"VP", c.vp}, pathVar{"PATH", c.path};
        // The third case leaves a copy in the work directory. The search begins there, so without
        // this removal the next case would find that copy first.
        fs::remove(work / "CONFIG.VP");
        if (c.inWork) fs::copy_file(otherConfig, work / "CONFIG.VP");
        const CliRun r = Run({"paths"});
        std::vector<std::string> seen;
        for (const std::string& line : LinesStartingWith(r.out, "CONFIG.VP searched ")) {
            seen.push_back(line.substr(std::string("CONFIG.VP searched ").size()));
        }
        EXPECT_EQ(seen, c.seen) << r.out;
        EXPECT_EQ(LineOf(r.out, "CONFIG.VP used: "), "CONFIG.VP used: " + c.used);
        EXPECT_EQ(r.code, c.used == "none" ? 250 : 0) << r.err;
    }
    fs::remove(work / "CONFIG.VP");
}

// Each failure gives the code that a start on the same board ends with,
// told on standard error, while the lines are all still written.
TEST_F(CliTest, PathsExitAsTheStartWould) {
    // The exit code and error line expected of paths; the same code is then demanded of a real
    // start on the same board. An empty errPart means that standard error must stay empty.
    struct Case {
        const char* name;
        std::function<void(CliTest&)> spoil;
        int code;
        std::string errPart;
    };
    // Builds the name from the stored data path, as fileFaults needs it to recognise the file
    // being opened.
    const auto dataName = [](CliTest& t, const char* name) { return t.board.dataPath + name; };
    const Case cases[] = {
        {"a sound board", [](CliTest&) {}, 0, ""},
        {"no CONFIG.VP", [](CliTest& t) { fs::remove(t.board.configDir / "CONFIG.VP"); }, 250, "CONFIG.VP: not found"},
        {"short CONFIG.VP", [](CliTest& t) { fs::resize_file(t.board.configDir / "CONFIG.VP", 7075); }, 100,
         "7075 bytes"},
        {"no FAREAS.DAT", [](CliTest& t) { fs::remove(Dat(t)); }, 201, "FAREAS.DAT: No such file or directory"},
        {"FAREAS.DAT read-only",
         [&](CliTest& t) { fileFaults.refuseOpen = dataName(t, "FAREAS.DAT"); }, 201,
         "FAREAS.DAT: Permission denied"},
        {"FAREAS.DAT a directory",
         [](CliTest& t) {
             fs::remove(Dat(t));
             fs::create_directory(Dat(t));
         },
         201, "FAREAS.DAT"},
        {"data path on an unmapped drive",
         [](CliTest& t) {
             // BoardAfresh has already written the board, so a change to the board object must be
             // written again to have an effect. The new path sits on a drive that has no mapping,
             // which the error names along with the path as stored.
             t.board.dataPath = "Q:\\DATA\\";
             WriteBoard(t.board);
         },
         201, "Q:\\DATA\\FAREAS.DAT: drive Q is not mapped"},
        {"more areas than the tags hold",
         [](CliTest& t) {
             t.board.areas.assign(kMaxAreas + 1, t.board.areas[0]);
             WriteBoard(t.board);
         },
         205, "32001 areas, more than 32000"},
        {"exactly as many areas as the tags hold",
         [](CliTest& t) {
             t.board.areas.assign(kMaxAreas, t.board.areas[0]);
             WriteBoard(t.board);
         },
         0, ""},
        {"board locked by a session", [](CliTest&) {}, 206, "FAREAS.DAT: in use by another DAXOR session"},
        {"FAREAS.DAX a link",
         [](CliTest& t) { fs::create_symlink(t.scratch.path / "elsewhere", t.work / "FAREAS.DAX"); }, 202,
         "FAREAS.DAX: Is a symbolic link"},
        {"FAREAS.DAX with a second name",
         [](CliTest& t) {
             std::ofstream(t.work / "FAREAS.DAX") << "x";
             fs::create_hard_link(t.work / "FAREAS.DAX", t.scratch.path / "second");
         },
         202, "FAREAS.DAX: Has 2 names"},
        {"FAREAS.DAX cannot be made", [](CliTest&) { fileFaults.refuseOpen = "FAREAS.DAX"; }, 202,
         "FAREAS.DAX: Permission denied"},
        {"edits to keep, no room for FAREAS.DAX.prev",
         [](CliTest& t) {
             // A work copy of one whole record that differs from the board has edits worth
             // keeping. The start must move it to FAREAS.DAX.prev, and the refusal of new files in
             // the work directory makes that fail, hence 202 for a work file and not a code for
             // the board's.
             std::ofstream(t.work / "FAREAS.DAX") << std::string(kAreaRecordSize, 'e');
             fileFaults.noTempDir = t.work.string();
         },
         202, "FAREAS.DAX.prev: Permission denied"},
        {"no FAREAS.IDX and no new file beside it",
         [](CliTest& t) {
             fs::remove(Idx(t));
             fileFaults.noTempDir = t.board.dataDir.string();
         },
         204, "FAREAS.IDX"},
        {"FAREAS.IDX a directory",
         [](CliTest& t) {
             fs::remove(Idx(t));
             fs::create_directory(Idx(t));
         },
         204, "FAREAS.IDX: Is a directory"},
        {"FAREAS.DAT a link another user could have made",
         [](CliTest& t) {
             // The real file moves aside and a link takes its name. lchown changes the owner of
             // the link itself, not of the file it leads to. Giving a file to another user needs
             // the privilege to do so, so this case can't be set up by an ordinary user and the
             // assertion reports that.
             fs::rename(Dat(t), t.board.dataDir / "real.dat");
             fs::create_symlink("real.dat", Dat(t));
             ASSERT_EQ(lchown(Dat(t).c_str(), 4321, 4321), 0);
         },
         201, "FAREAS.DAT: Is a symbolic link that another user could have made"},
        {"FAREAS.IDX a link another user could have made",
         [](CliTest& t) {
             fs::rename(Idx(t), t.board.dataDir / "real.idx");
             fs::create_symlink("real.idx", Idx(t));
             ASSERT_EQ(lchown(Idx(t).c_str(), 4321, 4321), 0);
         },
         204, "FAREAS.IDX: Is a symbolic link that another user could have made"},
        {"an unfinished update in place of another board",
         [](CliTest& t) {
             // The note beside the work copy names a different board, so the edited areas belong
             // to that board. Using or replacing them here would lose them, and so both paths and
             // the start must refuse with 202.
             std::ofstream(t.work / "FAREAS.DAX") << std::string(kAreaRecordSize, 'e');
             std::ofstream(t.work / "FAREAS.DAX.unfinished") << "DAXOR did not finish.\nboard: /srv/other/FAREAS.DAT\n";
         },
         202, "FAREAS.DAX: holds the edited areas of /srv/other/FAREAS.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardAfresh();
        c.spoil(*this);
        int held = -1;
        // The code 206 marks the case that needs a lock. flock belongs to the open file and not to
        // the process, so this separately opened descriptor blocks the command even though both
        // are in one process. It is held over the start as well and released by closing it.
        if (c.code == 206) {
            held = open(Dat(*this).c_str(), O_RDONLY);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
        }
        const CliRun r = Run({"paths"});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(LineOf(r.out, "CONFIG.VP used: "), "");
        EXPECT_NE(LineOf(r.out, "FAREAS.DAX: "), "") << r.out;
        if (c.errPart.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind("daxor: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
            // A refusal is told in one line, even though the full list of paths still goes to
            // standard output.
            EXPECT_EQ(TextLines(r.err).size(), 1u) << r.err;
        }
        // The start itself, on the same board: a key for the error box, or
        // Esc and No for a session that did open.
        const RunResult start = RunProgramWith(work, Typed({key::Esc, key::LowerN}));
        EXPECT_EQ(start.exitCode, c.code) << start.failure;
        if (held >= 0) close(held);
        // Cleared only after the start has run: paths and the start must meet the same faults, or
        // comparing their codes would mean nothing. The next case then begins without them.
        fileFaults = FileFaults{};
    }
}

// The boards on which a look of its own once told another story than the
// start: paths now judges them by the start's own rules, and says so on
// the file's line.
TEST_F(CliTest, PathsJudgeByTheStartsOwnRules) {
    // As in the test above, with one thing added: the line beginning with label must end in
    // linePart, so that the list itself gives the reason and not just the error.
    struct Case {
        const char* name;
        std::function<void(CliTest&)> spoil;
        int code;
        std::string errPart;
        std::string label, linePart;  // on the line of that label
    };
    const Case cases[] = {
        {"an unfinished update of this board, its work copy cut inside a record",
         [](CliTest& t) {
             // One whole record and 7 bytes, so the work copy ends inside its second record and
             // can't be taken as the edited areas.
             std::ofstream(t.work / "FAREAS.DAX") << std::string(kAreaRecordSize + 7, 'e');
             // The note must name this very board for the update to count as its own. The path is
             // made absolute and normalised first; in another spelling it could be taken for a
             // different board.
             std::ofstream(t.work / "FAREAS.DAX.unfinished")
                 << "DAXOR did not finish.\nboard: " << fs::absolute(Dat(t)).lexically_normal().string() << "\n";
         },
         202, "FAREAS.DAX: is no whole work copy, and the update in place of", "FAREAS.DAX: ",
         "that did not finish (FAREAS.DAX.unfinished; the old FAREAS.DAT: not kept)"},
        {"FAREAS.IDX a link to a file not there yet",
         [](CliTest& t) {
             // A link whose target doesn't exist. This is no error, as the write-back can make the
             // file, so the code stays 0. The next case is the same link where no new file can be
             // made, and there the code is 204.
             fs::remove(Idx(t));
             fs::create_symlink("new.idx", Idx(t));
         },
         0, "", "FAREAS.IDX: ", "leading nowhere; written back through a new file renamed into place"},
        {"FAREAS.IDX a link to nothing, and no new file beside it",
         [](CliTest& t) {
             fs::remove(Idx(t));
             fs::create_symlink("new.idx", Idx(t));
             fileFaults.noTempDir = t.board.dataDir.string();
         },
         204, "FAREAS.IDX: Permission denied", "FAREAS.IDX: ", "; cannot be written back"},
        {"FAREAS.IDX with a second name, and not writable",
         [](CliTest& t) {
             // Two obstacles together: the second name and the refusal to open the file. Neither a
             // new file nor writing in place is left, so the line must say that the index can't be
             // written back.
             fs::create_hard_link(Idx(t), t.scratch.path / "second");
             fileFaults.refuseOpen = t.board.dataPath + "FAREAS.IDX";
         },
         204, "FAREAS.IDX: Permission denied", "FAREAS.IDX: ", "; cannot be written back"},
        {"FAREAS.DAT a link another user could have made: no way back is claimed",
         [](CliTest& t) {
             fs::rename(Dat(t), t.board.dataDir / "real.dat");
             fs::create_symlink("real.dat", Dat(t));
             ASSERT_EQ(lchown(Dat(t).c_str(), 4321, 4321), 0);
         },
         201, "FAREAS.DAT: Is a symbolic link", "FAREAS.DAT: ", "8 areas, a link that is not followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardAfresh();
        c.spoil(*this);
        const CliRun r = Run({"paths"});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        const std::string line = LineOf(r.out, c.label);
        // Tests the end of the line. The sizes are compared first because the subtraction is
        // unsigned: for a line shorter than the text sought it would wrap round to a huge position
        // and compare would throw.
        EXPECT_TRUE(line.size() >= c.linePart.size() &&
                    line.compare(line.size() - c.linePart.size(), c.linePart.size(), c.linePart) == 0)
            << line;
        const RunResult start = RunProgramWith(work, Typed({key::Esc, key::LowerN}));
        EXPECT_EQ(start.exitCode, c.code) << start.failure;
        // The line on standard error is the start's, which may say more.
        if (c.code != 0) {
            const std::vector<std::string> errLines = TextLines(r.err);
            EXPECT_EQ(errLines.size(), 1u) << r.err;
            // The count above only records a failure and lets the test go on, so the first line
            // may be missing here. The report of the start needs only to begin with the line from
            // paths, as it may add more.
            if (!errLines.empty()) {
                EXPECT_EQ(LastFatalReport().rfind(errLines[0], 0), 0u) << LastFatalReport();
            }
        }
        fileFaults = FileFaults{};
    }
}

// An earlier session's work copy with edits not written back: paths tells
// whether the start offers to continue that session or keeps its edits
// as FAREAS.DAX.prev, and the start then does what it said.
TEST_F(CliTest, PathsTellWhetherAnUnsavedSessionIsOffered) {
    struct Case {
        const char* name;
        std::function<void(CliTest&)> since;  // what happened after the session
        std::string ending;                   // of the FAREAS.DAX line
        bool offered;
    };
    // Replaces the value on one line of the session note. The label must stand at the start of a
    // line other than the first, since it is found by the line break before it. For "X\nboard:
    // /a\n" and "board: " the break is at 1, the value starts at 1 + 1 + 7 = 9 and runs to the
    // break at 11, so just "/a" is replaced.
    const auto noteLine = [](CliTest& t, const std::string& label, const std::string& value) {
        std::ifstream in(t.work / "FAREAS.DAX.session");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t from = text.find("\n" + label) + 1 + label.size();
        text.replace(from, text.find('\n', from) - from, value);
        std::ofstream(t.work / "FAREAS.DAX.session", std::ios::trunc) << text;
    };
    const std::string kept = ", holds edits not written back (the start keeps it as FAREAS.DAX.prev: ";
    // Only the first case is offered. A changed FAREAS.DAT, a note of another board, no note and a
    // copy that ends inside a record each lead to the copy being kept as FAREAS.DAX.prev, each
    // with its own reason. The record added to FAREAS.DAT is a whole one, so the board stays sound
    // and only the change counts.
    const Case cases[] = {
        {"FAREAS.DAT as it was", [](CliTest&) {},
         ", holds edits not written back (the start offers to continue their session of 25 Dec 11:02)", true},
        {"FAREAS.DAT changed since", [](CliTest& t) { AppendBytes(Dat(t), std::string(kAreaRecordSize, 'n')); },
         kept + "FAREAS.DAT changed since their session began, 25 Dec 11:02)", false},
        {"the note of another board",
         [&](CliTest& t) { noteLine(t, "board: ", "/srv/other/data/FAREAS.DAT"); },
         kept + "their session was on /srv/other/data/FAREAS.DAT)", false},
        {"no note", [](CliTest& t) { fs::remove(t.work / "FAREAS.DAX.session"); },
         kept + "without FAREAS.DAX.session it cannot tell whether FAREAS.DAT changed since)", false},
        {"a work copy that ends inside a record", [](CliTest& t) { AppendBytes(t.work / "FAREAS.DAX", "part"); },
         kept + "it ends inside a record or holds more than 32000 areas)", false},
    };
    // The output shows local time while timegm below reads the fields as UTC. With another zone
    // the expected 11:02 would be shifted by its difference.
    ScopedEnv zone{"TZ", "UTC"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardAfresh();
        // A session that began on 25 Dec at 11:02 (of this year, so that no
        // year shows) and inserted an area, not written back.
        const RunResult session = RunProgramWith(work, Typed({key::Ins, key::Esc, key::LowerN}));
        ASSERT_EQ(session.exitCode, 0) << session.failure;
        // The current year is kept, because a date of another year would be shown with its year.
        // gmtime returns a shared buffer, so the value is copied out before it is changed. Months
        // count from 0, which makes 11 December.
        const std::time_t now = std::time(nullptr);
        std::tm christmas = *std::gmtime(&now);
        christmas.tm_mon = 11;
        christmas.tm_mday = 25;
        christmas.tm_hour = 11;
        christmas.tm_min = 2;
        // Must come before the case's own change: one case removes the note altogether and another
        // rewrites a different line of it.
        noteLine(*this, "began: ", std::to_string(timegm(&christmas)));
        c.since(*this);

        const CliRun r = Run({"paths"});
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string line = LineOf(r.out, "FAREAS.DAX: ");
        EXPECT_TRUE(line.size() >= c.ending.size() &&
                    line.compare(line.size() - c.ending.size(), c.ending.size(), c.ending) == 0)
            << line;
        // The first key answers No if the question is asked; Esc and No then leave the program.
        // The same keys must do for the cases without the question, and the check below makes sure
        // they were enough to end the session.
        const RunResult start = RunProgramWith(work, Typed({key::LowerN, key::Esc, key::LowerN}));
        ASSERT_FALSE(start.scriptExhausted) << start.failure;
        // The question has to be on row 11 of the very first frame when offered, and absent from
        // it otherwise. Comparing both as truth values covers the two directions with one check.
        EXPECT_EQ(FrameText(start.frames.front(), 11).find("Continue the unsaved session of 25 Dec 11:02? (Y/n)") !=
                      std::string::npos,
                  c.offered)
            << FrameText(start.frames.front(), 11);
    }
}

// ---- what reaches the terminal ----

// Controls in the board's paths (an OSC that retitles the window, a CSI
// that clears the screen, BEL, DEL), and a drive and a working directory
// whose names are no UTF-8 and hold a C1 control: every line of every
// command, on both outputs, shows them and acts on no terminal.
TEST_F(CliTest, LinesHoldNoControlFromTheBoardOrTheDisk) {
    // Neither byte is valid UTF-8 where it stands, so each one becomes a replacement character of
    // its own: two in the expected name.
    const fs::path drive = scratch.path / "drive\x9B\xFF";
    fs::create_directories(drive);
    // Bytes C2 9B are valid UTF-8 for a control character, and these two together become one
    // replacement character. Escape, byte 1B, is shown by its code page 437 sign, the left arrow.
    // So a check for valid UTF-8 alone would not be enough here.
    const fs::path oddWork = scratch.path / "work\xC2\x9B\x1B";
    fs::create_directories(oddWork);
    // Run enters the directory named by work, so this alone moves the commands into the odd one.
    // It then appears in the current directory's line and in front of relative paths.
    work = oddWork;
    ScopedEnv mapped{"DAXOR_DRIVES", "C=" + drive.string()};
    const std::string shownDrive = scratch.path.string() + "/drive\uFFFD\uFFFD";
    const std::string shownWork = scratch.path.string() + "/work\uFFFD←";
    // Bytes 1B and 07 must come out as ← and •, with the text between them left as it is. The
    // directory doesn't exist, so check has to print the path, both as stored and as mapped.
    Assign(board.areas[2].filesPath, "C:\\GONE\x1B]0;owned\x07\\");
    Assign(board.areas[4].fbPath, "LIST\x1B[2J\x7F\\");  // under the working directory

    // Unlike in the tests that call BoardAfresh, the cases run one after another on the same
    // board. The two rows called "the same" have no change of their own and depend on the data
    // path set by the row before them, so the order of the table counts.
    struct Case {
        const char* name;
        std::function<void(CliTest&)> change;  // after the board is written
        std::vector<std::string> args;
        std::vector<std::string> outParts, errParts;
    };
    const Case cases[] = {
        {"check", nullptr, {"check"},
         {"area 2: files path C:\\GONE←]0;owned•\\ does not exist (" + shownDrive +
              "/GONE←]0;owned•: No such file or directory)",
          "area 4: file-list path LIST←[2J⌂\\ does not exist (" + shownWork +
              "/LIST←[2J⌂: No such file or directory)"},
         {}},
        {"paths", nullptr, {"paths"}, {"current directory: " + shownWork, "drive C: " + shownDrive}, {}},
        {"a data path that leads nowhere",
         [](CliTest& t) {
             t.board.dataPath = "C:\\DATA\x1B]2;x\x07\\";
             WriteBoard(t.board);
         },
         {"check"}, {}, {"daxor: " + shownDrive + "/DATA←]2;x•/FAREAS.DAT: No such file or directory"}},
        {"the same for list", nullptr, {"list"}, {}, {"/DATA←]2;x•/FAREAS.DAT: No such"}},
        {"the same for paths", nullptr, {"paths"}, {"data path mapped: " + shownDrive + "/DATA←]2;x•"},
         {"/DATA←]2;x•/FAREAS.DAT: No such"}},
        {"a CONFIG.VP too short, found along VP",
         [](CliTest& t) {
             // The odd directory gets a CONFIG.VP cut to 100 bytes, and VP is pointed at it. Being
             // too short, it stops the command at once, so the error names this path and not the
             // data path spoiled earlier. A row placed after this one would find the short file
             // too.
             const fs::path odd = t.scratch.path / "cfg\x1B[5m";
             fs::create_directories(odd);
             fs::copy_file(t.board.configDir / "CONFIG.VP", odd / "CONFIG.VP");
             fs::resize_file(odd / "CONFIG.VP", 100);
             setenv("VP", odd.c_str(), 1);
         },
         {"check"}, {}, {"daxor: " + scratch.path.string() + "/cfg←[5m/CONFIG.VP: 100 bytes"}},
    };
    WriteTheBoard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change) c.change(*this);
        const CliRun r = Run(c.args);
        // The parts looked for below cover known spots only. This goes through each line of both
        // outputs, so a control let through in any other place fails as well.
        for (const std::string& line : TextLines(r.out)) EXPECT_TRUE(Showable(line));
        for (const std::string& line : TextLines(r.err)) EXPECT_TRUE(Showable(line));
        for (const auto& part : c.outParts) EXPECT_NE(r.out.find(part), std::string::npos) << r.out << "lacks: " << part;
        for (const auto& part : c.errParts) EXPECT_NE(r.err.find(part), std::string::npos) << r.err << "lacks: " << part;
    }
}

// ---- the real binary ----

std::string Binary() {
    // The build directory can be given by the environment; otherwise the binary is expected beside
    // the test program. If the link can't be read the path is empty and the result is plain
    // "daxor", so callers check that the file exists before they run it.
    if (const char* dir = std::getenv("DAXOR_BUILD_DIR")) return (fs::path(dir) / "daxor").string();
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "daxor").string();
}

// Everything under a directory: each name with its bytes and modification
// time, so that a file written, touched, made or removed shows.
struct Seen {
    std::vector<uint8_t> bytes;
    // Tells a file rewritten with the same bytes from one left alone, as long as the old time was
    // set clearly into the past. On a directory it shows that a name was made or removed in it,
    // even if nothing of it is left.
    fs::file_time_type mtime;
    bool operator==(const Seen&) const = default;
};
// Takes in directories as well as files; a directory has no bytes, only its time. Links to
// directories aren't entered, but the time of a link is that of its target, so a link that leads
// nowhere makes this throw. Tests that plant such links can't use it.
std::map<std::string, Seen> Snapshot(const fs::path& root) {
    std::map<std::string, Seen> all;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        Seen s;
        s.mtime = fs::last_write_time(e.path());
        if (e.is_regular_file()) s.bytes = ReadAll(e.path());
        all[e.path().string()] = s;
    }
    return all;
}

// Runs the binary in dir with no terminal (standard input /dev/null,
// output to files), as cron would.
CliRun RunBinary(const fs::path& dir, const fs::path& outDir, const std::vector<std::string>& args) {
    // Both output files lie in a directory of their own and not in dir, since they would otherwise
    // show up as changes there.
    const fs::path outFile = outDir / "out", errFile = outDir / "err";
    const std::string binary = Binary();
    // From here to execv the child is a copy of the test program. It must leave only through execv
    // or _exit: an ordinary return or exit would go on with the tests or flush the parent's
    // buffered output a second time.
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The codes 120 and 121 tell a child that couldn't be set up, or a binary that couldn't be
        // started, from the program's own exit codes.
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A new session has no terminal to open, so the program can't reach one past the
        // redirected descriptors either. It always works here, as a freshly forked child leads no
        // process group.
        setsid();  // no controlling terminal
        // execv wants pointers to char that aren't const but doesn't change the strings. They stay
        // valid because binary and args outlive the call, and the list must end with a null
        // pointer.
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(121);
    }
    int status = 0;
    // The output files are complete only once the child has ended, so they are read after this and
    // not before.
    waitpid(pid, &status, 0);
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto out = ReadAll(outFile), err = ReadAll(errFile);
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    return r;
}

TEST_F(CliTest, BinaryTouchesNothing) {
    ASSERT_TRUE(fs::exists(Binary())) << Binary();
    // Gives check something to report. It must then end with its problem code and print a line,
    // and even so write nothing.
    Assign(board.areas[2].archiveType, "RAR");
    WriteTheBoard();
    // Times of a second ago, so that a rewrite of the same bytes shows.
    const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(5);
    // Directories get the old time too, so a file made and removed again still shows by its
    // directory's newer time. This comes last in the preparation, as any further change under the
    // scratch directory would set a new time.
    for (const auto& e : fs::recursive_directory_iterator(scratch.path)) fs::last_write_time(e.path(), past);
    const auto before = Snapshot(scratch.path);
    // Separate from the board's scratch directory, so that the output files never count as changes
    // in the snapshot.
    ScratchDir outputs;

    struct Case {
        std::vector<std::string> args;
        int code;
        bool outEmpty;
        bool errEmpty;
    };
    const Case cases[] = {
        {{"list", "--format=json"}, 0, false, true},
        {{"list"}, 0, false, true},
        {{"check"}, kCheckFoundProblems, false, true},
        {{"--help"}, 0, false, true},
        {{"--version"}, 0, false, true},
        {{"--frob"}, kBadArguments, true, false},
        {{"paths"}, 0, false, true},
        {{"backups"}, 0, true, true},
        {{"restore", "--dry-run"}, kNothingRestored, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliRun r = RunBinary(work, outputs.path, c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out.empty(), c.outEmpty) << r.out;
        EXPECT_EQ(r.err.empty(), c.errEmpty) << r.err;
        if (c.args[0] == "list" && c.args.size() > 1) {
            EXPECT_EQ(nlohmann::json::parse(r.out).size(), board.areas.size());
        }
        // The binary and the call inside the test must print the same text. This ties the other
        // tests, which mostly use Run, to what a user gets.
        if (c.args[0] == "check") {
            EXPECT_EQ(r.out, Run({"check"}).out);
        }
        // Compared after each command and not once at the end, so the failure names the command
        // that wrote something.
        EXPECT_TRUE(Snapshot(scratch.path) == before) << "a file of the board or the work directory changed";
    }
    // The work directory was empty to begin with. Even a command that looks for a work copy must
    // not have made one.
    EXPECT_TRUE(fs::is_empty(work));
}

// paths reads the work copy of an earlier session and looks at every file
// beside it, and leaves them all as they were, found or not.
TEST_F(CliTest, BinaryPathsTouchNothing) {
    WriteTheBoard();
    // Two whole records that are unlike the board's, so the copy counts as edits. paths must read
    // it to say so, and the snapshot shows that reading is all it did.
    std::ofstream(work / "FAREAS.DAX", std::ios::binary) << std::string(kAreaRecordSize * 2, 'e');
    std::ofstream(work / "FAREAS.DAX.prev", std::ios::binary) << std::string(kAreaRecordSize, 'p');
    const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(5);
    for (const auto& e : fs::recursive_directory_iterator(scratch.path)) fs::last_write_time(e.path(), past);
    const auto before = Snapshot(scratch.path);
    ScratchDir outputs;
    CliRun r = RunBinary(work, outputs.path, {"paths"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Run({"paths"}).out);
    EXPECT_NE(Unwrapped(r.out).find("holds edits not written back"), std::string::npos) << r.out;
    EXPECT_TRUE(Snapshot(scratch.path) == before) << "a file of the board or the work directory changed";
    {
        // Without VP the search finds no configuration and paths ends with 250. The scope covers
        // only this run, and the failing run must leave the files alone just as the good one did.
        ScopedEnv nowhere{"VP", ""};
        r = RunBinary(work, outputs.path, {"paths"});
    }
    EXPECT_EQ(r.code, 250) << r.err;
    EXPECT_TRUE(Snapshot(scratch.path) == before) << "a file of the board or the work directory changed";
}


// ---- backups and restore ----

std::vector<AreaRecord> KeptAreas(int first, int count) {
    // Numbers, descriptions and names all start from first, so two boards made with different
    // starts share no record. That is what lets the restore tests tell by content which backup
    // ended up where.
    std::vector<AreaRecord> areas;
    for (int i = 0; i < count; ++i) areas.push_back(MakeArea(first + i, "Kept " + std::to_string(first + i), "K" + std::to_string(first + i)));
    return areas;
}

std::vector<uint8_t> AreaBytes(const std::vector<AreaRecord>& areas) {
    // The records in memory are laid out as in the file, one behind the other at 411 bytes, so the
    // vector can be copied as plain bytes. KeptAreas(200, 5) gives 2055 bytes.
    const auto* p = reinterpret_cast<const uint8_t*>(areas.data());
    return {p, p + areas.size() * sizeof(AreaRecord)};
}

void SetModified(const fs::path& p, time_t seconds) {
    // Sets access and modification time alike, in whole seconds. If the name is a link, the time
    // of the link itself is set and its target stays as it was.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

std::string Lower(std::string s) {
    // tolower is only defined for values of unsigned char, so the cast is needed for bytes above
    // 127, which are negative where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The names in dir that are name in some case.
std::vector<std::string> NamesLike(const fs::path& dir, const std::string& name) {
    // On a file system that keeps case apart, FAREAS.BAK and fareas.bak can both exist. Callers
    // demand one name, so more than one means the program made a second file instead of using the
    // one there.
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (Lower(e.path().filename().string()) == Lower(name)) found.push_back(e.path().filename().string());
    return found;
}

// Three boards kept besides the board itself: FAREAS.BAK (6 areas),
// FAREAS.B01 (5) and, in the work directory, FAREAS.DAX.prev (4); the
// board's own files in lower case when asked.
struct KeptBoards {
    // The three differ in count, 6, 5 and 4 areas, as well as in content. They are kept here so
    // that a test can still compare with them after the files have moved.
    std::vector<AreaRecord> bak = KeptAreas(100, 6), b01 = KeptAreas(200, 5), prev = KeptAreas(300, 4);
};

KeptBoards KeepBoards(CliTest& t, bool lowerCase) {
    KeptBoards k;
    const std::string bak = lowerCase ? "fareas.bak" : "FAREAS.BAK", b01 = lowerCase ? "fareas.b01" : "FAREAS.B01";
    if (lowerCase) {
        // The board must be written already, as its two files are renamed here. The copies below
        // follow the same case; FAREAS.DAX.prev keeps its name, being the program's own file in
        // the work directory.
        for (const char* name : {"FAREAS.DAT", "FAREAS.IDX"}) fs::rename(t.board.dataDir / name, t.board.dataDir / Lower(name));
    }
    PutBytes(t.board.dataDir / bak, AreaBytes(k.bak));
    PutBytes(t.board.dataDir / b01, AreaBytes(k.b01));
    PutBytes(t.work / "FAREAS.DAX.prev", AreaBytes(k.prev));
    return k;
}

// Newest first, each with its date (local time), its areas, and a word for
// one that is no whole board; a link at a generation's name is none.
TEST_F(CliTest, BackupsListEveryKeptCopyNewestFirst) {
    ScopedEnv utc{"TZ", "UTC0"};
    WriteTheBoard();
    const fs::path data = board.dataDir;
    PutBytes(data / "FAREAS.BAK", AreaBytes(KeptAreas(0, 6)));
    PutBytes(data / "FAREAS.B01", AreaBytes(KeptAreas(0, 3)));
    // Seven bytes after three whole records. Such a copy is still listed, with a remark, while
    // restore refuses one, as RestoreRefusesWhatIsNoBackup shows.
    AppendBytes(data / "FAREAS.B01", "1234567");
    // The name of generation 2 is taken by a link, here one that leads nowhere. It must be left
    // out of the list without ending it: generation 3 still follows.
    fs::create_symlink(scratch.path / "elsewhere", data / "FAREAS.B02");
    PutBytes(data / "FAREAS.B03", AreaBytes(KeptAreas(0, 1)));
    PutBytes(work / "FAREAS.DAX.prev", AreaBytes(KeptAreas(0, 2)));
    // The times are set after all writing, because appending to a file would renew them.
    // Generations 1 and 3 share one time, and prev has that of generation 0, yet prev is printed
    // last: the generations come in the order of their numbers, and the unsaved edits follow.
    SetModified(data / "FAREAS.BAK", 1798196520);  // 2026-12-25 11:02 UTC
    SetModified(data / "FAREAS.B01", 1798103580);  // 2026-12-24 09:13 UTC
    SetModified(data / "FAREAS.B03", 1798103580);
    SetModified(work / "FAREAS.DAX.prev", 1798196520);

    CliRun r = Run({"backups"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TextLines(r.out), (std::vector<std::string>{
                                (data / "FAREAS.BAK").string() + "\t2026-12-25 11:02\t6 areas\tgeneration 0",
                                (data / "FAREAS.B01").string() +
                                    "\t2026-12-24 09:13\t3 areas and 7 bytes more (not a whole number of records)\tgeneration 1",
                                (data / "FAREAS.B03").string() + "\t2026-12-24 09:13\t1 area\tgeneration 3",
                                (work / "FAREAS.DAX.prev").string() + "\t2026-12-25 11:02\t2 areas\tprev: unsaved edits of an earlier session",
                            }));

    // Where the data directory takes no new file, the generations are the
    // work directory's; the data directory's own FAREAS.BAK is listed after
    // them.
    fileFaults.noTempDir = data.string();
    // Only generation 0 is placed in the work directory, so one generation is expected. The data
    // directory's FAREAS.BAK is then marked as a copy beside the board, and its B01 and B03 are no
    // longer listed.
    PutBytes(work / "FAREAS.BAK", AreaBytes(KeptAreas(0, 4)));
    SetModified(work / "FAREAS.BAK", 1798196520);
    r = Run({"backups"});
    fileFaults = FileFaults{};
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TextLines(r.out), (std::vector<std::string>{
                                (work / "FAREAS.BAK").string() + "\t2026-12-25 11:02\t4 areas\tgeneration 0",
                                (data / "FAREAS.BAK").string() + "\t2026-12-25 11:02\t6 areas\ta copy beside the board",
                                (work / "FAREAS.DAX.prev").string() + "\t2026-12-25 11:02\t2 areas\tprev: unsaved edits of an earlier session",
                            }));
}

// Each way of naming a backup, on a board in the stored case and on one
// copied in lower case: the real FAREAS.DAT takes the areas (no second
// one appears beside it), the index is written afresh for them, the old
// FAREAS.DAT is the newest backup, the one restored moved on with the
// others, and the work copy is never touched.
TEST_F(CliTest, RestorePutsTheBackupNamedBack) {
    // Says which of the three kept boards must end up in FAREAS.DAT. It is kept apart from the
    // argument, since several ways of naming lead to the same backup.
    enum class From { Bak, B01, Prev };
    struct Case {
        const char* name;
        bool lowerCase;
        std::string which;  // "listed:N": the name backups prints on its line N
        From from;
    };
    // The file name matches whatever its case. An empty argument counts as none given and means
    // FAREAS.BAK, which is how the first row can go through the same call as the others.
    const Case cases[] = {
        {"none given: FAREAS.BAK", false, "", From::Bak},
        {"generation 0", false, "0", From::Bak},
        {"generation 1", false, "1", From::B01},
        {"a name as backups prints it", false, "listed:1", From::B01},
        {"a file name in another case", false, "fareas.B01", From::B01},
        {"prev", false, "prev", From::Prev},
        {"lower case, none given", true, "", From::Bak},
        {"lower case, generation 1", true, "1", From::B01},
        {"lower case, a name as backups prints it", true, "listed:0", From::Bak},
        {"lower case, prev", true, "prev", From::Prev},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardAfresh();
        const KeptBoards kept = KeepBoards(*this, c.lowerCase);
        const std::string datName = c.lowerCase ? "fareas.dat" : "FAREAS.DAT";
        const std::string bak = c.lowerCase ? "fareas.bak" : "FAREAS.BAK";
        const std::string b01 = c.lowerCase ? "fareas.b01" : "FAREAS.B01";
        const std::string b02 = c.lowerCase ? "fareas.b02" : "FAREAS.B02";
        // Four bytes that are no area record. A restore that read, replaced or tidied the work
        // copy would show at once.
        PutBytes(work / "FAREAS.DAX", {'w', 'o', 'r', 'k'});
        const auto oldDat = ReadAll(board.dataDir / datName);
        std::string which = c.which;
        if (which.rfind("listed:", 0) == 0) {
            const std::vector<std::string> lines = TextLines(Run({"backups"}).out);
            const size_t n = std::stoul(which.substr(7));
            ASSERT_GT(lines.size(), n);
            which = SplitAt(lines[n], '\t')[0];
        }
        // A reference to one of the boards kept in memory. The file it came from has been moved or
        // overwritten by the time the results are compared.
        const std::vector<AreaRecord>& restored = c.from == From::Bak ? kept.bak : c.from == From::B01 ? kept.b01 : kept.prev;

        const CliRun r = Run({"restore", which});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(TextLines(r.out).size(), 1u) << r.out;
        EXPECT_EQ(r.out.rfind("restored ", 0), 0u) << r.out;
        EXPECT_EQ(ReadAll(board.dataDir / datName), AreaBytes(restored));
        for (const char* name : {"FAREAS.DAT", "FAREAS.IDX", "FAREAS.BAK", "FAREAS.B01"})
            EXPECT_EQ(NamesLike(board.dataDir, name).size(), 1u) << name << " in two cases";
        EXPECT_EQ(ReadAll(board.dataDir / (c.lowerCase ? "fareas.idx" : "FAREAS.IDX")), IndexBytes(restored));
        // The backups move the same way whichever one was restored: the old FAREAS.DAT becomes
        // FAREAS.BAK, that becomes B01 and B01 becomes B02. A restored generation is thus still
        // there afterwards, one number higher.
        EXPECT_EQ(ReadAll(board.dataDir / bak), oldDat);
        EXPECT_EQ(ReadAll(board.dataDir / b01), AreaBytes(kept.bak));
        EXPECT_EQ(ReadAll(board.dataDir / b02), AreaBytes(kept.b01));
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX.prev"), AreaBytes(kept.prev));
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), (std::vector<uint8_t>{'w', 'o', 'r', 'k'}));
    }
}

// The oldest generation kept is not dropped by the rotation before
// FAREAS.DAT holds its areas; afterwards the count is as before.
TEST_F(CliTest, RestoreOfTheOldestGenerationKeepsTheCount) {
    // FAREAS.BAK and two older ones are kept, so B02 is the last and the next rotation pushes it
    // out. That is the very one to be restored, which works only if its areas are secured before
    // the files move. They end up in FAREAS.DAT, and no B03 appears.
    ScopedEnv two{"DAXOR_BACKUPS", "2"};
    WriteTheBoard();
    const KeptBoards kept = KeepBoards(*this, false);
    const std::vector<AreaRecord> b02 = KeptAreas(400, 3);
    PutBytes(board.dataDir / "FAREAS.B02", AreaBytes(b02));
    const auto oldDat = ReadAll(Dat(*this));
    const CliRun r = Run({"restore", "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(Dat(*this)), AreaBytes(b02));
    EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.BAK"), oldDat);
    EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.B01"), AreaBytes(kept.bak));
    EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.B02"), AreaBytes(kept.b01));
    EXPECT_FALSE(fs::exists(board.dataDir / "FAREAS.B03"));
}

// A backup FAREAS.DAT holds already: nothing is replaced or moved, and
// the stale index is written afresh all the same.
TEST_F(CliTest, RestoringTheBackupThatEqualsTheBoardChangesNothing) {
    WriteTheBoard();
    const KeptBoards kept = KeepBoards(*this, false);
    // Makes generation 1 the same as the board, so there is nothing to replace. The index is
    // emptied next, to show that it is repaired even then.
    fs::copy_file(Dat(*this), board.dataDir / "FAREAS.B01", fs::copy_options::overwrite_existing);
    PutBytes(Idx(*this), {});
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"FAREAS.DAT", "FAREAS.BAK", "FAREAS.B01"}) fs::last_write_time(board.dataDir / name, past);
    struct stat was {};
    // A new file renamed into place would have another inode number, and writing in place would
    // renew the modification time. Checking both covers either way of touching FAREAS.DAT.
    ASSERT_EQ(stat(Dat(*this).c_str(), &was), 0);
    const CliRun r = Run({"restore", "1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("already: nothing replaced, no backup moved; FAREAS.IDX written afresh"), std::string::npos) << r.out;
    struct stat now {};
    ASSERT_EQ(stat(Dat(*this).c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, was.st_ino);
    for (const char* name : {"FAREAS.DAT", "FAREAS.BAK", "FAREAS.B01"}) EXPECT_EQ(fs::last_write_time(board.dataDir / name), past) << name;
    EXPECT_EQ(ReadAll(board.dataDir / "FAREAS.BAK"), AreaBytes(kept.bak));
    EXPECT_FALSE(fs::exists(board.dataDir / "FAREAS.B02"));
    EXPECT_EQ(ReadAll(Idx(*this)), IndexBytes(board.areas));
}

// What is no backup, or none that can be a board, is refused with a line
// and exit 1, and nothing is written.
TEST_F(CliTest, RestoreRefusesWhatIsNoBackup) {
    struct Case {
        const char* name;
        std::function<void(CliTest&)> spoil;
        std::string which;
        std::string errPart;
    };
    // Each message is one line that names the backup asked for. B01 holds 5 areas, 2055 bytes, and
    // with 5 more it is 2060, which 411 doesn't divide. A link at a generation's name is refused
    // even when it leads to a real board. A path is accepted only if it names a backup, so
    // /etc/passwd gets the same answer as an unknown number.
    const Case cases[] = {
        {"a generation not kept", nullptr, "4", "4: no such backup"},
        {"prev, where there is none", [](CliTest& t) { fs::remove(t.work / "FAREAS.DAX.prev"); }, "prev", "prev: no such backup"},
        {"a generation that is no whole number of records",
         [](CliTest& t) { AppendBytes(t.board.dataDir / "FAREAS.B01", "12345"); }, "1",
         "FAREAS.B01: 2060 bytes, not a whole number of 411-byte area records; nothing restored"},
        {"more areas than a board holds",
         [](CliTest& t) { PutBytes(t.board.dataDir / "FAREAS.B01", AreaBytes(std::vector<AreaRecord>(kMaxAreas + 1, t.board.areas[0]))); },
         "1", "FAREAS.B01: 32001 areas, more than 32000; nothing restored"},
        {"a link at a generation's name",
         [](CliTest& t) { fs::create_symlink(t.board.dataDir / "FAREAS.DAT", t.board.dataDir / "FAREAS.B02"); }, "2",
         "2: no such backup"},
        {"a link at FAREAS.BAK",
         [](CliTest& t) {
             // The link leads to a valid kept board, and restore without a name would use
             // FAREAS.BAK. It must neither follow the link nor fall back to another generation.
             fs::remove(t.board.dataDir / "FAREAS.BAK");
             fs::create_symlink(t.board.dataDir / "FAREAS.B01", t.board.dataDir / "FAREAS.BAK");
         },
         "", "FAREAS.BAK: no such backup"},
        {"a file of the board that is no backup", nullptr, "ARCHIVE.DAT", "ARCHIVE.DAT: no such backup"},
        {"a path to a file that is no backup", nullptr, "/etc/passwd", "/etc/passwd: no such backup"},
        {"a generation past the names", nullptr, "100", "100: no such backup"},
        {"an update in place that did not finish",
         [](CliTest& t) {
             // The note says that FAREAS.DAT was being rewritten in place and may be half done.
             // Restoring over it is refused until that update is dealt with, and the message names
             // the note.
             std::ofstream(t.work / "FAREAS.DAX.unfinished") << "DAXOR did not finish.\nboard: " << Dat(t).string() << "\n";
         },
         "1", "FAREAS.DAX.unfinished: the update in place of " + (board.dataDir / "FAREAS.DAT").string() + " did not finish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardAfresh();
        KeepBoards(*this, false);
        if (c.spoil) c.spoil(*this);
        // Taken after the case's own damage, so only what restore writes can make a difference.
        const auto before = Snapshot(scratch.path);
        const CliRun r = Run({"restore", c.which});
        EXPECT_EQ(r.code, kNothingRestored) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_EQ(TextLines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(Snapshot(scratch.path) == before) << "a file of the board or the work directory changed";
    }
}

// Another program holding the board as a session does, or this
// directory's work copy: 206 with the session's line, and nothing written.
TEST_F(CliTest, RestoreWhileTheBoardIsHeldWritesNothing) {
    ASSERT_TRUE(fs::exists(Binary())) << Binary();
    struct Case {
        const char* name;
        bool workCopy;
        std::string errPart;
    };
    const Case cases[] = {
        {"the board", false, (board.dataDir / "FAREAS.DAT").string() + ": in use by another DAXOR session"},
        {"the work copy", true, (work / "FAREAS.DAX").string() + ": in use by another DAXOR session"},
    };
    ScratchDir outputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardAfresh();
        KeepBoards(*this, false);
        // An empty work copy, so that there is a file to lock in the second case. It is there in
        // the first case too, where only the board is locked.
        PutBytes(work / "FAREAS.DAX", {});
        DataFile held;
        if (c.workCopy) {
            ASSERT_TRUE(OpenWorkFile(held, (work / "FAREAS.DAX").string()));
            ASSERT_EQ(LockWorkFile(held), LockOutcome::Taken);
        } else {
            ASSERT_EQ(LockBoard((board.dataDir / "FAREAS.DAT").string()), LockOutcome::Taken);
        }
        const auto before = Snapshot(scratch.path);
        // Uses the binary because the locks are held by this process and have to be met from
        // another one. The dry run is tried as well: it writes nothing but still has to refuse, as
        // the board may change under it.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"restore"}, {"restore", "1", "--dry-run"}}) {
            const CliRun r = RunBinary(work, outputs.path, args);
            EXPECT_EQ(r.code, 206) << r.err;
            EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
            EXPECT_TRUE(Snapshot(scratch.path) == before) << "a file of the board or the work directory changed";
        }
        // The locks belong to this process and not to the case, so they must be given up before
        // BoardAfresh replaces the files and the next case takes the other lock.
        ReleaseSessionLocks();
        CloseFile(held);
    }
}

// --dry-run says what a restore would do, and writes nothing.
TEST_F(CliTest, RestoreDryRunWritesNothing) {
    WriteTheBoard();
    KeepBoards(*this, false);
    // A second generation equal to the board, for the case in which a restore would have nothing
    // to replace. It is copied before the snapshot, so it belongs to the state that must stay.
    fs::copy_file(Dat(*this), board.dataDir / "FAREAS.B02");
    const auto before = Snapshot(scratch.path);
    const std::string dat = Dat(*this).string();
    // The whole output is compared, not a part of it. The first text counts 9 older backups, the
    // default number, and not the two that exist. With --quiet nothing is printed and the code
    // alone gives the answer.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"restore", "--dry-run", "1"},
         "would restore " + (board.dataDir / "FAREAS.B01").string() + " (5 areas) as " + dat + ", the FAREAS.DAT there kept as " +
             (board.dataDir / "FAREAS.BAK").string() + " first, with 9 older backups kept besides it; FAREAS.IDX would be written afresh\n"},
        {{"restore", "2", "--dry-run"},
         dat + " holds the areas of " + (board.dataDir / "FAREAS.B02").string() +
             " already: nothing would be replaced and no backup moved; FAREAS.IDX would be written afresh\n"},
        {{"restore", "--dry-run", "--quiet"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const CliRun r = Run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(Snapshot(scratch.path) == before) << "a file of the board or the work directory changed";
    }
}

// Where the data directory takes no new file, FAREAS.DAT is rewritten in
// place, behind the old one kept as the work directory's FAREAS.BAK.
TEST_F(CliTest, RestoreInPlaceKeepsTheGenerationsInTheWorkDirectory) {
    WriteTheBoard();
    // These lie in the work directory, since that is where the generations are kept when the data
    // directory takes no new file. Restoring 1 must therefore mean this B01.
    const std::vector<AreaRecord> bak = KeptAreas(100, 6), b01 = KeptAreas(200, 5);
    PutBytes(work / "FAREAS.BAK", AreaBytes(bak));
    PutBytes(work / "FAREAS.B01", AreaBytes(b01));
    const auto oldDat = ReadAll(Dat(*this));
    struct stat was {};
    stat(Dat(*this).c_str(), &was);
    fileFaults.noTempDir = board.dataDir.string();
    const CliRun r = Run({"restore", "1"});
    fileFaults = FileFaults{};
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(Dat(*this)), AreaBytes(b01));
    struct stat now {};
    stat(Dat(*this).c_str(), &now);
    // The same inode shows that the file itself was rewritten. With a new file beside it ruled
    // out, this is the one way left, and the reason why the old areas must be in the work
    // directory's FAREAS.BAK first.
    EXPECT_EQ(now.st_ino, was.st_ino) << "rewritten in place";
    EXPECT_EQ(ReadAll(Idx(*this)), IndexBytes(b01));
    EXPECT_EQ(ReadAll(work / "FAREAS.BAK"), oldDat);
    EXPECT_EQ(ReadAll(work / "FAREAS.B01"), AreaBytes(bak));
    EXPECT_EQ(ReadAll(work / "FAREAS.B02"), AreaBytes(b01));
    EXPECT_FALSE(fs::exists(board.dataDir / "FAREAS.BAK"));
    // The note of an update in place exists only while it runs; left behind, it would make later
    // restores and sessions refuse. A restore makes no work copy either.
    EXPECT_FALSE(fs::exists(work / "FAREAS.DAX.unfinished"));
    EXPECT_FALSE(fs::exists(work / "FAREAS.DAX"));
}

// The regular files under a directory, each with its bytes and time: a
// write-back that fails may have made and removed a file beside the
// board's, but leaves every file as it was.
std::map<std::string, Seen> FilesUnder(const fs::path& root) {
    // Starts from the snapshot and drops directories and links, since a directory's time changes
    // as soon as a file is made in it and removed. The links are judged by themselves and not by
    // what they lead to.
    std::map<std::string, Seen> files = Snapshot(root);
    std::erase_if(files, [](const auto& entry) { return !fs::is_regular_file(fs::symlink_status(entry.first)); });
    return files;
}

// The write-back's failures, told as a session tells them: its exit code,
// and the line naming the file and, for a full disk, the room needed.
TEST_F(CliTest, RestoreFailsAsTheSessionDoes) {
    // The damage, the exit code a session would end with and part of the error line. 203 is for a
    // full disk, 201 for FAREAS.DAT and 204 for the index.
    struct Case {
        const char* name;
        std::function<void(CliTest&)> spoil;
        int code;
        std::string errPart;
    };
    // The room named for the full disk is that of the backup restored: FAREAS.B01 has 5 areas of
    // 411 bytes, 2055 in all. A failure of the index counts before anything is moved, so
    // FAREAS.DAT and the backups must be as they were in those cases too.
    const Case cases[] = {
        {"a full disk", [](CliTest&) { fileFaults.fullDiskFile = "FAREAS.DAT"; }, 203,
         ": 2055 bytes needed for the new FAREAS.DAT: No space left on device"},
        {"FAREAS.DAT read-only", [](CliTest& t) { fileFaults.refuseWriteCheck = t.board.dataPath + "FAREAS.DAT"; }, 201,
         "FAREAS.DAT: Permission denied"},
        {"FAREAS.IDX read-only", [](CliTest& t) { fileFaults.refuseWriteCheck = t.board.dataPath + "FAREAS.IDX"; }, 204,
         "FAREAS.IDX: Permission denied"},
        {"FAREAS.IDX a directory",
         [](CliTest& t) {
             fs::remove(Idx(t));
             fs::create_directory(Idx(t));
         },
         204, "FAREAS.IDX: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardAfresh();
        KeepBoards(*this, false);
        c.spoil(*this);
        const auto before = FilesUnder(scratch.path);
        const CliRun r = Run({"restore", "1"});
        // Cleared before the checks, so that a failed expectation can't carry the fault into
        // another case.
        fileFaults = FileFaults{};
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.err.rfind("daxor: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(FilesUnder(scratch.path) == before) << "a file of the board or the work directory changed";
    }
}

// A restore in place stopped half way: FAREAS.DAT may be damaged, so no
// session goes on from a work copy that holds none of the areas, and no
// other restore writes over it; the same restore, by the name it has now,
// finishes it without moving the backups again.
TEST_F(CliTest, RestoreInPlaceThatDidNotFinishIsFinishedByTheSameRestore) {
    WriteTheBoard();
    const std::vector<AreaRecord> b01 = KeptAreas(200, 5);
    PutBytes(work / "FAREAS.BAK", AreaBytes(KeptAreas(100, 6)));
    PutBytes(work / "FAREAS.B01", AreaBytes(b01));
    PutBytes(work / "FAREAS.DAX", {'w', 'o', 'r', 'k'});
    const auto oldDat = ReadAll(Dat(*this));
    fileFaults.noTempDir = board.dataDir.string();
    // Lets the writing of FAREAS.DAT begin and then fail with an input/output error. By that time
    // the backups have moved and the note of the unfinished update exists, which is the state the
    // rest of the test is about.
    fileFaults.commitFaultFile = "FAREAS.DAT";
    fileFaults.syncError = EIO;
    StartHeadlessBackend({});
    int code = 0;
    // This failure doesn't return a code from the command but throws ProgramExit, so it is caught
    // here. If nothing were thrown, code would stay 0 and the comparison with EIO below would
    // fail.
    try {
        Run({"restore", "1"});
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    StopHeadlessBackend();
    // Only the write error is lifted. The data directory still takes no new file, so the restore
    // that finishes the job has to go in place as well.
    fileFaults.commitFaultFile.clear();
    fileFaults.syncError = 0;
    EXPECT_EQ(code, EIO);
    ASSERT_TRUE(fs::exists(work / "FAREAS.DAX.unfinished"));
    // The backup asked for as generation 1 had moved on to B02 before the writing failed. The
    // restore must be repeated under this name, because generation 1 is now another board.
    const std::string movedTo = (work / "FAREAS.B02").string();
    EXPECT_EQ(ReadAll(work / "FAREAS.BAK"), oldDat);
    EXPECT_EQ(ReadAll(movedTo), AreaBytes(b01));

    // A session here goes on from no work copy of this restore.
    const RunResult start = RunProgramWith(work, Typed({'x'}));
    EXPECT_EQ(start.exitCode, 202) << start.failure;
    EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), (std::vector<uint8_t>{'w', 'o', 'r', 'k'}));

    // The state after the one rotation. Finishing the restore must leave these files alone: a
    // second rotation would put the perhaps damaged FAREAS.DAT among the backups.
    const auto generations = Snapshot(work);
    // The same words now name a different backup, so this is refused. The message gives the full
    // command that finishes the restore, and the next call uses exactly that name.
    CliRun r = Run({"restore", "1"});
    EXPECT_EQ(r.code, kNothingRestored);
    EXPECT_NE(r.err.find("`daxor restore " + movedTo + "`"), std::string::npos) << r.err;
    r = Run({"restore", movedTo});
    fileFaults = FileFaults{};
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadAll(Dat(*this)), AreaBytes(b01));
    EXPECT_EQ(ReadAll(Idx(*this)), IndexBytes(b01));
    EXPECT_FALSE(fs::exists(work / "FAREAS.DAX.unfinished"));
    for (const char* name : {"FAREAS.BAK", "FAREAS.B01", "FAREAS.B02"})
        EXPECT_EQ(ReadAll(work / name), generations.at((work / name).string()).bytes) << name << " moved again";
    EXPECT_FALSE(fs::exists(work / "FAREAS.B03"));
}

// paths says where the generations go and how many are kept.
TEST_F(CliTest, PathsTellWhereTheBackupsGo) {
    WriteTheBoard();
    const std::string data = board.dataDir.string();
    // The value of DAXOR_BACKUPS, whether the data directory refuses new files, and the complete
    // backups line and standard error expected for them.
    struct Case {
        const char* backups;  // nullptr: not set
        bool noNewFile;
        std::string line, err;
    };
    // The number counts only the older ones: 2 means FAREAS.BAK with B01 and B02, three files, and
    // 0 still keeps FAREAS.BAK. A value that isn't a number from 0 to 50 is replaced by the
    // default of 9, with a word on standard error and in the line itself.
    const Case cases[] = {
        {nullptr, false, "backups: " + data + "/FAREAS.BAK and 9 older, FAREAS.B01 to FAREAS.B09 (the default; DAXOR_BACKUPS sets it)", ""},
        {"2", false, "backups: " + data + "/FAREAS.BAK and 2 older, FAREAS.B01 to FAREAS.B02 (DAXOR_BACKUPS=2)", ""},
        {"0", true,
         "backups: " + work.string() + "/FAREAS.BAK alone (DAXOR_BACKUPS=0), in the work directory: the data directory takes no new file",
         ""},
        {"ten", false, "backups: " + data + "/FAREAS.BAK and 9 older, FAREAS.B01 to FAREAS.B09 (DAXOR_BACKUPS=ten is refused: the default)",
         "daxor: DAXOR_BACKUPS=ten is not a number from 0 to 50: 9 older backups are kept\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EnvGuard restore("DAXOR_BACKUPS");
        if (c.backups) setenv("DAXOR_BACKUPS", c.backups, 1);
        if (c.noNewFile) fileFaults.noTempDir = data;
        const CliRun r = Run({"paths"});
        fileFaults = FileFaults{};
        EXPECT_EQ(LineOf(r.out, "backups: "), c.line);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
