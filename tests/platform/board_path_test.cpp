#include "platform/board_path.h"

#include <gtest/gtest.h>

#include "support/guards.h"
#include "support/scratch_dir.h"
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A board copied from DOS disks: drive C is the tree, with its names in
// lower case on disk; drive D is a directory inside C (nested drives).
// "outside" is a directory on no drive.
class BoardPath : public testing::Test {
protected:
    void SetUp() override {
        tree = treeDir.path.string();
        outside = outsideDir.path.string();
        fs::create_directories(tree + "/bbs/data");
        std::ofstream(tree + "/bbs/data/files.bbs") << "x";
        std::ofstream(tree + "/bbs/data/AREA.DAT") << "x";
        fs::create_directories(tree + "/bbs/Dup");
        fs::create_directories(tree + "/bbs/DUP");
        fs::create_directories(tree + "/caf\xC3\xA9");  // "café" as Linux names it
        setenv("DAXOR_DRIVES", ("C=" + tree + ";d=" + tree + "/bbs/").c_str(), 1);
    }
    // "{T}" stands for the tree, "{O}" for the outside directory.
    std::string Expand(std::string s) const {
        for (auto [key, value] : {std::pair<std::string, std::string>{"{T}", tree}, {"{O}", outside}}) {
            for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
        }
        return s;
    }

    ScratchDir treeDir;
    ScratchDir outsideDir;
    CwdGuard cwd;
    EnvGuard drives{"DAXOR_DRIVES"};
    std::string tree;
    std::string outside;
};

struct Case {
    const char* cwd;  // where the program runs
    std::string boardPath;
    std::optional<std::string> expected;  // nullopt: the path names nothing
};

TEST_F(BoardPath, MapsBoardPathsOntoTheTree) {
    const std::vector<Case> cases = {
        // drive roots and case on disk
        {"{O}", "C:\\BBS\\DATA", "{T}/bbs/data"},
        {"{O}", "C:\\", "{T}"},
        {"{O}", "C:\\bbs\\Data\\FILES.BBS", "{T}/bbs/data/files.bbs"},
        {"{O}", "c:\\BBS\\DATA\\area.dat", "{T}/bbs/data/AREA.DAT"},
        {"{O}", "C:/BBS/DATA/files.bbs", "{T}/bbs/data/files.bbs"},
        {"{O}", "C:\\BBS\\\\DATA\\", "{T}/bbs/data"},
        {"{O}", "D:\\DATA\\FILES.BBS", "{T}/bbs/data/files.bbs"},
        // several names differ only in case: the first in byte order
        {"{O}", "C:\\BBS\\dup", "{T}/bbs/DUP"},
        {"{O}", "C:\\BBS\\Dup", "{T}/bbs/Dup"},
        // from the first missing name on, as written
        {"{O}", "C:\\BBS\\DATA\\NEW.BBS", "{T}/bbs/data/NEW.BBS"},
        {"{O}", "C:\\BBS\\NewDir\\DATA\\Files.Bbs", "{T}/bbs/NewDir/DATA/Files.Bbs"},
        {"{O}", "C:\\BBS\\DATA\\FILES.BBS\\X", "{T}/bbs/data/files.bbs/X"},
        // code page 437 names
        {"{O}", "C:\\CAF\x82", "{T}/caf\xC3\xA9"},
        {"{O}", "C:\\CAF\x82\\NEU\x84", "{T}/caf\xC3\xA9/NEU\xC3\xA4"},
        // dots are left to the kernel
        {"{O}", "C:\\BBS\\..\\BBS\\DATA", "{T}/bbs/../bbs/data"},
        // drives that do not exist
        {"{O}", "E:\\BBS", std::nullopt},
        {"{O}", "e:FILES.BBS", std::nullopt},
        {"{O}", std::string("C:\\BBS\0X", 8), std::nullopt},
        // POSIX paths stand as they are (an existing one is found in any case)
        {"{O}", "{T}/bbs/data/files.bbs", "{T}/bbs/data/files.bbs"},
        {"{O}", "{T}/BBS/DATA/", "{T}/bbs/data"},
        {"{O}", "/", "/"},
        // the current drive: the longest mapped directory holding the cwd
        {"{T}/bbs/data", "\\DATA\\FILES.BBS", "{T}/bbs/data/files.bbs"},
        {"{T}", "\\BBS\\DATA", "{T}/bbs/data"},
        {"{O}", "\\BBS\\DATA", "/BBS/DATA"},
        // a drive's current directory
        {"{T}/bbs", "C:DATA", "{T}/bbs/data"},
        {"{T}/bbs", "D:DATA", "{T}/bbs/data"},
        {"{O}", "C:BBS", "{T}/bbs"},
        {"{T}/bbs", "C:", "{T}/bbs"},
        // the current directory
        {"{T}/bbs", "DATA\\Files.BBS", "data/files.bbs"},
        {"{O}", "NEW.TXT", "NEW.TXT"},
        {"{O}", "", "."},
    };
    // The same again with the listings kept, as the command line keeps
    // them: the working directory moves between cases, so "." and names
    // below it must be read for each place they stand for.
    for (const bool kept : {false, true}) {
        std::optional<DirectoryListingScope> scope;
        if (kept) scope.emplace();
        for (const Case& c : cases) {
            fs::current_path(Expand(c.cwd));
            const std::optional<std::string> expected = c.expected ? std::optional(Expand(*c.expected)) : std::nullopt;
            EXPECT_EQ(MapBoardPath(Expand(c.boardPath)), expected)
                << testing::PrintToString(c.boardPath) << " in " << c.cwd << (kept ? ", listings kept" : "");
        }
    }
}

// A directory is read once while a scope is open: a name made in it later
// goes unseen until the outermost scope ends. Without a scope (a session)
// a name made a moment ago is found at once.
TEST_F(BoardPath, ListingsAreReadOnceWhileAScopeIsOpen) {
    fs::current_path(outside);
    EXPECT_EQ(MapBoardPath("C:\\BBS\\NEW"), tree + "/bbs/NEW");
    fs::create_directory(tree + "/bbs/new");
    EXPECT_EQ(MapBoardPath("C:\\BBS\\NEW"), tree + "/bbs/new");
    {
        const DirectoryListingScope outer;
        EXPECT_EQ(MapBoardPath("C:\\BBS\\NEW"), tree + "/bbs/new");
        fs::create_directory(tree + "/bbs/later");
        EXPECT_EQ(MapBoardPath("C:\\BBS\\LATER"), tree + "/bbs/LATER");
        {
            const DirectoryListingScope inner;
            EXPECT_EQ(MapBoardPath("C:\\BBS\\LATER"), tree + "/bbs/LATER");
        }
        EXPECT_EQ(MapBoardPath("C:\\BBS\\LATER"), tree + "/bbs/LATER");
        // A name spelt as it is on disk is still found directly.
        EXPECT_EQ(MapBoardPath("C:\\BBS\\later"), tree + "/bbs/later");
    }
    EXPECT_EQ(MapBoardPath("C:\\BBS\\LATER"), tree + "/bbs/later");
    fs::create_directory(tree + "/bbs/latest");
    EXPECT_EQ(MapBoardPath("C:\\BBS\\LATEST"), tree + "/bbs/latest");
}

// What this process makes and notes is in the listings at once, for the
// lookups and for the case of the levels made after it; a directory not
// read yet is read whole later, the name with it.
TEST_F(BoardPath, ANameNotedAsMadeIsInTheListingsAtOnce) {
    fs::current_path(outside);
    EXPECT_EQ(KeptNamesInLowerCase(tree + "/bbs"), std::nullopt) << "no scope: nothing kept";
    fs::create_directories(tree + "/low/abc");
    fs::create_directories(tree + "/digits/123");
    const DirectoryListingScope scope;
    EXPECT_EQ(MapBoardPath("C:\\BBS\\LATER"), tree + "/bbs/LATER");
    fs::create_directory(tree + "/bbs/later");
    NoteNameMade(tree + "/bbs/later");
    EXPECT_EQ(MapBoardPath("C:\\BBS\\LATER"), tree + "/bbs/later");
    NoteNameMade(tree + "/bbs/later");  // noted twice, listed once
    EXPECT_EQ(NamesMatchingIgnoringCase(tree + "/bbs", "LATER"), std::vector<std::string>{"later"});

    EXPECT_EQ(KeptNamesInLowerCase(tree + "/low"), true);
    EXPECT_EQ(KeptNamesInLowerCase(tree + "/bbs/data"), false);  // AREA.DAT
    EXPECT_EQ(KeptNamesInLowerCase(tree + "/digits"), false);    // no letter to follow
    EXPECT_EQ(KeptNamesInLowerCase(tree + "/bbs/later"), false);  // empty
    fs::create_directory(tree + "/low/Mixed");
    NoteNameMade(tree + "/low/Mixed");
    EXPECT_EQ(KeptNamesInLowerCase(tree + "/low"), false);
    fs::create_directory(tree + "/bbs/later/sub");
    NoteNameMade(tree + "/bbs/later/sub");
    EXPECT_EQ(KeptNamesInLowerCase(tree + "/bbs/later"), true);
}

TEST_F(BoardPath, CurrentDriveRootIsTheInnermostDriveHoldingTheCwd) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{T}/bbs/data", "{T}/bbs"},
        {"{T}/bbs", "{T}/bbs"},
        {"{T}", "{T}"},
        {"{O}", "/"},
    };
    for (const auto& [where, root] : cases) {
        fs::current_path(Expand(where));
        EXPECT_EQ(CurrentDriveRoot(), Expand(root)) << where;
    }
}

// getcwd names the real directory; a drive mapped through a symbolic link
// must still be recognised as the one the program runs on.
TEST_F(BoardPath, DriveMappedThroughALinkHoldsTheCwd) {
    fs::create_directory_symlink(tree + "/bbs", outside + "/board");
    setenv("DAXOR_DRIVES", ("C=" + tree + ";E=" + outside + "/board").c_str(), 1);
    fs::current_path(tree + "/bbs/data");
    EXPECT_EQ(CurrentDriveRoot(), outside + "/board");
    EXPECT_EQ(MapBoardPath("E:FILES.BBS"), tree + "/bbs/data/files.bbs");
    EXPECT_EQ(MapBoardPath("\\DATA"), outside + "/board/data");
}

// The board's name of the working directory, and the way back through
// MapBoardPath to the very same directory.
TEST_F(BoardPath, CurrentBoardDirectoryNamesTheCwdAsTheBoardWritesIt) {
    fs::create_directories(outside + "/Work Dir");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{T}", "C:\\"},
        {"{T}/bbs", "D:\\"},  // the innermost drive
        {"{T}/bbs/data", "D:\\data"},
        {"{T}/bbs/Dup", "D:\\Dup"},
        {"{T}/caf\xC3\xA9", "C:\\caf\x82"},
        {"/", "\\"},
    };
    for (const auto& [where, expected] : cases) {
        fs::current_path(Expand(where));
        EXPECT_EQ(CurrentBoardDirectory(), expected) << where;
        EXPECT_EQ(MapBoardPath(CurrentBoardDirectory()), Expand(where)) << where;
    }
    fs::current_path(outside + "/Work Dir");
    std::string spelled = outside + "/Work Dir";
    std::replace(spelled.begin(), spelled.end(), '/', '\\');
    EXPECT_EQ(CurrentBoardDirectory(), spelled);
    EXPECT_EQ(MapBoardPath(spelled), outside + "/Work Dir");
}

TEST_F(BoardPath, CurrentBoardDirectoryOnADriveMappedToTheRoot) {
    setenv("DAXOR_DRIVES", "z=/", 1);
    fs::current_path(tree + "/bbs");
    std::string expected = "Z:" + tree + "/bbs";
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(CurrentBoardDirectory(), expected);
    fs::current_path("/");
    EXPECT_EQ(CurrentBoardDirectory(), "Z:\\");
}

// Names the board cannot write give no name at all rather than one that
// leads somewhere else.
TEST_F(BoardPath, CurrentBoardDirectoryIsEmptyForNamesTheBoardCannotWrite) {
    for (const std::string name : {"back\\slash", "\xE6\x97\xA5", "bad\xFFutf8"}) {
        fs::create_directories(tree + "/" + name);
        fs::current_path(tree + "/" + name);
        EXPECT_EQ(CurrentBoardDirectory(), "") << name;
    }
}

// The sound entries apply whatever stands beside them; each one that does
// not is named with why, and with what was likely meant where that would
// be sound; a letter given twice keeps the later directory, and the
// earlier entry is named.
TEST(BoardPathDriveMap, ParsesEntriesAndNamesTheOnesItDoesNotUse) {
    struct DriveCase {
        const char* value;
        std::vector<std::pair<char, std::string>> drives;  // every mapped letter
        std::vector<std::string> problems;                 // each after "DAXOR_DRIVES: "
    };
    const std::vector<DriveCase> cases = {
        {"C=/srv/bbs;D=/mnt/cdrom", {{'C', "/srv/bbs"}, {'D', "/mnt/cdrom"}}, {}},
        {"c=/srv/bbs/;", {{'C', "/srv/bbs"}}, {}},
        {"Z=/", {{'Z', "/"}}, {}},
        {"", {}, {}},
        {";;C=/a b/;", {{'C', "/a b"}}, {}},
        {"C=/a;C=/b", {{'C', "/b"}}, {"'C=/a' is not used: C is given again as 'C=/b', and the later one is used"}},
        {"C=/a;D=/d;c=/c", {{'C', "/c"}, {'D', "/d"}},
         {"'C=/a' is not used: C is given again as 'c=/c', and the later one is used"}},
        {"C = /srv;D=/cd", {{'D', "/cd"}}, {"'C = /srv' is not used: blanks around the letter or the '=' (write C=/srv)"}},
        {"C=/srv; D=/cd", {{'C', "/srv"}}, {"' D=/cd' is not used: blanks around the letter or the '=' (write D=/cd)"}},
        {"C:/srv", {}, {"'C:/srv' is not used: a ':' after the drive letter, where '=' belongs (write C=/srv)"}},
        {"C:srv", {}, {"'C:srv' is not used: a ':' after the drive letter, where '=' belongs"}},
        {"C=srv/bbs;D=/cd", {{'D', "/cd"}},
         {"'C=srv/bbs' is not used: the directory 'srv/bbs' is relative: it must start with '/'"}},
        {"C = srv", {}, {"'C = srv' is not used: the directory 'srv' is relative: it must start with '/'"}},
        {"C=/srv:D=/cdrom:e=/x", {},
         {"'C=/srv:D=/cdrom:e=/x' is not used: entries are separated by ';', not ':' (write C=/srv;D=/cdrom;e=/x)"}},
        {"C=/srv:x", {{'C', "/srv:x"}}, {}},
        {"CD=/x;1=/y;E/z;F=;=/g", {},
         {"'CD=/x' is not used: 'CD' is not a drive letter (one of A to Z)",
          "'1=/y' is not used: '1' is not a drive letter (one of A to Z)",
          "'E/z' is not used: no '=' between a drive letter and a directory",
          "'F=' is not used: no directory after the '='", "'=/g' is not used: no drive letter before the '='"}},
    };
    for (const DriveCase& c : cases) {
        DriveMap map;
        std::vector<std::string> problems;
        for (const DriveMapProblem& p : ParseDriveMap(c.value, map)) {
            const std::string line = DriveMapProblemLine(p);
            EXPECT_EQ(line.rfind("DAXOR_DRIVES: ", 0), 0u) << line;
            problems.push_back(line.substr(std::string("DAXOR_DRIVES: ").size()));
        }
        EXPECT_EQ(problems, c.problems) << c.value;
        DriveMap expected;
        for (const auto& [letter, dir] : c.drives) expected.root[letter - 'A'] = dir;
        EXPECT_EQ(map.root, expected.root) << c.value;
    }
}

}  // namespace
