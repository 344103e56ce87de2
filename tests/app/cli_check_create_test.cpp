// daxor check --create-missing [--dry-run] on a board copied in lower case:
// each missing directory made once, through the drive map and inside the
// lower-case directories that are there, in their case (never a second one
// in another case), the ones that cannot be made named with the reason, the board's
// files untouched; a dry run says the same and makes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "data/area_record.h"
#include "support/board_test.h"
#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The names in dir that are name in some case.
std::vector<std::string> NamesLike(const fs::path& dir, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (Lower(e.path().filename().string()) == Lower(name)) found.push_back(e.path().filename().string());
    }
    return found;
}

// Eight areas on drive C, whose directories are on disk in lower case
// (bbs/files/area0, bbs/fb) as a board copied from DOS arrives; the stored
// paths are in capitals.
class CreateMissingTest : public BoardTest {
protected:
    fs::path files;
    ScopedEnv drives{"DAXOR_DRIVES", ""};

    void SetUp() override {
        BoardTest::SetUp();
        setenv("DAXOR_DRIVES", ("C=" + scratch.path.string() + ";E=" + (scratch.path / "gone").string()).c_str(), 1);
        files = scratch.path / "bbs" / "files";
        for (int n = 0; n < 8; ++n) fs::create_directories(files / ("area" + std::to_string(n)));
        fs::create_directories(scratch.path / "bbs" / "fb");
    }

    void Paths(int area, const std::string& filesPath, const std::string& fbPath = "C:\\BBS\\FB\\") {
        Assign(board.areas[static_cast<size_t>(area)].filesPath, filesPath);
        Assign(board.areas[static_cast<size_t>(area)].fbPath, fbPath);
    }

    CliRun Run(const std::vector<std::string>& args) { return RunCommandIn(work, args); }
};

// What cannot be made and what can, both ways: the same areas named, the
// same code, nothing made by the dry run, and each directory made once.
TEST_F(CreateMissingTest, MakesWhatItCanAndNamesWhatItCannot) {
    Paths(3, "C:\\BBS\\FILES\\NEW\\", "C:\\BBS\\FILES\\NEW\\FB\\");
    Paths(4, "c:\\bbs\\files\\new\\");  // the same directory, written in another case
    Paths(5, "D:\\X\\");
    std::ofstream(files / "area6.txt") << "a file";
    Paths(6, "C:\\BBS\\FILES\\AREA6.TXT\\SUB\\");
    Paths(7, "E:\\X\\");
    WriteTheBoard();
    const std::string f = files.string();
    const std::vector<std::string> cannot = {
        "area 5: files path D:\\X\\ %: drive D is not mapped",
        "area 6: files path C:\\BBS\\FILES\\AREA6.TXT\\SUB\\ %: a file is in the way",
        "area 7: files path E:\\X\\ %: drive E is not ready",
    };
    const auto filled = [](std::string line, const std::string& verb) { return line.replace(line.find('%'), 1, verb); };

    const SeenTree before = SnapshotOf(scratch.path);
    const CliRun dry = Run({"check", "--create-missing", "--dry-run"});
    EXPECT_TRUE(SnapshotOf(scratch.path) == before) << ChangedNames(before, SnapshotOf(scratch.path));
    EXPECT_EQ(dry.code, kCheckFoundProblems);
    EXPECT_EQ(dry.err, "");
    // New levels in the case of the directory they go into, as the area
    // editor makes them: files/ holds lower case only.
    std::vector<std::string> want = {
        "area 3: files path C:\\BBS\\FILES\\NEW\\ would be created: " + f + "/new",
        "area 3: file-list path C:\\BBS\\FILES\\NEW\\FB\\ would be created: " + f + "/new/fb",
    };
    for (const std::string& line : cannot) want.push_back(filled(line, "cannot be created"));
    EXPECT_EQ(TextLines(dry.out), want) << dry.out;

    const SeenTree boardBefore = RegularFilesOf(scratch.path);
    const CliRun made = Run({"check", "--create-missing"});
    EXPECT_EQ(made.code, kCheckFoundProblems);
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(NamesLike(files, "new"), std::vector<std::string>{"new"}) << "one directory for both spellings";
    // The file-list path is made after the files path, inside the new
    // directory while it is still empty: with no entry to follow, its level
    // is named as typed, as the area editor names it. The dry run, which
    // makes nothing, names each path's levels as made in one go.
    EXPECT_EQ(NamesLike(files / "new", "fb"), std::vector<std::string>{"FB"});
    want = {
        "area 3: files path C:\\BBS\\FILES\\NEW\\ created: " + f + "/new",
        "area 3: file-list path C:\\BBS\\FILES\\NEW\\FB\\ created: " + f + "/new/FB",
    };
    for (const std::string& line : cannot) want.push_back(filled(line, "not created"));
    EXPECT_EQ(TextLines(made.out), want) << made.out;
    // Directories only: every file is as it was, and no level of a path
    // that failed was made.
    EXPECT_TRUE(RegularFilesOf(scratch.path) == boardBefore);
    EXPECT_FALSE(fs::exists(scratch.path / "gone"));

    // What is left is what could not be made, as check tells it.
    const CliRun after = Run({"check"});
    EXPECT_EQ(after.code, kCheckFoundProblems);
    EXPECT_EQ(TextLines(after.out).size(), 3u) << after.out;
    EXPECT_EQ(after.out.find("area 3"), std::string::npos) << after.out;
}

// 0 once nothing is left: every missing directory made and no problem of
// another kind; a problem of another kind is still told and counted.
TEST_F(CreateMissingTest, ExitsZeroWhenNothingIsLeft) {
    Paths(2, "C:\\BBS\\FILES\\NEW\\ONE\\", "C:\\BBS\\FILES\\NEW\\ONE\\");
    WriteTheBoard();
    EXPECT_EQ(Run({"check", "--create-missing", "--dry-run"}).code, 0);
    const CliRun made = Run({"check", "--create-missing"});
    EXPECT_EQ(made.code, 0) << made.out;
    EXPECT_EQ(TextLines(made.out).size(), 1u) << made.out;  // the file-list path is the same directory
    const CliRun again = Run({"check", "--create-missing"});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(Run({"check"}).code, 0);

    Assign(board.areas[1].archiveType, "RAR");
    Paths(1, "C:\\BBS\\FILES\\TWO\\");
    WriteTheBoard();
    const CliRun other = Run({"check", "--create-missing"});
    EXPECT_EQ(other.code, kCheckFoundProblems);
    EXPECT_EQ(TextLines(other.out),
              (std::vector<std::string>{"area 1: files path C:\\BBS\\FILES\\TWO\\ created: " + (files / "two").string(),
                                        "area 1: archive type RAR is not in ARCHIVE.DAT"}))
        << other.out;
}

}  // namespace
