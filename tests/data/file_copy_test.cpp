#include "data/file_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "support/program_runner.h"
#include "support/screen_support.h"
#include "ui/dialogs.h"
#include "ui/progress_log.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;

namespace {

class FileCopy : public ::testing::Test {
protected:
    ScratchDir dir;
    std::vector<ProgressCall> calls;
    void SetUp() override {
        InitScreen();
        FillScreen('.', 0x07);
        progressLog = &calls;
    }
    void TearDown() override { progressLog = nullptr; }
    std::string P(const char* name) const { return (dir.path / name).string(); }
    void Make(const char* name, size_t size) {
        std::ofstream out(dir.path / name, std::ios::binary);
        for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + 3));
    }
};

TEST_F(FileCopy, FiveThousandBytesInBlocksOf2048) {
    Make("src", 5000);
    Make("dst", 9000);  // a longer old destination is replaced whole
    std::vector<uint8_t> below(screenMemory + 14 * 160, screenMemory + kScreenBytes);
    EXPECT_EQ(CopyFile(P("src"), P("dst")), 0);
    EXPECT_EQ(ReadAll(dir.path / "dst"), ReadAll(dir.path / "src"));
    struct Step {
        int32_t done;
        int cells;
    };
    const Step steps[] = {{0, 0}, {2048, 20}, {4096, 41}, {5000, 50}, {5000, 50}};
    ASSERT_EQ(calls.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(calls[i].done, steps[i].done);
        EXPECT_EQ(calls[i].total, 5000);
        EXPECT_EQ(calls[i].cells, steps[i].cells);
        EXPECT_EQ(calls[i].row, 16);
    }
    // The lower box came and went: the screen below row 14 is as before.
    EXPECT_EQ(std::vector<uint8_t>(screenMemory + 14 * 160, screenMemory + kScreenBytes), below);
    EXPECT_EQ(windowStackTop, nullptr);
}

TEST_F(FileCopy, AMultipleOfTheBlockEndsWithAnEmptyRead) {
    Make("src", 4096);
    EXPECT_EQ(CopyFile(P("src"), P("dst")), 0);
    EXPECT_EQ(ReadAll(dir.path / "dst").size(), 4096u);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].done, 4096);
}

TEST_F(FileCopy, AnEmptySourceGivesAnEmptyCopy) {
    Make("src", 0);
    Make("dst", 10);
    EXPECT_EQ(CopyFile(P("src"), P("dst")), 0);
    EXPECT_TRUE(ReadAll(dir.path / "dst").empty());
}

TEST_F(FileCopy, ResultsForSameNameMissingSourceAndUncreatableDestination) {
    const auto before = std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes);
    EXPECT_EQ(CopyFile("FAREAS.DAX", "FAREAS.DAX"), 1);
    EXPECT_EQ(CopyFile(P("missing"), P("dst")), 2);
    EXPECT_FALSE(fs::exists(dir.path / "dst"));
    Make("src", 10);
    fs::create_directory(dir.path / "isdir");
    EXPECT_EQ(CopyFile(P("src"), P("isdir")), 3);
    EXPECT_EQ(std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes), before);
    EXPECT_EQ(windowStackTop, nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FileCopy, AShortWriteLeavesTheOldDestinationWhole) {
    Make("src", 5000);
    Make("dst", 300);
    const auto old = ReadAll(dir.path / "dst");
    fileFaults.writeBudget = 3000;
    EXPECT_EQ(CopyFile(P("src"), P("dst")), 4);
    fileFaults = FileFaults{};
    EXPECT_EQ(ReadAll(dir.path / "dst"), old);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++files;
    EXPECT_EQ(files, 2);  // no temporary file left beside them
}

}  // namespace
