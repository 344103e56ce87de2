#include "platform/new_directories.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/guards.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A board whose drive C is root/c, its names in lower case on disk as when
// copied from DOS disks; a drive D holding a work directory; a drive E of
// directories each holding the names of one kind of board; root/outside,
// empty, on no drive. root itself holds c, d, e and outside.
class NewDirectories : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path root = fs::canonical(scratch.path);  // as the cwd is reported
    fs::path c = root / "c";
    fs::path e = root / "e";
    CwdGuard cwd;
    EnvGuard drives{"DAXOR_DRIVES"};

    void SetUp() override {
        fs::create_directories(c / "bbs" / "files");
        std::ofstream(c / "bbs" / "readme") << "x";
        fs::create_directories(root / "d" / "work");
        fs::create_directories(root / "d" / "x");
        fs::create_directories(root / "outside");
        Holding("lower", {"files/", "fareas.dat"});
        Holding("oneupper", {"files/", "README"});
        Holding("mixedname", {"Files/"});
        Holding("empty", {});
        Holding("digits", {"123/", "0001"});
        Holding("digitsandlower", {"123/", "new-1/", "a_b.c"});
        Holding("accentonly", {"\xc3\xa9t\xc3\xa9/"});  // été: its letters are not ASCII but the t
        Holding("accentupper", {"\xc3\x89T\xc3\x89/"});
        Holding("accentnoascii", {"\xc3\xa9/"});
        setenv("DAXOR_DRIVES",
               ("C=" + c.string() + ";D=" + (root / "d").string() + ";E=" + e.string() +
                ";F=" + (root / "unmounted").string())
                   .c_str(),
               1);
        fs::current_path(c / "bbs");
    }

    // e/dir holding the names (a directory where the name ends in "/").
    void Holding(const std::string& dir, const std::vector<std::string>& names) {
        fs::create_directories(e / dir);
        for (const std::string& name : names) {
            if (name.back() == '/') fs::create_directories(e / dir / name.substr(0, name.size() - 1));
            else std::ofstream(e / dir / name) << "x";
        }
    }

    std::set<std::string> Directories() const { return DirectoriesBelow(root); }
};

// Letters alone count, ASCII letters alone; at least one entry must hold
// one, or nothing says the board is in lower case.
TEST_F(NewDirectories, ADirectoryIsLowerCaseWhenEveryEntryWithALetterIs) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"lower", true},
        {"oneupper", false},
        {"mixedname", false},
        {"empty", false},
        {"digits", false},
        {"digitsandlower", true},
        {"accentonly", true},
        {"accentupper", false},
        {"accentnoascii", false},
        {"missing", false},
    };
    for (const auto& [dir, lower] : cases) EXPECT_EQ(NewLevelsInLowerCase((e / dir).string()), lower) << dir;
    EXPECT_TRUE(NewLevelsInLowerCase(""));  // the current directory, c/bbs

    if (geteuid() != 0) {  // root reads any directory
        fs::permissions(e / "lower", fs::perms::none);
        EXPECT_FALSE(NewLevelsInLowerCase((e / "lower").string()));
        fs::permissions(e / "lower", fs::perms::owner_all);
    }
}

// Each path, the directories it makes, and the Linux path announced for it
// beforehand: the new levels take the case of the existing directory they
// go into, the levels below the first the same; existing names are found
// whatever their case. Each made path is then found by IsExistingDirectory.
TEST_F(NewDirectories, MakesTheMissingLevelsInTheCaseOfTheirParentAndSaysWhereFirst) {
    struct Case {
        fs::path cwd;
        std::string path;
        std::vector<std::string> created;
        std::string linux;  // relative to root
    };
    const std::vector<Case> cases = {
        {root / "d" / "work", "C:\\BBS\\NEW\\AREA\\", {"c/bbs/new", "c/bbs/new/area"}, "c/bbs/new/area"},
        {c / "bbs", "NEW\\AREA\\", {"c/bbs/new", "c/bbs/new/area"}, "c/bbs/new/area"},
        {c / "bbs", "NEW/AREA", {"c/bbs/new", "c/bbs/new/area"}, "c/bbs/new/area"},
        // A leading backslash starts at the root of the cwd's drive.
        {c / "bbs", "\\NEW\\", {"c/new"}, "c/new"},
        {c / "bbs" / "files", "\\FILES\\NEW2\\", {"c/files", "c/files/new2"}, "c/files/new2"},
        // files is empty: nothing to follow, so as typed.
        {c / "bbs" / "files", "\\BBS\\FILES\\NEW2", {"c/bbs/files/NEW2"}, "c/bbs/files/NEW2"},
        {root / "d" / "work", "\\NEW\\", {"d/new"}, "d/new"},
        {c, "NEW\\", {"c/new"}, "c/new"},
        {root / "outside", "NEW\\AREA", {"outside/NEW", "outside/NEW/AREA"}, "outside/NEW/AREA"},
        {root / "d" / "work", "C:\\NEW\\DEEP\\ER\\", {"c/new", "c/new/deep", "c/new/deep/er"}, "c/new/deep/er"},
        // "D:NAME" starts at D's root (the cwd is not on D), "C:NAME" at the cwd.
        {c / "bbs", "D:NEW", {"d/new"}, "d/new"},
        {c / "bbs", "C:BBS\\", {"c/bbs/bbs"}, "c/bbs/bbs"},
        {c / "bbs", "E:\\LOWER\\NEW\\AREA", {"e/lower/new", "e/lower/new/area"}, "e/lower/new/area"},
        {c / "bbs", "e:\\lower\\New", {"e/lower/new"}, "e/lower/new"},
        {c / "bbs", "E:\\ONEUPPER\\NEW\\AREA", {"e/oneupper/NEW", "e/oneupper/NEW/AREA"}, "e/oneupper/NEW/AREA"},
        {c / "bbs", "E:\\EMPTY\\New\\", {"e/empty/New"}, "e/empty/New"},
        {c / "bbs", "E:\\DIGITS\\NEW\\", {"e/digits/NEW"}, "e/digits/NEW"},
        {c / "bbs", "E:\\DIGITSANDLOWER\\NEW\\", {"e/digitsandlower/new"}, "e/digitsandlower/new"},
        // The cp437 "é" becomes its UTF-8; only the ASCII letters fold.
        {c / "bbs", "E:\\LOWER\\\x82T\x82\\", {"e/lower/\xc3\xa9t\xc3\xa9"}, "e/lower/\xc3\xa9t\xc3\xa9"},
        // Nothing to make.
        {c / "bbs", "C:\\", {}, "c"},
        {c / "bbs", "C:", {}, "c/bbs"},
        {c / "bbs", "D:X", {}, "d/x"},
        {c / "bbs", "C:\\BBS\\FILES\\", {}, "c/bbs/files"},
        {c / "bbs", "C:\\BBS\\FILES\\\\", {}, "c/bbs/files"},
    };
    for (const Case& k : cases) {
        fs::current_path(k.cwd);
        std::set<std::string> expected = Directories();
        expected.insert(k.created.begin(), k.created.end());
        std::string reason;
        EXPECT_EQ(NewDirectoryLinuxPath(k.path, reason), (root / k.linux).string()) << k.path << " in " << k.cwd;
        EXPECT_TRUE(MakeBoardDirectories(k.path, reason)) << k.path << ": " << reason;
        EXPECT_EQ(Directories(), expected) << k.path << " in " << k.cwd;
        EXPECT_TRUE(IsExistingDirectory(k.path.empty() ? "." : k.path + "\\.")) << k.path;
        EXPECT_EQ(fs::current_path(), k.cwd) << k.path;
        for (const std::string& dir : k.created) fs::remove_all(root / dir);
    }
}

// A level that cannot be made is reported, not fatal: nothing is made, the
// working directory stays, and the reason is one the sysop can act on. An
// unmapped drive is known before anything is tried, so no place is
// announced for it; an unready one still has its place.
TEST_F(NewDirectories, SaysWhyALevelCannotBeMade) {
    struct Case {
        std::string path;
        std::string why;
        bool announced;
    };
    const std::vector<Case> cases = {
        {"Q:\\NEW\\AREA\\", "drive Q is not mapped", false},
        {"q:x", "drive Q is not mapped", false},
        {"F:\\NEW\\", "drive F is not ready", true},
        {"C:\\BBS\\README\\", "a file is in the way", true},
        {"C:\\BBS\\README\\AREA\\", "a file is in the way", true},
        {"README\\AREA\\", "a file is in the way", true},
    };
    const std::set<std::string> before = Directories();
    for (const Case& k : cases) {
        std::string reason;
        EXPECT_EQ(NewDirectoryLinuxPath(k.path, reason).has_value(), k.announced) << k.path;
        if (!k.announced) {
            EXPECT_EQ(reason, k.why) << k.path;
        }
        reason.clear();
        EXPECT_FALSE(MakeBoardDirectories(k.path, reason)) << k.path;
        EXPECT_EQ(reason, k.why) << k.path;
        EXPECT_EQ(Directories(), before) << k.path;
        EXPECT_EQ(fs::current_path(), c / "bbs") << k.path;
    }
    std::string reason;
    EXPECT_EQ(NewDirectoryLinuxPath("F:\\NEW\\", reason), (root / "unmounted" / "NEW").string());
}

// A working directory the board cannot name (here one with a backslash in
// its name) still takes relative paths, inside it, where the lookups look.
TEST_F(NewDirectories, UnderAnUnnamableCwdTheyAreMadeThere) {
    const fs::path odd = root / "outside" / "back\\slash";
    fs::create_directories(odd);
    fs::current_path(odd);
    std::string reason;
    EXPECT_FALSE(IsExistingDirectory("NEW\\."));
    EXPECT_EQ(NewDirectoryLinuxPath("NEW\\", reason), (odd / "NEW").string());
    EXPECT_TRUE(MakeBoardDirectories("NEW\\", reason)) << reason;
    EXPECT_TRUE(fs::is_directory(odd / "NEW"));
    EXPECT_TRUE(IsExistingDirectory("NEW\\."));
}

}  // namespace
