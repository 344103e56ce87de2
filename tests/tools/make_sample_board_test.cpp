// The sample builder as a command: its options, what it refuses without
// creating anything, and the boards of a chosen size it writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

std::string Builder() {
    if (const char* dir = std::getenv("DAXOR_BUILD_DIR")) return (fs::path(dir) / "make_sample_board").string();
    std::error_code ec;
    return (fs::read_symlink("/proc/self/exe", ec).parent_path() / "make_sample_board").string();
}

std::string FileText(const fs::path& p) {
    const auto bytes = ReadAll(p);
    return {bytes.begin(), bytes.end()};
}

// Runs the builder in dir, its output caught in files beside dir.
ToolRun RunBuilder(const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path outFile = dir.parent_path() / "out", errFile = dir.parent_path() / "err";
    const std::string binary = Builder();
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
         {std::vector<std::string>{"--help"}, {"board", "--help"}, {"--areas", "5", "--help", "board"}}) {
        const ToolRun r = RunBuilder(cwd, args);
        EXPECT_EQ(r.code, 0) << args.front();
        EXPECT_EQ(r.out.rfind("usage: make_sample_board [--areas N] DIR\n", 0), 0u) << r.out;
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
        EXPECT_EQ(r.err.rfind("make_sample_board: " + c.why + "\nusage: make_sample_board [--areas N] DIR\n", 0), 0u)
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
        EXPECT_EQ(r.out, "VP=" + (root / "bbs").string() + "\nDAXOR_DRIVES=C=" + root.string() + "\n");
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

}  // namespace
