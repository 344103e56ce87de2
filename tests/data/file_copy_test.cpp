#include "data/file_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/file_faults.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "support/program_runner.h"
#include "support/screen_support.h"
#include "ui/dialogs.h"
#include "ui/progress_log.h"
#include "ui/progress_view.h"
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
    EXPECT_EQ(CopyFile(P("src"), P("dst"), ShowInLowerBox), CopyResult::Copied);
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
    EXPECT_EQ(CopyFile(P("src"), P("dst"), ShowInLowerBox), CopyResult::Copied);
    EXPECT_EQ(ReadAll(dir.path / "dst").size(), 4096u);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].done, 4096);
}

TEST_F(FileCopy, AnEmptySourceGivesAnEmptyCopy) {
    Make("src", 0);
    Make("dst", 10);
    EXPECT_EQ(CopyFile(P("src"), P("dst"), ShowInLowerBox), CopyResult::Copied);
    EXPECT_TRUE(ReadAll(dir.path / "dst").empty());
}

TEST_F(FileCopy, ResultsForSameNameMissingSourceAndUncreatableDestination) {
    const auto before = std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes);
    EXPECT_EQ(CopyFile("FAREAS.DAX", "FAREAS.DAX", ShowInLowerBox), CopyResult::SameName);
    EXPECT_EQ(CopyFile(P("missing"), P("dst"), ShowInLowerBox), CopyResult::SourceNotOpened);
    EXPECT_FALSE(fs::exists(dir.path / "dst"));
    Make("src", 10);
    fs::create_directory(dir.path / "isdir");
    EXPECT_EQ(CopyFile(P("src"), P("isdir"), ShowInLowerBox), CopyResult::DestinationNotCreated);
    EXPECT_EQ(std::vector<uint8_t>(screenMemory, screenMemory + kScreenBytes), before);
    EXPECT_EQ(windowStackTop, nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FileCopy, AShortWriteLeavesTheOldDestinationWhole) {
    Make("src", 5000);
    Make("dst", 300);
    const auto old = ReadAll(dir.path / "dst");
    fileFaults.writeBudget = 3000;
    EXPECT_EQ(CopyFile(P("src"), P("dst"), ShowInLowerBox), CopyResult::ShortWrite);
    fileFaults = FileFaults{};
    EXPECT_EQ(ReadAll(dir.path / "dst"), old);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++files;
    EXPECT_EQ(files, 2);  // no temporary file left beside them
}

// The bar's calls a copy of size bytes makes, one per 2048-byte step as a
// copy step by step makes them, when the disk takes at most `room` bytes
// (-1: all): a call before each step, one for the read that finds the end,
// one when done; after a short write, one at the end of the step in which
// the disk filled.
std::vector<int32_t> StepsOfCopy(int32_t size, int32_t room = -1) {
    std::vector<int32_t> steps;
    int32_t at = 0;
    for (;;) {
        steps.push_back(at);
        const int32_t next = std::min(at + 2048, size);
        if (room >= 0 && room < next) {
            steps.push_back(next);
            return steps;
        }
        if (at == size) break;
        at = next;
    }
    steps.push_back(size);
    return steps;
}

std::vector<int32_t> DoneOf(const std::vector<ProgressCall>& calls, int32_t total) {
    std::vector<int32_t> done;
    for (const ProgressCall& c : calls) {
        EXPECT_EQ(c.total, total);
        EXPECT_EQ(c.row, 16);
        done.push_back(c.done);
    }
    return done;
}

// Far beyond one block of the copy, ending inside a step: every copy makes
// the bar go through every step and copies every byte, whatever the old
// contents of the destination.
TEST_F(FileCopy, EveryCopyStepsTheBarThroughALargeFile) {
    constexpr int32_t kSize = 700001;
    struct Use {
        const char* name;
        std::function<CopyResult()> copy;
    };
    const Use uses[] = {
        {"CopyFile", [this] { return CopyFile(P("src"), P("dst"), ShowInLowerBox); }},
        {"CopyFileInto",
         [this] {
             DataFile work;
             EXPECT_TRUE(OpenExisting(work, P("dst")));
             const CopyResult r = CopyFileInto(P("src"), work, ShowInLowerBox);
             CloseFile(work);
             return r;
         }},
        {"CopyBlocks from a position, rewriting in place",
         [this] {
             OpenProgress(ProgressBox::Lower);
             DataFile work, to;
             EXPECT_TRUE(OpenExisting(work, P("src")));
             EXPECT_TRUE(StartRewrite(to, P("dst"), WriteWay::InPlace, kSize));
             SeekBytes(work, 0);
             const bool whole = CopyBlocks(work, to, ShowInLowerBox);
             const bool committed = FinishReplacement(to);
             CloseFile(work);
             RestoreWindow();
             return whole && committed ? CopyResult::Copied : CopyResult::ShortWrite;
         }},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.name);
        calls.clear();
        Make("src", kSize);
        {
            std::ofstream old(dir.path / "dst", std::ios::binary | std::ios::trunc);
            old << std::string(900000, 'x');
        }
        EXPECT_EQ(use.copy(), CopyResult::Copied);
        EXPECT_EQ(ReadAll(dir.path / "dst"), ReadAll(dir.path / "src"));
        EXPECT_EQ(DoneOf(calls, kSize), StepsOfCopy(kSize));
        EXPECT_EQ(windowStackTop, nullptr);
    }
}

// A disk that fills in the first step, at the end of a large block, or
// inside a later one: the bar stops where a copy step by step would have
// stopped; the replaced file stays whole, and a copy into the work copy
// keeps what was written.
TEST_F(FileCopy, AShortWriteStopsTheBarAtTheStepThatFilledTheDisk) {
    constexpr int32_t kSize = 700001;
    Make("src", kSize);
    const auto source = ReadAll(dir.path / "src");
    for (const int32_t room : {1000, 4096, 262144, 262144 + 3000, kSize - 1}) {
        SCOPED_TRACE(room);
        Make("dst", 300);
        const auto old = ReadAll(dir.path / "dst");
        calls.clear();
        fileFaults.writeBudget = room;
        EXPECT_EQ(CopyFile(P("src"), P("dst"), ShowInLowerBox), CopyResult::ShortWrite);
        fileFaults = FileFaults{};
        EXPECT_EQ(ReadAll(dir.path / "dst"), old);
        EXPECT_EQ(DoneOf(calls, kSize), StepsOfCopy(kSize, room));

        calls.clear();
        DataFile work;
        ASSERT_TRUE(OpenExisting(work, P("dst")));
        fileFaults.writeBudget = room;
        EXPECT_EQ(CopyFileInto(P("src"), work, ShowInLowerBox), CopyResult::ShortWrite);
        fileFaults = FileFaults{};
        CloseFile(work);
        EXPECT_EQ(ReadAll(dir.path / "dst"), std::vector<uint8_t>(source.begin(), source.begin() + room));
        EXPECT_EQ(DoneOf(calls, kSize), StepsOfCopy(kSize, room));
    }
}

// Work copies that agree with the start of the board's file or differ from
// it, inside the first block or far beyond it.
TEST_F(FileCopy, BeginsWithComparesEveryByte) {
    constexpr int32_t kSize = 700001;
    Make("whole", kSize);
    const auto whole = ReadAll(dir.path / "whole");
    struct Case {
        size_t length;
        size_t changed;  // the byte altered in the copy; length for none
        bool begins;
    };
    const Case cases[] = {
        {0, 0, true},          {kSize, kSize, true}, {kSize - 1, kSize - 1, true}, {300000, 300000, true},
        {kSize, kSize - 1, false}, {kSize, 0, false},   {600000, 524288, false},     {kSize + 1, kSize + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, byte " << c.changed << " changed");
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min(c.length, whole.size())));
        part.resize(c.length, 0);
        if (c.changed < c.length) part[c.changed] ^= 0x40;
        {
            std::ofstream out(dir.path / "part", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(part.data()), static_cast<std::streamsize>(part.size()));
        }
        DataFile w, p;
        ASSERT_TRUE(OpenExisting(w, P("whole")));
        ASSERT_TRUE(OpenExisting(p, P("part")));
        EXPECT_EQ(BeginsWith(w, p), c.begins);
        CloseFile(w);
        CloseFile(p);
    }
}

}  // namespace
