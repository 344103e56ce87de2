#include "app/cache_check.h"

#include <gtest/gtest.h>

#include "support/screen_support.h"
#include "ui/screen_primitives.h"

namespace {

TEST(CacheWarning, BoxAndTextsAsDesigned) {
    InitScreen();
    FillScreen('.', 0x07);
    ShowCacheWarning();
    EXPECT_EQ(CellChar(4, 10), 0xDA);
    EXPECT_EQ(CellAttr(4, 10), 0x4C);
    EXPECT_EQ(CellAttr(18, 71), 0x48);
    EXPECT_EQ(CellAttr(19, 12), 0x08);  // the shadow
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
        const int first = 41 - static_cast<int>(t.size() / 2);
        EXPECT_EQ(RowBytes(row, first, first + static_cast<int>(t.size()) - 1), t) << row;
        EXPECT_EQ(CellAttr(row, first), 0x4F) << row;
    }
}

}  // namespace
