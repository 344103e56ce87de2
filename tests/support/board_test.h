// A board in a scratch directory and a work directory beside it, with the
// search variables pointing nowhere else: the fixture of the tests that run
// the whole program.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/area_file.h"
#include "data/board_config.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "support/program_runner.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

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

// A board for the commands that write it (sort, apply, the frame they
// share): the drive map and the number of backups kept as the tests
// expect them, whatever the environment says, and the board's files.
class WritingCommandTest : public BoardTest {
protected:
    ScopedEnv drives{"DAXOR_DRIVES", ""};
    ScopedEnv backups{"DAXOR_BACKUPS", "9"};

    std::filesystem::path Dat() const { return board.dataDir / "FAREAS.DAT"; }
    std::filesystem::path Idx() const { return board.dataDir / "FAREAS.IDX"; }
    std::filesystem::path Bak() const { return board.dataDir / "FAREAS.BAK"; }

    // The board written anew in a data directory of nothing else, beside
    // an empty work directory.
    void WriteTheBoardAfresh() {
        std::filesystem::remove_all(board.dataDir);
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        WriteTheBoard();
    }
};

// The board written and its configuration read, the working directory the
// work directory, and the headless screen up: for tests that call the data
// functions of a session directly instead of running the whole program.
class BoardSessionTest : public BoardTest {
protected:
    CwdGuard cwd;
    void SetUp() override {
        BoardTest::SetUp();
        WriteTheBoard();
        const auto config = ConfigBytes(board.dataPath, board.defaultAreaPath);
        std::memcpy(&configRecord, config.data(), sizeof configRecord);
        std::filesystem::current_path(work);
        StartHeadlessBackend({});
        InitScreen();
    }
    void TearDown() override {
        if (AreaFile.fd >= 0) CloseAreaFile();
        EmptyWindowStack();
        StopHeadlessBackend();
        BoardTest::TearDown();
    }
};
