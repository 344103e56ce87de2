// daxor apply, the real program on boards the tests write: a script's
// edit of what list wrote (JSON or TSV, from a file or standard input)
// becomes the board with every byte the edit did not touch kept, the old
// board the newest backup and the index written for the new order; the
// list as list wrote it writes nothing; a dry run tells each change field
// by field and writes nothing; and a list it cannot take, a board a
// session holds and arguments it does not know write nothing either.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "app/cli_write.h"
#include "data/area_record.h"
#include "platform/session_lock.h"
#include "support/board_test.h"
#include "support/cli_run.h"
#include "support/kill_harness.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The search path the tests were started with: the fixture empties PATH,
// and the pipeline of a script needs its tools.
const std::string kStartPath = std::getenv("PATH") ? std::getenv("PATH") : "";

void PutText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// Eight areas, each byte of each different from its neighbours' (the
// host's bytes and those behind each length byte), with what a round
// trip through list could lose: byte 0 in a text (listed as a space),
// code page 437's pictures, colour and host codes, host flag bits, a
// scan type without a name, a length byte beyond its field.
std::vector<AreaRecord> BoardAreas() {
    std::vector<AreaRecord> areas;
    for (int i = 0; i < 8; ++i) areas.push_back(MakeArea(i, "`0EArea " + std::to_string(i), "AREA" + std::to_string(i)));
    Assign(areas[0].listHeader, std::string("H\0D", 3));
    Assign(areas[2].cdLabel, "\x8E\x01\x7F\xFF");
    areas[4].areaFlags |= 64 | CdRom;
    areas[4].scanType = 7;
    Assign(areas[6].description, "`1FSix \x03" "5six");
    areas[7].fbPath.length = 200;
    return areas;
}

// The list as list lays it out: an object a line, so that object i is on
// line i + 2.
std::string AsListWritesIt(const Json& areas) {
    std::string text = "[";
    for (size_t i = 0; i < areas.size(); ++i) text += (i == 0 ? "\n" : ",\n") + areas[i].dump();
    return text + (areas.empty() ? "]\n" : "\n]\n");
}

// The scripted edit, and the board it is to make of BoardAreas(): area 5
// to the front with a new description (its colour-free one left as it
// was), area 1's files path, flags and CD label changed, area 3 removed,
// a new area in front of area 4.
const char* const kNewPath = "D:\\NEW\\P\xC3\x84TH\\";

std::vector<AreaRecord> EditedBoard(const std::vector<AreaRecord>& areas, const std::string& defaultAreaPath) {
    AreaRecord five = areas[5];
    Assign(five.description, "`0FMoved");
    AreaRecord one = areas[1];
    Assign(one.filesPath, "D:\\NEW\\P\x8ETH\\");
    one.areaFlags = Visible | CdRom;
    Assign(one.cdLabel, "DISC");
    AreaRecord added = areas[4];
    MakeNewArea(added, defaultAreaPath);
    Assign(added.fileName, "ADDED");
    Assign(added.filesPath, "C:\\ADDED\\");
    added.areaFlags = Visible;
    return {five, areas[0], one, areas[2], added, areas[4], areas[6], areas[7]};
}

Json EditedJson(Json areas) {
    areas[5]["rawDescription"] = "`0FMoved";
    areas[1]["filesPath"] = kNewPath;
    areas[1]["flags"] = {"Visible", "CdRom"};
    areas[1]["cdLabel"] = "DISC";
    const Json added = {{"fileName", "ADDED"}, {"filesPath", "C:\\ADDED\\"}, {"flags", {"Visible"}}};
    Json edited = Json::array({areas[5], areas[0], areas[1], areas[2], added, areas[4], areas[6], areas[7]});
    return edited;
}

// The same edit on list's TSV: the cells by the header's names.
std::string EditedTsv(const std::string& tsv) {
    std::vector<std::string> lines = TextLines(tsv);
    const std::vector<std::string> header = SplitAt(lines[0], '\t');
    const auto column = [&](const std::string& name) {
        return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i) rows.push_back(SplitAt(lines[i], '\t'));
    rows[5][column("raw_description")] = "`0FMoved";
    rows[1][column("files_path")] = kNewPath;
    rows[1][column("flags")] = "Visible,CdRom";
    rows[1][column("cd_rom")] = "yes";
    rows[1][column("cd_label")] = "DISC";
    std::vector<std::string> added(header.size());
    added[column("file_name")] = "ADDED";
    added[column("files_path")] = "C:\\ADDED\\";
    added[column("flags")] = "Visible";
    // Left out, a cell says nothing: these say what a new area holds.
    added[column("cd_rom")] = "no";
    added[column("scan_type")] = "Default ON";
    added[column("raw_description")] = Utf8(kNewAreaDescription);
    added[column("description")] = "<< New added area >>";
    added[column("sysop_acs")] = "s255xL";
    for (const char* acs : {"list_acs", "names_acs", "upload_acs", "download_acs"}) added[column(acs)] = "^";
    added[column("files_path")] = "C:\\ADDED\\";
    added[column("file_list_path")] = "C:\\BBS\\FILES\\NEW\\";
    const std::vector<std::vector<std::string>> edited = {rows[5], rows[0], rows[1], rows[2], added, rows[4], rows[6], rows[7]};
    std::string text = lines[0] + "\n";
    for (const auto& row : edited) {
        for (size_t c = 0; c < row.size(); ++c) text += (c == 0 ? "" : "\t") + row[c];
        text += "\n";
    }
    return text;
}

// What the edit prints: one line an area, the count last.
std::vector<std::string> EditLines(const std::string& summaryEnd = "") {
    const std::string path = "C:\\BBS\\FILES\\AREA";
    return {"changed\t0\tAREA5\t" + path + "5\\\tdescription\t(was 5)",
            "changed\t2\tAREA1\tD:\\NEW\\P\xC3\x84TH\\\tfilesPath,flags,cdLabel",
            "added\t4\tADDED\tC:\\ADDED\\",
            "removed\t3\tAREA3\t" + path + "3\\",
            "8 areas (8 before): 1 added, 1 removed, 1 moved, 2 changed (4 fields)" + summaryEnd};
}

class ApplyTest : public WritingCommandTest {
protected:
    ScratchDir outputs;  // the commands' output and the lists, outside the board's tree
    const std::vector<uint8_t> workCopy = {'w', 'o', 'r', 'k'};  // an earlier session's
    const std::vector<uint8_t> tail = {0xDE, 0xAD, 0xBE};        // after the last whole record

    void SetUp() override {
        WritingCommandTest::SetUp();
        board.areas = BoardAreas();
        Afresh();
    }

    // The board as written, with the bytes after its last record, no
    // backup, and the work copy of an earlier session.
    void Afresh() {
        WriteTheBoardAfresh();
        PutBytes(Dat(), Joined(BytesOf(board.areas), tail));
        PutBytes(work / "FAREAS.DAX", workCopy);
    }

    CliRun Run(const std::vector<std::string>& args, const fs::path& input = "/dev/null") {
        return RunBinaryIn(work, outputs.path, args, input);
    }

    std::string Listed(const std::string& format) {
        const CliRun r = Run({"list", "--format=" + format});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }

    // The scripted edit of what list writes in format.
    std::string EditedList(const std::string& format) {
        const std::string listed = Listed(format);
        return format == "json" ? AsListWritesIt(EditedJson(Json::parse(listed))) : EditedTsv(listed);
    }

    fs::path ListFile(const std::string& name, const std::string& text) {
        const fs::path p = outputs.path / name;
        PutText(p, text);
        return p;
    }

    // The board the edit makes, the old one kept, the index of the new
    // order, and the work copy as it was.
    void ExpectEdited() {
        const std::vector<AreaRecord> edited = EditedBoard(board.areas, board.defaultAreaPath);
        EXPECT_TRUE(ReadAll(Dat()) == Joined(BytesOf(edited), tail)) << "FAREAS.DAT is not the edited board, byte for byte";
        EXPECT_EQ(ReadAll(Idx()), IndexBytes(edited));
        EXPECT_TRUE(ReadAll(Bak()) == Joined(BytesOf(board.areas), tail));
        EXPECT_EQ(ReadAll(work / "FAREAS.DAX"), workCopy);
    }

    void ExpectNothingWritten(const SeenTree& before) {
        EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
        EXPECT_FALSE(fs::exists(Bak()));
    }
};

// The edit of list's JSON, and the same edit of its TSV, each from a file
// and from standard input: the edited board, every byte the edit did not
// touch as it was (kept records whole, the new area over the bytes of
// the one after it, the bytes after the last record), and a line an area.
TEST_F(ApplyTest, AScriptsEditOfTheListBecomesTheBoard) {
    struct Case {
        const char* format;
        bool piped;
    };
    const Case cases[] = {{"json", false}, {"tsv", false}, {"json", true}, {"tsv", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.piped ? " on standard input" : " from a file"));
        Afresh();
        const fs::path list = ListFile("edited", EditedList(c.format));
        const CliRun r = c.piped ? Run({"apply", "-"}, list) : Run({"apply", list.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(TextLines(r.out), EditLines());
        ExpectEdited();
    }
}

// What list wrote, applied as it is, writes nothing: not a file of the
// board's tree is touched, and it says so.
TEST_F(ApplyTest, TheListAsListWroteItWritesNothing) {
    for (const char* format : {"json", "tsv"}) {
        SCOPED_TRACE(format);
        const fs::path list = ListFile(format, Listed(format));
        const SeenTree before = SnapshotOf(scratch.path);
        const CliRun r = Run({"apply", list.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "8 areas, as the list has them already: nothing to change, nothing written\n");
        ExpectNothingWritten(before);
    }
}

// A dry run tells each change, a changed area field by field with its
// value before and after, and writes nothing; --quiet tells nothing and
// writes, --quiet with --dry-run does neither.
TEST_F(ApplyTest, DryRunTellsEachFieldAndQuietNothing) {
    const fs::path list = ListFile("edited.json", EditedList("json"));
    const std::string path = "C:\\BBS\\FILES\\AREA";
    const std::vector<std::string> dryRun = {
        "moved\t0\tAREA5\t" + path + "5\\\t(was 5)",
        "changed\t0\tAREA5\t" + path + "5\\\tdescription\t`0EArea 5\t`0FMoved",
        "changed\t2\tAREA1\tD:\\NEW\\P\xC3\x84TH\\\tfilesPath\t" + path + "1\\\tD:\\NEW\\P\xC3\x84TH\\",
        "changed\t2\tAREA1\tD:\\NEW\\P\xC3\x84TH\\\tflags\tNoRatio,Visible\tVisible,CdRom",
        "changed\t2\tAREA1\tD:\\NEW\\P\xC3\x84TH\\\tcdLabel\t\tDISC",
        "added\t4\tADDED\tC:\\ADDED\\",
        "removed\t3\tAREA3\t" + path + "3\\",
        "8 areas (8 before): 1 added, 1 removed, 1 moved, 2 changed (4 fields); nothing written (--dry-run)",
    };
    struct Case {
        std::vector<std::string> args;
        bool writes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"apply", "--dry-run", list.string()}, false, dryRun},
        {{"apply", "--quiet", "--dry-run", list.string()}, false, {}},
        {{"apply", list.string(), "--quiet"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Afresh();
        const SeenTree before = SnapshotOf(scratch.path);
        const CliRun r = Run(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(TextLines(r.out), c.lines);
        if (c.writes) {
            ExpectEdited();
        } else {
            ExpectNothingWritten(before);
        }
    }
}

// Values a board cannot store, records it has not or that are named
// twice, and JSON that is no JSON: FILE:LINE: the object, why; exit 1,
// nothing written, no FAREAS.BAK made.
TEST_F(ApplyTest, AListItCannotTakeWritesNothing) {
    const Json listed = Json::parse(Listed("json"));
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        std::string line;  // after "FILE:"
    };
    const Case cases[] = {
        {"a name too long", [](Json& a) { a[2]["fileName"] = "AREA2345X"; }, "4: object 2: fileName: 9 characters, more than the 8 it holds"},
        {"a character not in code page 437", [](Json& a) { a[6]["description"] = "Six \xE2\x82\xAC"; },
         "8: object 6: description: U+20AC is no character of code page 437"},
        {"an unknown flag", [](Json& a) { a[1]["flags"] = {"Visible", "Hidden"}; }, "3: object 1: flags: unknown flag 'Hidden'"},
        {"a record not on the board", [](Json& a) { a[4]["record"] = 8; },
         "6: object 4: record 8 is not on the board, which holds 8 areas (0 to 7)"},
        {"a record named twice", [](Json& a) { a[5]["record"] = 0; }, "7: object 5: record 0 is named twice: by object 0 (line 2) too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json edited = listed;
        c.edit(edited);
        // Each behind an edit that alone would be taken.
        edited[0]["filesPath"] = "C:\\ELSEWHERE\\";
        const fs::path list = ListFile("refused.json", AsListWritesIt(edited));
        const SeenTree before = SnapshotOf(scratch.path);
        const CliRun r = Run({"apply", list.string()});
        EXPECT_EQ(r.code, kInputRefused);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "daxor: " + list.string() + ":" + c.line + "; nothing written\n");
        ExpectNothingWritten(before);
    }
}

// JSON broken on one line is refused with that line, the object and the
// column; a file that cannot be read, or that goes on without end, with
// why.
TEST_F(ApplyTest, MalformedJsonAndUnreadableFilesAreTold) {
    std::vector<std::string> lines = TextLines(Listed("json"));
    const std::string key = "\"fileName\":";
    const size_t at = lines[4].find(key);
    ASSERT_NE(at, std::string::npos);
    lines[4].erase(at + key.size() - 1, 1);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const fs::path list = ListFile("broken.json", text);
    const SeenTree before = SnapshotOf(scratch.path);
    const CliRun r = Run({"apply", list.string()});
    EXPECT_EQ(r.code, kInputRefused);
    EXPECT_EQ(r.err, "daxor: " + list.string() + ":5: object 3: not JSON as list writes it (column " + std::to_string(at + key.size()) +
                         "): ':' expected; nothing written\n");
    const fs::path missing = outputs.path / "missing.json";
    const std::vector<std::pair<std::string, std::string>> unread = {
        {missing.string(), "No such file or directory"},
        {outputs.path.string(), "Is a directory"},
        {"/dev/zero", "more than 256 MB, longer than any list of a board's areas"},
    };
    for (const auto& [file, why] : unread) {
        const CliRun r = Run({"apply", file});
        EXPECT_EQ(r.code, kInputRefused);
        EXPECT_EQ(r.err, "daxor: " + file + ": " + why + "; nothing written\n");
    }
    ExpectNothingWritten(before);
}

// A session holding the board: 206 with the session's line, for a dry run
// too, and nothing written.
TEST_F(ApplyTest, ASessionHoldingTheBoardStopsIt) {
    const fs::path list = ListFile("edited.json", EditedList("json"));
    ASSERT_EQ(LockBoard(Dat().string()), LockOutcome::Taken);
    const SeenTree before = SnapshotOf(scratch.path);
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "apply");
        const CliRun r = Run(dryRun ? std::vector<std::string>{"apply", "--dry-run", list.string()}
                                    : std::vector<std::string>{"apply", list.string()});
        EXPECT_EQ(r.code, 206);
        EXPECT_EQ(r.err, "daxor: " + Dat().string() + ": in use by another DAXOR session, which holds a lock on it until it ends\n");
        EXPECT_EQ(r.out, "");
        ExpectNothingWritten(before);
    }
    ReleaseSessionLocks();
}

// Arguments apply cannot take end it with 2 and the usage, nothing read.
TEST_F(ApplyTest, ArgumentsItCannotTake) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::string needsFile = "daxor: apply needs the list to read: a file, or - for standard input";
    const Case cases[] = {
        {{"apply"}, needsFile},
        {{"apply", "--dry-run", "--quiet"}, needsFile},
        {{"apply", "a.json", "b.json"}, "daxor: unknown argument 'b.json'"},
        {{"apply", "-", "-"}, "daxor: unknown argument '-'"},
        {{"apply", "--force", "a.json"}, "daxor: unknown argument '--force'"},
    };
    const SeenTree before = SnapshotOf(scratch.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CliRun r = Run(c.args);
        EXPECT_EQ(r.code, kBadArguments);
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> lines = TextLines(r.err);
        ASSERT_GT(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(lines[1].rfind("Usage: daxor", 0), 0u) << lines[1];
    }
    ExpectNothingWritten(before);
}

// A script's pipeline as its author would write it: list, jq, apply.
TEST_F(ApplyTest, AJqPipelineEditsTheBoard) {
    const std::string findJq = "PATH='" + kStartPath + "' command -v jq >/dev/null 2>&1";
    if (std::system(findJq.c_str()) != 0) GTEST_SKIP() << "jq is not installed";
    const std::string script = "cd '" + work.string() + "' && PATH='" + kStartPath + "' && export PATH && '" + DaxorBinary() +
                               "' list --format=json 2>'" + (outputs.path / "list-err").string() + "' | jq 'map(select(.fileName != \"AREA6\") | if .fileName == \"AREA2\" then "
                               ".filesPath = \"C:\\\\JQ\\\\\" else . end)' | '" + DaxorBinary() + "' apply --quiet - >'" +
                               (outputs.path / "out").string() + "' 2>&1";
    const auto said = [&] {
        const std::vector<uint8_t> bytes = ReadAll(outputs.path / "out");
        return std::string(bytes.begin(), bytes.end());
    };
    ASSERT_EQ(std::system(script.c_str()), 0) << said();
    std::vector<AreaRecord> edited = board.areas;
    Assign(edited[2].filesPath, "C:\\JQ\\");
    edited.erase(edited.begin() + 6);
    EXPECT_TRUE(ReadAll(Dat()) == Joined(BytesOf(edited), tail));
    EXPECT_EQ(ReadAll(Idx()), IndexBytes(edited));
    EXPECT_EQ(said(), "");
}

}  // namespace
