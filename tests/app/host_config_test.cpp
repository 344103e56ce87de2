/*
 * Checks how LocateConfig finds CONFIG.VP and how paths are read out of a configuration record.
 * The fixture makes a set of directories, moves into one of them and starts with BBS, VP and PATH
 * empty; a test then puts the file in some of them and points the variables there. The last test
 * needs no directories: it fills the global configRecord, which DataPath, DefaultAreaPath and
 * HostFileName then read.
 */
#include "app/host_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/board_config.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

class LocateConfigTest : public ::testing::Test {
protected:
    ScratchDir dir;
    fs::path oldCwd = fs::current_path();
    ScopedEnv bbs{"BBS", ""};
    ScopedEnv vp{"VP", ""};
    ScopedEnv path{"PATH", ""};
    void SetUp() override {
        for (const char* d : {"cwd", "bbs", "vp", "onpath", "other"}) fs::create_directories(dir.path / d);
        fs::current_path(dir.path / "cwd");
    }
    // Runs before the members are destroyed, so the process has left the scratch tree by the time
    // dir goes.
    void TearDown() override { fs::current_path(oldCwd); }
    void Put(const char* where) { std::ofstream(dir.path / where / "CONFIG.VP") << "x"; }
    std::string In(const char* where) const { return (dir.path / where / "CONFIG.VP").string(); }
    std::string D(const char* where) const { return (dir.path / where).string(); }
};

TEST_F(LocateConfigTest, VpWinsOverBbsAndTheCurrentDirectoryOverBoth) {
    Put("bbs");
    Put("vp");
    setenv("BBS", D("bbs").c_str(), 1);
    setenv("VP", D("vp").c_str(), 1);
    EXPECT_EQ(LocateConfig(), In("vp"));
    Put("cwd");
    EXPECT_EQ(LocateConfig(), In("cwd"));
}

TEST_F(LocateConfigTest, OnlyBbsFindsIt) {
    Put("bbs");
    // The first entry exists but lacks the file, so the search has to go on to the second; the VP
    // directory lacks it too.
    setenv("BBS", (D("other") + ":" + D("bbs")).c_str(), 1);
    setenv("VP", D("vp").c_str(), 1);
    EXPECT_EQ(LocateConfig(), In("bbs"));
}

TEST_F(LocateConfigTest, PathIsTheLastResortAndListsTakeEitherSeparator) {
    Put("onpath");
    // The slash that ends the second entry must not be doubled in the path found.
    setenv("PATH", (D("other") + ";" + D("onpath") + "/").c_str(), 1);
    EXPECT_EQ(LocateConfig(), In("onpath"));
    setenv("PATH", "", 1);
    EXPECT_EQ(LocateConfig(), "");
}

TEST_F(LocateConfigTest, ADirectoryNamedConfigVpIsNotTheFile) {
    fs::create_directory(dir.path / "vp" / "CONFIG.VP");
    setenv("VP", D("vp").c_str(), 1);
    EXPECT_EQ(LocateConfig(), "");
}

TEST_F(LocateConfigTest, ARelativeEntryGivesAnAbsolutePathWithItsCaseKept) {
    Put("vp");
    // Relative to the fixture's cwd directory, so this is its sibling vp.
    setenv("VP", "../vp", 1);
    const std::string found = LocateConfig();
    EXPECT_EQ(found, In("vp"));
    EXPECT_EQ(found.front(), '/');
}

TEST(HostConfig, DataPathAndDefaultAreaPathAndJoinedNames) {
    const auto bytes = ConfigBytes("C:\\BBS\\DATA\\", "C:\\BBS\\FILES\\");
    std::memcpy(&configRecord, bytes.data(), sizeof configRecord);
    EXPECT_EQ(DataPath(), "C:\\BBS\\DATA\\");
    EXPECT_EQ(DefaultAreaPath(), "C:\\BBS\\FILES\\");
    EXPECT_EQ(HostFileName("FAREAS.DAT"), "C:\\BBS\\DATA\\FAREAS.DAT");
    // A length byte of 255 at the last offsets never reads past the record.
    configRecord.bytes[kDataPathOffset] = 255;
    EXPECT_EQ(DataPath().size(), 255u);
    // 255 characters of path and 10 of name would make 265; the result is cut at 255.
    EXPECT_EQ(HostFileName("FAREAS.DAT").size(), 255u);
    // No text follows a length byte in the record's last place, so the string is empty whatever
    // that byte holds.
    EXPECT_EQ(ConfigString(configRecord, sizeof configRecord.bytes - 1).size(), 0u);
}

}  // namespace
