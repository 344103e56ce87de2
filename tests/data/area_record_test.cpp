/*
 * Checks the fixed-size area record at the level of its bytes: colour codes taken out of texts, a
 * record turned into a new area, damaged lengths and the byte order of words. Texts are kept as a
 * length and a fixed run of characters, read with Text and written with Assign. Several tests
 * compare raw memory with an earlier copy, because bytes behind a text's length and the host's own
 * fields must survive an edit.
 */
#include "data/area_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/sample_board.h"

namespace {

TEST(AreaRecord, StripColors) {
    struct Case {
        std::string in, out;
        std::string shown;  // with the host's codes kept, as the screen shows them
    };
    const Case cases[] = {
        {"`0E<< New added area >>", "<< New added area >>", "<< New added area >>"},
        {"", "", ""},
        {"Files`7", "Files", "Files"},
        {"A\x03" "5B", "AB", "A\x03" "5B"},
        {"`1FSysop`07 only", "Sysop only", "Sysop only"},
        // Codes that are no colour: the screen shows the backquote and the
        // character after it and loses the third.
        {"x`", "x`", "x`"},
        {"end`", "end`", "end`"},
        {"ab`X", "ab`X", "ab`X"},
        {"`1Fx`", "x`", "x`"},
        {"`G1ab", "`Gab", "`Gab"},
        {"`7G!", "`7!", "`7!"},
        {"\x03`0Ex", "0Ex", "\x03x"},
    };
    for (const auto& c : cases) {
        // By default 0x03 goes together with the character after it, so in the last case it takes
        // the backquote and leaves 0Ex. With the host's codes shown it stays, and `0E is then
        // removed as a colour.
        EXPECT_EQ(StripColors(c.in), c.out) << c.in;
        EXPECT_EQ(StripColors(c.in, HostCodes::Shown), c.shown) << c.in;
    }
}

TEST(AreaRecord, NewAreaKeepsTheHostsBytesAndTheBytesBehindEachLength) {
    AreaRecord rec = MakeArea(3, "An old area with a long description", "OLDNAME");
    rec.areaFlags = 0xFF;
    const AreaRecord old = rec;
    MakeNewArea(rec, "C:\\BBS\\FILES\\NEW\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    EXPECT_EQ(Text(rec.description), "`0E<< New added area >>");
    EXPECT_EQ(Text(rec.fileName), "");
    EXPECT_EQ(Text(rec.listHeader), "");
    EXPECT_EQ(Text(rec.filesPath), "C:\\BBS\\FILES\\NEW\\ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_EQ(Text(rec.fbPath).size(), 40u);
    EXPECT_EQ(Text(rec.sysopAcs), "s255xL");
    for (const auto* acs : {&rec.listAcs, &rec.namesAcs, &rec.uploadAcs, &rec.downloadAcs}) EXPECT_EQ(Text(*acs), "^");
    EXPECT_EQ(rec.scanType, 0);
    EXPECT_EQ(rec.areaFlags, 0);
    EXPECT_EQ(GetWord(rec.hostWord1), 0);
    EXPECT_EQ(GetWord(rec.hostWord2), 0);
    EXPECT_EQ(rec.hostByte, old.hostByte);
    EXPECT_EQ(std::memcmp(rec.hostTail, old.hostTail, sizeof rec.hostTail), 0);
    // Behind the new, shorter file name the old characters stay.
    EXPECT_EQ(std::memcmp(rec.fileName.chars, old.fileName.chars, 8), 0);
    // The new description has 23 characters, so the 17 behind it up to the capacity of 40 must
    // still be the old ones.
    EXPECT_EQ(std::memcmp(rec.description.chars + 23, old.description.chars + 23, 17), 0);
}

TEST(AreaRecord, AnOverlongLengthIsReadAsTheCapacity) {
    AreaRecord rec = MakeArea(1, "Name", "NAME");
    rec.fileName.length = 200;  // damaged data
    EXPECT_EQ(Text(rec.fileName).size(), 8u);
    const AreaRecord before = rec;
    Assign(rec.description, Text(rec.description));  // an edit that changes nothing
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
}

TEST(AreaRecord, WordsAreLittleEndian) {
    Word16 w;
    SetWord(w, 0x1234);
    EXPECT_EQ(w.bytes[0], 0x34);
    EXPECT_EQ(w.bytes[1], 0x12);
    EXPECT_EQ(GetWord(w), 0x1234);
}

}  // namespace
