// Text from the file system made safe for a terminal, and the lines a
// session prints on standard error after it has given the terminal back.
#include "platform/shown_text.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "terminal/cp437.h"
#include "platform/files.h"
#include "support/guards.h"
#include "support/scratch_dir.h"
#include "support/showable.h"

namespace {

namespace fs = std::filesystem;

TEST(ShownText, ShowsEachKindOfByte) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"/srv/bbs/files/area1", "/srv/bbs/files/area1"},
        {"/srv/caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x93\x81", "/srv/café/€/📁"},
        {"\xC2\xA0\xC2\xBF", "\u00A0¿"},  // just past the C1 controls
        // C0 controls and DEL as code page 437 draws them
        {"/x\x1B]0;owned\x07/y", "/x←]0;owned•/y"},
        {"\x1B[2J\x1B[H", "←[2J←[H"},
        {"a\nb\tc\rd", "a◙b○c♪d"},
        {"\x7F", "⌂"},
        {std::string("a\0b", 3), "a b"},
        // C1 controls, written as UTF-8
        {"\xC2\x9B" "2J", "\uFFFD2J"},
        {"\xC2\x80\xC2\x85\xC2\x9F", "\uFFFD\uFFFD\uFFFD"},
        // bytes that are no UTF-8: one replacement each
        {"\x9B" "2J", "\uFFFD2J"},
        {"bad\xFFname", "bad\uFFFDname"},
        {"\xC0\x80", "\uFFFD\uFFFD"},          // overlong NUL
        {"\xC1\x9B", "\uFFFD\uFFFD"},          // overlong ESC
        {"\xE0\x82\x9B", "\uFFFD\uFFFD\uFFFD"},  // overlong C1
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xF5\x80", "\uFFFD\uFFFD"},
        {"\xE2\x82", "\uFFFD\uFFFD"},          // cut short at the end
        {"\xE2\x82/", "\uFFFD\uFFFD/"},        // and before a name
        {"\xC3\x1B", "\uFFFD←"},               // a control in the middle of a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText(c.text), c.shown) << ::testing::PrintToString(c.text);
    }
}

// Every text of one and two bytes, and of three among the bytes where
// UTF-8's rules change, comes out showable; text that was showable already
// comes out unchanged.
TEST(ShownText, EveryShortTextComesOutShowable) {
    std::vector<std::string> texts;
    for (int a = 0; a < 256; ++a) {
        texts.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    const unsigned char edges[] = {0x00, 0x1B, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9B, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                   0xC2, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (const unsigned char a : edges) {
        for (const unsigned char b : edges) {
            for (const unsigned char c : edges) {
                texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
            }
        }
    }
    int failures = 0;
    for (const std::string& text : texts) {
        const std::string shown = ShownText(text);
        const bool showable = Showable(shown);
        const bool wasShowable = Showable(text);
        if (!showable || (wasShowable && shown != text)) {
            ADD_FAILURE() << ::testing::PrintToString(text) << " shown as " << ::testing::PrintToString(shown);
            if (++failures == 10) return;
        }
    }
}

// The board's text turned into UTF-8 (as list shows it) passes as it is,
// and shows each control byte as the same picture.
TEST(ShownText, AgreesWithTheBoardsOwnText) {
    std::string everyByte;
    for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
    const std::string board = Cp437TextToUtf8(everyByte);
    EXPECT_EQ(ShownText(board), board);
    for (int i = 1; i < 0x20; ++i) {
        EXPECT_EQ(ShownText(std::string(1, static_cast<char>(i))), Cp437ToUtf8(static_cast<uint8_t>(i))) << i;
    }
}

// A session prints these after the terminal is back: a path there comes
// from CONFIG.VP's data path, and from DAXOR_DRIVES and the working
// directory, which may hold any bytes. Drive C here is a directory whose
// name is no UTF-8 and holds a C1 control ("\x9B" alone and "\xC2\x9B"
// are CSI to a terminal that reads C1 codes).
class FailureReport : public ::testing::Test {
protected:
    ScratchDir tree;
    fs::path drive = tree.path / "bad\x9B\xFF\xC2\x9B";
    EnvGuard drives{"DAXOR_DRIVES"};
    void SetUp() override {
        fs::create_directory(drive);
        setenv("DAXOR_DRIVES", ("C=" + drive.string()).c_str(), 1);
        StartHeadlessBackend({});
    }
    void TearDown() override { StopHeadlessBackend(); }
};

TEST_F(FailureReport, FileFailureShowsNoControl) {
    NoteFileFailure("C:\\DATA\x1B]0;owned\x07\\FAREAS.DAT", ENOENT);
    const std::string& report = LastFatalReport();
    EXPECT_TRUE(Showable(report));
    EXPECT_NE(report.find("/bad\uFFFD\uFFFD\uFFFD/DATA←]0;owned•/FAREAS.DAT: No such file or directory"),
              std::string::npos)
        << report;
}

// The run-time error line names the file by its board path, which is code
// page 437 as the board stores it.
TEST_F(FailureReport, IoFailureShowsTheBoardPathAsTheBoardDoes) {
    DataFile f;
    f.name = "C:\\BBS\\\x9A" "BER\x1B[2J\\FAREAS.DAT";
    f.fd = open(tree.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(f.fd, 0);
    char buf[4];
    try {
        ReadBytes(f, buf, sizeof buf);
        ADD_FAILURE() << "reading a directory returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, EISDIR);
    }
    close(f.fd);
    const std::string& report = LastIoReport();
    EXPECT_TRUE(Showable(report));
    EXPECT_NE(report.find("on C:\\BBS\\ÜBER←[2J\\FAREAS.DAT"), std::string::npos) << report;
}

}  // namespace
