/*
 * Checks the disk cache warning twice: drawn straight onto the screen buffer, then as a whole
 * program run meets it. The first test compares frame, colours and each text row with fixed cells.
 * The second runs the program once in an ordinary directory and once on a synchronous mount, then
 * compares the recorded frames, so the plain run serves as the reference for what follows the
 * warning.
 */
#include "app/cache_check.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

#include "platform/disk_cache.h"
#include "platform/keyboard.h"
#include "support/board_test.h"
#include "support/program_runner.h"
#include "support/scratch_dir.h"
#include "support/screen_support.h"
#include "ui/screen_primitives.h"

namespace fs = std::filesystem;

namespace {

TEST(CacheWarning, BoxAndTextsAsDesigned) {
    InitScreen();
    // Dots behind the box make the blank rows below meaningful: a row the box failed to clear
    // would still show them.
    FillScreen('.', 0x07);
    ShowCacheWarning();
    EXPECT_EQ(CellChar(4, 10), 0xDA);
    EXPECT_EQ(CellAttr(4, 10), 0x4C);
    EXPECT_EQ(CellAttr(18, 71), 0x48);
    EXPECT_EQ(CellAttr(19, 12), 0x08);  // the shadow
    // Entry 0 belongs to row 5 and entry 12 to row 17; nullptr marks a row that must be blank.
    const char* lines[] = {nullptr, "* WARNING *", nullptr, "SmartDrv or NCache were not detected!", nullptr,
                           "This program make all data modifications directly on disk.",
                           "It is HIGHLY recommended that you install a cache system",
                           "before running this program. It will increase the",
                           "of the program by 500% or more.", nullptr,
                           "If you are using other cache system that was not detected,",
                           "ignore this warning message.", nullptr};
    for (int row = 5; row <= 17; ++row) {
        const char* text = lines[row - 5];
        const std::string inside = RowBytes(row, 11, 70);
        if (text == nullptr) {
            EXPECT_EQ(inside, std::string(60, ' ')) << row;
            continue;
        }
        const std::string t = text;
        // Integer division sets the centring: the 11 characters of "* WARNING *" start at 41 - 5 =
        // 36 and end at 46.
        const int first = 41 - static_cast<int>(t.size() / 2);
        EXPECT_EQ(RowBytes(row, first, first + static_cast<int>(t.size()) - 1), t) << row;
        EXPECT_EQ(CellAttr(row, first), 0x4F) << row;
    }
}

// On a disk that writes every change through, the warning comes first and
// stays until a key; that key only dismisses it, and the session then looks
// and goes on as it does on any other disk.
class CacheWarningAtStart : public BoardTest {};

TEST_F(CacheWarningAtStart, HeldUntilAKeyThatGoesNoFurther) {
    WriteTheBoard();
    {
        // The check takes no path and looks at the current directory, hence the move into work
        // first. Were work itself written through, the plain run would no longer be a reference
        // without the warning.
        CwdGuard cwd;
        fs::current_path(work);
        if (CurrentFileSystemWritesThrough()) GTEST_SKIP() << work << " is itself on a disk that writes through";
    }
    const RunResult plain = RunProgramWith(work, Typed({key::Esc, key::LowerN}));
    ASSERT_FALSE(plain.scriptExhausted) << plain.failure;
    ASSERT_EQ(plain.frames.size(), 2u);

    const fs::path syncWork = scratch.path / "sync";
    fs::create_directory(syncWork);
    // Has to outlive the second run, so it stays in the test's own scope.
    const ScratchMount disk(syncWork, MS_SYNCHRONOUS);
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Down, were it passed on, would move the highlight off the first area.
    const RunResult warned = RunProgramWith(syncWork, Typed({key::Down, key::Esc, key::LowerN}));
    ASSERT_FALSE(warned.scriptExhausted) << warned.failure;
    EXPECT_EQ(warned.exitCode, 0);
    // One frame for each key: the warning, the main screen, the question.
    ASSERT_EQ(warned.frames.size(), 3u);

    const std::string warning = "SmartDrv or NCache were not detected!";
    // 37 characters, so columns 23 to 59, on row 8 as in the test above.
    const int from = 41 - static_cast<int>(warning.size() / 2);
    const int to = from + static_cast<int>(warning.size()) - 1;
    EXPECT_EQ(FrameText(warned.frames[0], 8, from, to), warning);
    EXPECT_NE(FrameText(plain.frames[0], 8, from, to), warning);
    EXPECT_EQ(warned.frames[1], plain.frames[0]) << "the main screen after the key";
    EXPECT_EQ(warned.frames[2], plain.frames[1]) << "the question after Esc";
}

}  // namespace
