/*
 * Checks the bitmap of tagged records: where a record number lands, and that single and bulk
 * changes touch only their own bits. All tests share the global TagSet, so the fixture empties it
 * before and after each one. Two tests also read its raw bytes, which pins the bit order.
 */
#include "data/tag_set.h"

#include <gtest/gtest.h>

namespace {

class Tags : public ::testing::Test {
protected:
    void SetUp() override { UntagAll(); }
    void TearDown() override { UntagAll(); }
};

TEST_F(Tags, TheLowestRecordOfEachByteTakesTheHighBit) {
    struct Case {
        int32_t n;
        int byte, bit;
    };
    // The byte is n / 8 and the bit 7 - n % 8: 8 gives byte 1, bit 7.
    const Case cases[] = {{0, 0, 7}, {1, 0, 6}, {7, 0, 0}, {8, 1, 7}, {31999, 3999, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TagByteIndex(c.n), c.byte) << c.n;
        EXPECT_EQ(TagBitIndex(c.n), c.bit) << c.n;
    }
    SetTag(0);
    EXPECT_EQ(TagSet[0], 0x80);
    SetTag(7);
    EXPECT_EQ(TagSet[0], 0x81);
    EXPECT_FALSE(IsTagged(8));
    EXPECT_TRUE(IsTagged(7));
}

TEST_F(Tags, ClearingOneKeepsTheOtherBitsOfItsByte) {
    for (int n = 8; n < 16; ++n) SetTag(n);
    ClearTag(11);
    // Record 11 is bit 4 of byte 1, so 0xFF loses 0x10.
    EXPECT_EQ(TagSet[1], 0xEF);
    EXPECT_TRUE(IsTagged(10));
    EXPECT_TRUE(IsTagged(12));
}

TEST_F(Tags, AnyTaggedSeesEveryByteAndOutsideNumbersAreNeverTagged) {
    EXPECT_FALSE(AnyTagged());
    SetTag(31999);
    EXPECT_TRUE(AnyTagged());
    UntagAll();
    TagAll(kMaxAreas);
    EXPECT_TRUE(AnyTagged());
    EXPECT_TRUE(IsTagged(31999));
    EXPECT_FALSE(IsTagged(32000));
    EXPECT_FALSE(IsTagged(-1));
    SetTag(32000);  // outside the set: nothing is written past it
    UntagAll();
    EXPECT_FALSE(AnyTagged());
}

// "+" tags the records there are and nothing beyond: counts on and off a
// byte boundary, none, and the whole set.
TEST_F(Tags, TagAllTagsExactlyTheRecordsThereAre) {
    for (int32_t count : {0, 1, 6, 7, 8, 9, 120, 31999, kMaxAreas}) {
        SetTag(31999);  // a stale bit from before is gone afterwards
        TagAll(count);
        int32_t tagged = 0;
        for (int32_t n = 0; n < kMaxAreas; ++n) tagged += IsTagged(n) ? 1 : 0;
        EXPECT_EQ(tagged, count) << count;
        if (count > 0) {
            EXPECT_TRUE(IsTagged(count - 1)) << count;
        }
        // For kMaxAreas this number lies outside the set, so the range check answers.
        EXPECT_FALSE(IsTagged(count)) << count;
    }
}

TEST_F(Tags, ClearTagsFromKeepsEverythingBelow) {
    // 13 splits a byte: records 8 to 12 stay, 13 to 15 go.
    for (int32_t from : {0, 5, 8, 13, 31999, kMaxAreas}) {
        TagAll(kMaxAreas);
        ClearTagsFrom(from);
        // ASSERT ends the test at the first wrong bit instead of reporting thousands.
        for (int32_t n = 0; n < kMaxAreas; ++n) ASSERT_EQ(IsTagged(n), n < from) << "from " << from << " bit " << n;
    }
}

}  // namespace
