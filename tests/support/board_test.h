// A board in a scratch directory and a work directory beside it, with the
// search variables pointing nowhere else: the fixture of the tests that run
// the whole program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_faults.h"
#include "platform/files.h"
#include "support/program_runner.h"

class BoardTest : public ::testing::Test {
protected:
    ScratchDir scratch;
    std::filesystem::path work;
    BoardSpec board;
    // No search path may find another CONFIG.VP than the test's own.
    ScopedEnv bbs{"BBS", ""};
    ScopedEnv vp{"VP", ""};
    ScopedEnv path{"PATH", ""};

    void SetUp() override {
        work = scratch.path / "work";
        std::filesystem::create_directories(work);
        board = SmallBoard(scratch.path, 8);
    }
    void TearDown() override { fileFaults = FileFaults{}; }

    void WriteTheBoard() {
        WriteBoard(board);
        setenv("VP", board.configDir.c_str(), 1);
    }
};
