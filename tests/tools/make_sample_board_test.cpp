// The sample builder as a command: its options, what it refuses without
// creating anything (a board already under DIR, in whatever case), what
// --force replaces, and the boards of a chosen size it writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/area_index.h"
#include "support/program_runner.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

// A program the build made, beside the tests.
std::string BuiltProgram(const std::string& name) {
    if (const char* dir = std::getenv("DAXOR_BUILD_DIR")) return (fs::path(dir) / name).string();
    std::error_code ec;
    return (fs::read_symlink("/proc/self/exe", ec).parent_path() / name).string();
}

std::string Builder() { return BuiltProgram("make_sample_board"); }

std::string FileText(const fs::path& p) {
    const auto bytes = ReadAll(p);
    return {bytes.begin(), bytes.end()};
}

// Runs a program in dir, its output caught in files beside dir.
ToolRun RunIn(const std::string& binary, const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path outFile = dir.parent_path() / "out", errFile = dir.parent_path() / "err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(120);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileText(outFile), FileText(errFile)};
}

ToolRun RunBuilder(const fs::path& dir, const std::vector<std::string>& args) { return RunIn(Builder(), dir, args); }

constexpr const char* kUsageLine = "usage: make_sample_board [--force] [--areas N] DIR\n";

// What the builder prints for a board under root whose CONFIG.VP is in
// configDir: drive C is root, drive D (the CD-ROM areas) root/cdrom.
std::string Settings(const fs::path& configDir, const fs::path& root) {
    return "VP=" + configDir.string() + "\nDAXOR_DRIVES=C=" + root.string() + ";D=" + root.string() + "/cdrom\n";
}

class SampleBuilder : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path cwd = scratch.path / "cwd";
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Builder())) << Builder();
        fs::create_directories(cwd);
    }
    bool NothingCreated() const { return fs::is_empty(cwd); }
};

TEST_F(SampleBuilder, HelpIsUsageOnStandardOutputAndCreatesNothing) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"board", "--help"}, {"--areas", "5", "--help", "board"},
          {"--force", "--help"}}) {
        const ToolRun r = RunBuilder(cwd, args);
        EXPECT_EQ(r.code, 0) << args.front();
        EXPECT_EQ(r.out.rfind(kUsageLine, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("  --force "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(NothingCreated());
    }
}

TEST_F(SampleBuilder, RefusedArgumentsAreAUsageErrorAndCreateNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string why;
    };
    const Case cases[] = {
        {{}, "no directory given"},
        {{"-x", "board"}, "unknown option -x"},
        {{"board", "-"}, "unknown option -"},
        {{"--areas=5", "board"}, "unknown option --areas=5"},
        {{"-help"}, "unknown option -help"},
        {{"--force=yes", "board"}, "unknown option --force=yes"},
        {{"board", "--areas"}, "--areas needs a number"},
        {{"--areas", "0", "board"}, "--areas takes a number from 1 to 32000"},
        {{"--areas", "32001", "board"}, "--areas takes a number from 1 to 32000"},
        {{"--areas", "-3", "board"}, "--areas takes a number from 1 to 32000"},
        {{"--areas", "12x", "board"}, "--areas takes a number from 1 to 32000"},
        {{"--areas", "", "board"}, "--areas takes a number from 1 to 32000"},
        {{"--areas", "99999999999", "board"}, "--areas takes a number from 1 to 32000"},
        {{"board", "other"}, "one directory only"},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunBuilder(cwd, c.args);
        SCOPED_TRACE(c.why);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("make_sample_board: " + c.why + "\n" + kUsageLine, 0), 0u)
            << r.err;
        EXPECT_TRUE(NothingCreated());
    }
}

std::vector<AreaRecord> Records(const fs::path& dat) {
    const auto bytes = ReadAll(dat);
    std::vector<AreaRecord> out(bytes.size() / sizeof(AreaRecord));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(AreaRecord));
    return out;
}

// FAREAS.IDX as the program itself writes it after a session.
std::vector<uint8_t> ProgramsIndex(const std::vector<AreaRecord>& areas) {
    std::vector<uint8_t> out;
    IndexRecord rec;
    std::memset(&rec, 0, sizeof rec);
    auto put = [&] {
        const auto* p = reinterpret_cast<const uint8_t*>(&rec);
        out.insert(out.end(), p, p + sizeof rec);
    };
    StartIndex(rec);
    put();
    for (size_t i = 0; i < areas.size(); ++i)
        if (IndexEntry(rec, areas[i], static_cast<int32_t>(i))) put();
    return out;
}

TEST_F(SampleBuilder, AreasGivesABoardOfThatSizeWithAMatchingIndex) {
    ASSERT_EQ(RunBuilder(cwd, {"bundled"}).code, 0);
    const auto bundled = ReadAll(cwd / "bundled/bbs/data/FAREAS.DAT");
    ASSERT_EQ(bundled.size(), static_cast<size_t>(kSampleAreas) * 411);

    for (const int n : {1, 35, 37, 32000}) {
        SCOPED_TRACE(n);
        const std::string name = "board" + std::to_string(n);
        const ToolRun r = RunBuilder(cwd, {"--areas", std::to_string(n), name});
        ASSERT_EQ(r.code, 0) << r.err;
        const fs::path root = fs::absolute(cwd / name);
        EXPECT_EQ(r.out, Settings(root / "bbs", root));
        const fs::path data = root / "bbs/data";
        const auto dat = ReadAll(data / "FAREAS.DAT");
        ASSERT_EQ(dat.size(), static_cast<size_t>(n) * 411);
        // The bundled areas come first, as many of them as fit.
        const size_t shared = std::min(dat.size(), bundled.size());
        EXPECT_TRUE(std::equal(dat.begin(), dat.begin() + static_cast<long>(shared), bundled.begin()));
        const std::vector<AreaRecord> areas = Records(data / "FAREAS.DAT");
        EXPECT_EQ(ReadAll(data / "FAREAS.IDX"), ProgramsIndex(areas));
        // Names are unique, so that the index finds each area.
        std::set<std::string> names;
        size_t named = 0;
        for (const AreaRecord& a : areas)
            if (!IsEmpty(a.fileName)) {
                names.insert(Text(a.fileName));
                ++named;
            }
        EXPECT_EQ(names.size(), named);
        EXPECT_TRUE(fs::exists(root / "bbs/CONFIG.VP"));
    }
}

// A newcomer's first `daxor check` on a fresh board, the bundled one or a
// large one, finds nothing wrong: every directory its areas name is there,
// on both drives the builder's settings map.
TEST_F(SampleBuilder, AFreshBoardPassesDaxorCheck) {
    EnvGuard bbs("BBS"), vp("VP"), drives("DAXOR_DRIVES");
    unsetenv("BBS");
    const fs::path work = cwd / "work";
    fs::create_directories(work);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"bundled"}, {"--areas", "3000", "large"}}) {
        SCOPED_TRACE(args.back());
        const ToolRun r = RunBuilder(cwd, args);
        ASSERT_EQ(r.code, 0) << r.err;
        const fs::path root = cwd / args.back();
        ASSERT_EQ(r.out, Settings(root / "bbs", root));
        setenv("VP", (root / "bbs").c_str(), 1);
        setenv("DAXOR_DRIVES", ("C=" + root.string() + ";D=" + (root / "cdrom").string()).c_str(), 1);
        const ToolRun check = RunIn(BuiltProgram("daxor"), work, {"check"});
        EXPECT_EQ(check.code, 0);
        EXPECT_EQ(check.out, "");
        EXPECT_EQ(check.err, "");
        EXPECT_TRUE(fs::is_directory(root / "cdrom/simtel"));
        EXPECT_TRUE(fs::is_directory(root / "bbs/files/area35"));
    }
    EXPECT_TRUE(fs::is_directory(cwd / "large/bbs/files/area2999"));
}

// Everything under dir: each file's bytes, each directory as "/", each
// symbolic link as its target after "->".
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink())
            tree[name] = "->" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            tree[name] = "/";
        else
            tree[name] = FileText(entry.path());
    }
    return tree;
}

// The names under a directory that a change added, removed or wrote over:
// the bytes themselves would drown a failure.
std::vector<std::string> Changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : before)
        if (!after.contains(name))
            changed.push_back("removed " + name);
        else if (after.at(name) != bytes)
            changed.push_back("changed " + name);
    for (const auto& [name, bytes] : after)
        if (!before.contains(name)) changed.push_back("added " + name);
    return changed;
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Files under root, each holding its own name so that a file written over
// shows.
void Plant(const fs::path& root, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file, std::ios::binary) << "planted " << file;
    }
}

std::string Joined(const fs::path& root, const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& file : files) out += (out.empty() ? "" : ", ") + (root / file).string();
    return out;
}

// The bytes of the board's files as the builder writes them for a board of
// that many areas, by their names relative to DIR.
std::map<std::string, std::string> FreshBoard(int areas) {
    std::map<std::string, std::string> files;
    for (const BoardFile& file : BoardFiles(SampleBoard(fs::path(), areas)))
        files[file.path.string()] = {file.bytes.begin(), file.bytes.end()};
    return files;
}

// A board in DIR, whatever the case of its names, is the sysop's own: the
// builder lists what it found and leaves every byte and name as it was.
TEST_F(SampleBuilder, ABoardAlreadyThereInAnyCaseIsRefusedAndNothingChanges) {
    struct Case {
        const char* what;
        std::vector<std::string> planted;
        std::vector<std::string> found;  // in the order the message gives them
    };
    const Case cases[] = {
        {"the builder's own names",
         {"bbs/CONFIG.VP", "bbs/data/FAREAS.DAT", "bbs/data/FAREAS.IDX", "bbs/data/ARCHIVE.DAT"},
         {"bbs/CONFIG.VP", "bbs/data/FAREAS.DAT", "bbs/data/FAREAS.IDX", "bbs/data/ARCHIVE.DAT"}},
        {"a board copied from DOS in lower case",
         {"bbs/config.vp", "bbs/data/fareas.dat", "bbs/data/fareas.idx", "bbs/data/archive.dat", "bbs/data/users.dat"},
         {"bbs/config.vp", "bbs/data/fareas.dat", "bbs/data/fareas.idx", "bbs/data/archive.dat"}},
        {"one file of it, in mixed case",
         {"BBS/Data/fareas.dat", "BBS/Data/USERS.DAT", "notes.txt"},
         {"BBS/Data/fareas.dat"}},
        {"only the configuration",
         {"Bbs/Config.Vp"},
         {"Bbs/Config.Vp"}},
        {"two spellings side by side",
         {"bbs/data/FAREAS.DAT", "BBS/DATA/fareas.idx", "bbs/data/fareas.idx"},
         {"bbs/data/FAREAS.DAT", "BBS/DATA/fareas.idx", "bbs/data/fareas.idx"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "board" + std::to_string(n++);
        const fs::path root = cwd / name;
        Plant(root, c.planted);
        const auto before = Tree(root);
        for (const std::vector<std::string>& args : {std::vector<std::string>{name}, {"--areas", "5", name}}) {
            const ToolRun r = RunBuilder(cwd, args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "make_sample_board: a board is already there: " + Joined(root, c.found) +
                                 "; --force replaces it\n");
            EXPECT_EQ(Changes(before, Tree(root)), std::vector<std::string>{});
        }
    }
}

// The board's own names stay the only ones: its files are written in the
// case they have, the directories it lacks are made beside its own, and
// what the builder does not write stays as it was.
TEST_F(SampleBuilder, ForceReplacesTheBoardInTheNamesItHas) {
    const fs::path root = cwd / "board";
    const std::vector<std::string> kept = {"BBS/Data/FAREAS.BAK", "BBS/Data/USERS.DAT", "BBS/FILES/AREA0/readme.txt"};
    Plant(root, {"BBS/config.vp", "BBS/Data/fareas.dat", "BBS/Data/FAREAS.IDX", "BBS/Data/archive.dat"});
    Plant(root, kept);
    const auto before = Tree(root);

    for (const int areas : {kSampleAreas, 1}) {
        SCOPED_TRACE(areas);
        const ToolRun r = RunBuilder(cwd, {"--force", "--areas", std::to_string(areas), "board"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, Settings(root / "BBS", root));
        EXPECT_EQ(r.err, "");

        EXPECT_EQ(Listing(root), (std::set<std::string>{"BBS", "cdrom"}));
        EXPECT_EQ(Listing(root / "BBS"), (std::set<std::string>{"config.vp", "Data", "FILES", "fb"}));
        EXPECT_EQ(Listing(root / "BBS/Data"),
                  (std::set<std::string>{"fareas.dat", "FAREAS.IDX", "archive.dat", "FAREAS.BAK", "USERS.DAT"}));
        // The area directory there already is used as it is.
        std::set<std::string> areaDirs{"AREA0"};
        for (int n = 1; n < kSampleAreas; ++n)
            if (n != 32 && n != 33) areaDirs.insert("area" + std::to_string(n));
        EXPECT_EQ(Listing(root / "BBS/FILES"), areaDirs);
        const auto fresh = FreshBoard(areas);
        // A shorter board leaves nothing of the longer one behind it.
        for (const auto& [onDisk, written] : {std::pair{"BBS/config.vp", "bbs/CONFIG.VP"},
                                              {"BBS/Data/fareas.dat", "bbs/data/FAREAS.DAT"},
                                              {"BBS/Data/FAREAS.IDX", "bbs/data/FAREAS.IDX"},
                                              {"BBS/Data/archive.dat", "bbs/data/ARCHIVE.DAT"}})
            EXPECT_TRUE(FileText(root / onDisk) == fresh.at(written)) << onDisk;
        for (const std::string& file : kept) EXPECT_EQ(FileText(root / file), before.at(file)) << file;
    }
}

// With the board's names in two spellings the builder writes into the
// ones DAXOR reads the board from, so that the board it prints the
// settings of is the one it wrote.
TEST_F(SampleBuilder, ForceWritesTheSpellingDaxorReads) {
    const fs::path root = cwd / "board";
    Plant(root, {"bbs/CONFIG.VP", "bbs/data/FAREAS.DAT", "BBS/CONFIG.VP", "BBS/DATA/FAREAS.DAT"});
    const auto lowerBefore = Tree(root / "bbs");
    const ToolRun r = RunBuilder(cwd, {"--force", "board"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Settings(root / "BBS", root));
    EXPECT_EQ(Listing(root), (std::set<std::string>{"BBS", "bbs", "cdrom"}));
    EXPECT_EQ(Changes(lowerBefore, Tree(root / "bbs")), std::vector<std::string>{});

    const fs::path work = cwd / "work";
    fs::create_directories(work);
    EnvGuard bbs("BBS");
    unsetenv("BBS");
    ScopedEnv vp("VP", (root / "BBS").string()), drives("DAXOR_DRIVES", "C=" + root.string());
    const ToolRun list = RunIn(BuiltProgram("daxor"), work, {"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    // A heading and a line per area.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), kSampleAreas + 1) << list.out;
}

// No board under DIR: whatever else is there stays, and --force changes
// nothing about it.
TEST_F(SampleBuilder, ADirectoryWithoutABoardGetsOne) {
    struct Case {
        const char* dir;
        std::vector<std::string> planted;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"new/and/deeper", {}, {}},
        {"empty", {}, {"--force"}},
        {"other", {"notes.txt", "bbs/fb/AREA0.LST", "bbs/data/USERS.DAT", "bbs/CONFIG.VP.OLD"}, {}},
        {"forced", {"bbs/data/USERS.DAT"}, {"--force"}},
    };
    fs::create_directories(cwd / "empty");
    const auto fresh = FreshBoard(kSampleAreas);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        const fs::path root = cwd / c.dir;
        Plant(root, c.planted);
        std::vector<std::string> args = c.args;
        args.push_back(c.dir);
        const ToolRun r = RunBuilder(cwd, args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, Settings(root / "bbs", root));
        const auto tree = Tree(root);
        for (const auto& [name, bytes] : fresh) EXPECT_TRUE(tree.contains(name) && tree.at(name) == bytes) << name;
        for (const std::string& file : c.planted) EXPECT_EQ(tree.at(file), "planted " + file);
    }
}

// A DIR that cannot hold a board is an error with a line that says why,
// not a crash.
TEST_F(SampleBuilder, ADirThatCannotHoldABoardIsAnError) {
    Plant(cwd, {"a-file", "bbs-a-file/bbs"});
    for (const char* dir : {"a-file", "bbs-a-file"}) {
        SCOPED_TRACE(dir);
        const ToolRun r = RunBuilder(cwd, {dir});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("make_sample_board: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(Listing(cwd / "bbs-a-file"), (std::set<std::string>{"bbs"}));
}

}  // namespace
