// The sort order against a plain stable sort of the folded texts: random
// texts from a few characters (so that many share their first eight bytes
// or are equal), with zeros, bytes above 127 and both cases of a letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "data/area_sort.h"
#include "data/text_fold.h"

namespace {

std::vector<int32_t> ReferenceOrder(const std::vector<std::string>& texts, bool reverse) {
    std::vector<std::string> folded;
    for (const std::string& t : texts) folded.push_back(FoldCase(t));
    const auto less = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char p, char q) {
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
        });
    };
    std::vector<int32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        const std::string& a = folded[static_cast<size_t>(x)];
        const std::string& b = folded[static_cast<size_t>(y)];
        return reverse ? less(b, a) : less(a, b);
    });
    return order;
}

TEST(SortedOrder, AgreesWithAStableSortOfTheFoldedTexts) {
    std::mt19937 random(7);
    const std::string alphabet("aA\x00\x8E\x84zZ ", 8);
    for (int round = 0; round < 200; ++round) {
        const size_t count = 1 + random() % 300;
        std::vector<AreaRecord> areas(count);
        std::vector<std::string> texts;
        for (AreaRecord& a : areas) {
            std::string text(random() % 14, ' ');  // some longer than eight
            for (char& c : text) c = alphabet[random() % alphabet.size()];
            Assign(a.description, text);
            texts.push_back(text);
        }
        for (const bool reverse : {false, true}) {
            ASSERT_EQ(SortedOrder(areas, SortKey::Description, reverse), ReferenceOrder(texts, reverse))
                << "round " << round << (reverse ? " reversed" : "");
        }
    }
}

// Descriptions sort as they show: without their colour codes.
TEST(SortedOrder, DescriptionsWithoutTheirColourCodes) {
    std::vector<AreaRecord> areas(3);
    Assign(areas[0].description, "`0Fzebra");
    Assign(areas[1].description, "Apple");
    Assign(areas[2].description, "`0Cmango");
    EXPECT_EQ(SortedOrder(areas, SortKey::Description, false), (std::vector<int32_t>{1, 2, 0}));
}

}  // namespace
