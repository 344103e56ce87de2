/*
 * Checks sorting against a simple model and insertion against orders written out by hand. Each
 * sort round writes a random area file, tags some positions, works out the expected order and then
 * compares records, tags, the followed area and the file size. The insert tests build small
 * lettered files and read the result back as letters. The open file and the tags are global, so
 * every sort round has to reset both before it begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "data/text_fold.h"
#include "ops/insert_area.h"
#include "ops/sort_areas.h"
#include "ops/ops_support.h"

namespace {

class SortModel : public WorkCopyTest {};

// The descriptions of a random board: short, from letters that repeat and
// differ in case only, so that ties and folding both matter.
std::string RandomDescription(std::mt19937& rng) {
    static const std::string letters = "aAbB\x84\x8e";  // a, b and a-umlaut in both cases
    std::string d;
    // The six letters fold to three, which leaves at most 3 + 9 + 27 = 39 different keys for up to
    // 40 areas, so ties are common.
    const int length = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int i = 0; i < length; ++i) d += letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(rng)];
    return d;
}

// What the sort should make: the chosen positions (the tagged ones, or all)
// take their own areas in a stable order of the folded descriptions.
std::vector<int32_t> ModelOrder(const std::vector<AreaRecord>& areas, const std::vector<bool>& tagged, bool reverse) {
    std::vector<int32_t> positions;
    const bool anyTagged = std::find(tagged.begin(), tagged.end(), true) != tagged.end();
    for (size_t i = 0; i < areas.size(); ++i)
        if (!anyTagged || tagged[i]) positions.push_back(static_cast<int32_t>(i));
    std::vector<int32_t> sorted = positions;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int32_t a, int32_t b) {
        const std::string ka = FoldCase(Text(areas[static_cast<size_t>(a)].description));
        const std::string kb = FoldCase(Text(areas[static_cast<size_t>(b)].description));
        // Reversing swaps the operands rather than the finished list, so equal keys keep their
        // file order in both directions.
        return reverse ? kb < ka : ka < kb;
    });
    std::vector<int32_t> order(areas.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    // order[i] is the old position of the area that ends in slot i. With b, x, a in slots 0 to 2
    // and slots 0 and 2 tagged, positions is {0, 2}, sorted is {2, 0} and order becomes {2, 1, 0}.
    for (size_t k = 0; k < positions.size(); ++k) order[static_cast<size_t>(positions[k])] = sorted[k];
    return order;
}

TEST_F(SortModel, RandomTaggedSetsEndAsAStableSortAmongTheirPositions) {
    // A fixed seed repeats the same rounds on each run with the same standard library, so the
    // traced round number finds a failure again.
    std::mt19937 rng(20261225);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int count = std::uniform_int_distribution<int>(1, 40)(rng);
        original.clear();
        // The numbered file names keep areas with equal descriptions apart, so the byte comparison
        // below notices a tie that changed places.
        for (int i = 0; i < count; ++i) original.push_back(MakeArea(i, RandomDescription(rng), "F" + std::to_string(i)));
        std::ofstream(dir.path / "FAREAS.DAX", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size() * sizeof(AreaRecord)));
        if (AreaFile.fd >= 0) CloseFile(AreaFile);
        ASSERT_TRUE(OpenAreaFile());
        UntagAll();
        taggedCount = 0;
        std::vector<bool> tagged(static_cast<size_t>(count));
        const int chance = std::uniform_int_distribution<int>(0, 2)(rng);  // none, some, most tagged
        for (int i = 0; i < count; ++i) {
            // A draw from 0 to 2 below chance tags about a third of the areas for 1 and two thirds
            // for 2.
            tagged[static_cast<size_t>(i)] = chance > 0 && std::uniform_int_distribution<int>(0, 2)(rng) < chance;
            if (tagged[static_cast<size_t>(i)]) {
                SetTag(i);
                ++taggedCount;
            }
        }
        const bool reverse = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
        const int32_t follow = std::uniform_int_distribution<int32_t>(0, count - 1)(rng);

        const std::vector<int32_t> order = ModelOrder(original, tagged, reverse);
        const int32_t followed = SortAreas(SortKey::Description, reverse, follow);

        const std::vector<AreaRecord> after = Records();
        ASSERT_EQ(after.size(), original.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const AreaRecord& want = original[static_cast<size_t>(order[i])];
            EXPECT_EQ(std::memcmp(&after[i], &want, sizeof want), 0) << "slot " << i;
            // A tag travels with its area, so slot i must carry the tag of the position its area
            // came from.
            EXPECT_EQ(IsTagged(static_cast<int32_t>(i)), tagged[static_cast<size_t>(order[i])]) << "tag of slot " << i;
        }
        // SortAreas returns the new slot of the followed area, and order leads from there back to
        // the old one.
        EXPECT_EQ(order[static_cast<size_t>(followed)], follow) << "the cursor's area";
        EXPECT_EQ(FileSizeBytes(AreaFile), static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(AreaRecord)))
            << "the spare slot is gone";
    }
}

class InsertMany : public WorkCopyTest {};

TEST_F(InsertMany, TheNewAreasStandAtThePositionAndAreTheOnlyOnesTagged) {
    Make("ABCDE");
    Tag("BE");
    const std::vector<AreaRecord> added = {MakeArea(7, "X", "FX"), MakeArea(8, "Y", "FY")};
    // Positions count from 0: X takes slot 2, Y slot 3, and C moves from slot 2 to 4. The earlier
    // tags on B and E must be gone.
    InsertAreas(2, added);
    EXPECT_EQ(Order(), "ABXYCDE");
    EXPECT_EQ(Tagged(), "XY");
    EXPECT_EQ(taggedCount, 2);
    const auto recs = Records();
    EXPECT_EQ(std::memcmp(&recs[2], &added[0], sizeof(AreaRecord)), 0);
    EXPECT_EQ(std::memcmp(&recs[3], &added[1], sizeof(AreaRecord)), 0);
}

TEST_F(InsertMany, AfterTheLastArea) {
    Make("AB");
    // A position equal to the area count appends, with no area to move.
    InsertAreas(2, {MakeArea(7, "X", "FX")});
    EXPECT_EQ(Order(), "ABX");
    EXPECT_EQ(Tagged(), "X");
}

}  // namespace
