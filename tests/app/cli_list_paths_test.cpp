// daxor list gives where each area's two paths land on this machine, as
// the area editor finds them (each name in any case), after every field it
// gave before; import and apply take lists with those fields and lists
// without.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "data/area_field_names.h"
#include "data/area_record.h"
#include "support/board_test.h"
#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

class ListPathsTest : public BoardTest {
protected:
    ScopedEnv drives{"DAXOR_DRIVES", ""};
    ScratchDir lists;
    fs::path bbs;

    // The board's directories on disk in lower case, as copied from DOS.
    void SetUp() override {
        BoardTest::SetUp();
        setenv("DAXOR_DRIVES", ("C=" + scratch.path.string()).c_str(), 1);
        bbs = scratch.path / "bbs";
        fs::create_directories(bbs / "files" / "area0");
        fs::create_directories(bbs / "fb");
        fs::create_directories(bbs / "files" / "a\tb");
        SetPaths(0, "C:\\BBS\\FILES\\AREA0\\", "C:\\BBS\\FB\\");
        SetPaths(1, "C:\\BBS\\FILES\\NEW\\", "D:\\CD\\");
        SetPaths(2, "", "/srv/x/");
        SetPaths(3, "C:\\BBS\\FILES\\A\tB\\", "c:/bbs/fb");
        board.areas.resize(4);
        WriteTheBoard();
    }

    void SetPaths(size_t area, const std::string& files, const std::string& fb) {
        Assign(board.areas[area].filesPath, files);
        Assign(board.areas[area].fbPath, fb);
    }

    CliRun Run(const std::vector<std::string>& args) { return RunCommandIn(work, args); }

    fs::path ListFile(const std::string& name, const std::string& text) {
        const fs::path p = lists.path / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

// The Linux path of each (names found in their case on disk, the missing
// ones as written), null or an empty column where no drive maps it, empty
// for an empty path; a name on disk shown as every line shows it.
TEST_F(ListPathsTest, EachPathAsItLandsOrNullWhereNoDriveMapsIt) {
    const std::string b = bbs.string();
    const std::vector<std::pair<nlohmann::json, nlohmann::json>> want = {
        {b + "/files/area0", b + "/fb"},
        {b + "/files/NEW", nullptr},
        {"", "/srv/x"},
        {b + "/files/a\u25CBb", b + "/fb"},  // the tab as code page 437 draws it
    };
    const CliRun tsv = Run({"list"});
    ASSERT_EQ(tsv.code, 0) << tsv.err;
    const std::vector<std::string> lines = TextLines(tsv.out);
    ASSERT_EQ(lines.size(), want.size() + 1);
    EXPECT_EQ(lines[0], std::string(kListTsvHeaderWithoutLinuxPaths) + "\tlinux_files_path\tlinux_file_list_path");
    const size_t columns = SplitAt(lines[0], '\t').size();
    for (size_t i = 0; i < want.size(); ++i) {
        const std::vector<std::string> cells = SplitAt(lines[i + 1], '\t');
        ASSERT_EQ(cells.size(), columns) << lines[i + 1];
        EXPECT_EQ(cells[columns - 2], want[i].first.get<std::string>()) << i;
        EXPECT_EQ(cells[columns - 1], want[i].second.is_null() ? "" : want[i].second.get<std::string>()) << i;
    }

    const CliRun json = Run({"list", "--format=json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json.out);
    ASSERT_EQ(parsed.size(), want.size());
    const std::vector<std::string> keys = {"record", "description", "rawDescription", "fileName", "listHeader",
                                           "filesPath", "fileListPath", "archiveType", "flags", "flagByte",
                                           "scanType", "scanTypeName", "cdRom", "cdLabel", "access",
                                           "linuxFilesPath", "linuxFileListPath"};
    for (size_t i = 0; i < want.size(); ++i) {
        std::vector<std::string> seen;
        for (const auto& item : parsed[i].items()) seen.push_back(item.key());
        EXPECT_EQ(seen, keys) << "every key of before, in its place, and the two after them";
        EXPECT_EQ(parsed[i]["linuxFilesPath"], want[i].first) << i;
        EXPECT_EQ(parsed[i]["linuxFileListPath"], want[i].second) << i;
    }
    // Only looked up: nothing is made for the path that is missing.
    EXPECT_FALSE(fs::exists(bbs / "files" / "NEW"));
}

// What list writes now and what it wrote before read back alike; a value
// of another type than list gives is refused with its key.
TEST_F(ListPathsTest, ImportTakesListsWithTheLinuxPathsAndWithout) {
    const std::string tsv = Run({"list"}).out;
    std::string oldTsv;
    for (const std::string& line : TextLines(tsv)) {
        std::vector<std::string> cells = SplitAt(line, '\t');
        cells.resize(cells.size() - 2);
        std::string joined;
        for (const std::string& c : cells) joined += (joined.empty() ? "" : "\t") + c;
        oldTsv += joined + "\n";
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(Run({"list", "--format=json"}).out);
    nlohmann::ordered_json oldJson = json;
    for (auto& area : oldJson) {
        area.erase("linuxFilesPath");
        area.erase("linuxFileListPath");
    }
    // Under one name, so that the lines name the same place.
    const auto imported = [&](const std::string& text) {
        const CliRun r = Run({"import", "--dry-run", ListFile("list", text).string()});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    };
    const std::string fromTsv = imported(tsv);
    EXPECT_NE(fromTsv.find("skipped\t3\tAREA3\t"), std::string::npos) << fromTsv;
    EXPECT_EQ(imported(oldTsv), fromTsv);
    const std::string fromJson = imported(json.dump());
    EXPECT_NE(fromJson.find("skipped\t3\tAREA3\t"), std::string::npos) << fromJson;
    EXPECT_EQ(imported(oldJson.dump()), fromJson);

    // apply takes list's output back as the board, which it is already:
    // with the Linux paths or without, nothing to write.
    for (const std::string& text : {tsv, oldTsv, json.dump(), oldJson.dump()}) {
        const CliRun r = Run({"apply", "--dry-run", ListFile("list", text).string()});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("as the list has them already: nothing to change, nothing written"), std::string::npos) << r.out;
    }

    json[1]["linuxFilesPath"] = 7;
    const CliRun wrong = Run({"import", "--dry-run", ListFile("wrong.json", json.dump(1)).string()});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("linuxFilesPath: not of the type daxor list gives it"), std::string::npos) << wrong.err;
    const CliRun wrongApply = Run({"apply", "--dry-run", ListFile("wrong.json", json.dump(1)).string()});
    EXPECT_EQ(wrongApply.code, 1);
    EXPECT_NE(wrongApply.err.find("linuxFilesPath"), std::string::npos) << wrongApply.err;
}

}  // namespace
