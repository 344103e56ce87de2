// Areas put in a new order in place: the order given, every byte of every
// record along with it, the tags too, the bytes after the last record kept;
// and a stop at any copy, whole or cut, loses no area.
#include "data/area_permute.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <string>

#include "data/area_sort.h"
#include "ops/ops_support.h"

namespace {

class Permute : public WorkCopyTest {
protected:
    // Writes a fresh area file whose records all differ by name and number, opens it and tags
    // every third area. The inner block closes the stream, so every byte is on disk before
    // OpenAreaFile reads it. The five bytes of the tail are less than a record and must not count
    // as one.
    void MakeNumbered(int32_t count, bool tail) {
        original.clear();
        for (int32_t i = 0; i < count; ++i) original.push_back(MakeArea(i, "N" + std::to_string(i), "F" + std::to_string(i)));
        {
            std::ofstream out(dir.path / "FAREAS.DAX", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(original.data()),
                      static_cast<std::streamsize>(original.size() * sizeof(AreaRecord)));
            if (tail) out << "tail!";
        }
        ASSERT_TRUE(OpenAreaFile());
        UntagAll();
        for (int32_t i = 0; i < count; i += 3) SetTag(i);
    }
    // The order comes from the seed alone, so a failing run can be repeated.
    static std::vector<int32_t> Shuffled(int32_t count, unsigned seed) {
        std::vector<int32_t> order(static_cast<size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        std::mt19937 rng(seed);
        std::shuffle(order.begin(), order.end(), rng);
        return order;
    }
};

TEST_F(Permute, EveryRecordGoesWhereTheOrderSaysWithItsTag) {
    for (const bool tail : {false, true}) {
        constexpr int32_t n = 700;
        MakeNumbered(n, tail);
        const std::vector<int32_t> order = Shuffled(n, tail ? 7 : 3);
        const auto before = ReadAll(dir.path / "FAREAS.DAX");
        // Taken before the call, because PermuteAreas moves the tags along with the records.
        std::vector<bool> tags(n);
        for (int32_t i = 0; i < n; ++i) tags[static_cast<size_t>(i)] = IsTagged(i);
        PermuteAreas(order);
        const auto after = ReadAll(dir.path / "FAREAS.DAX");
        ASSERT_EQ(after.size(), before.size());
        for (int32_t i = 0; i < n; ++i) {
            const auto at = static_cast<size_t>(i) * sizeof(AreaRecord);
            // order[i] names the old place of the record that ends up at i: with order[0] = 5,
            // slot 0 must hold the bytes and the tag of old record 5.
            const auto from = static_cast<size_t>(order[static_cast<size_t>(i)]) * sizeof(AreaRecord);
            ASSERT_TRUE(std::equal(after.begin() + static_cast<long>(at), after.begin() + static_cast<long>(at + sizeof(AreaRecord)),
                                   before.begin() + static_cast<long>(from)))
                << "record " << i;
            EXPECT_EQ(IsTagged(i), tags[static_cast<size_t>(order[static_cast<size_t>(i)])]) << i;
        }
        // Without a tail both ranges are empty and the check passes by itself.
        EXPECT_TRUE(std::equal(after.end() - (tail ? 5 : 0), after.end(), before.end() - (tail ? 5 : 0))) << "the tail";
        // Back again.
        PermuteAreas(InverseOrder(order));
        EXPECT_EQ(ReadAll(dir.path / "FAREAS.DAX"), before);
        CloseAreaFile();
    }
}

// Stopped at a copy (before it, cut at its first page boundary, or after
// it), the work copy holds every area whole and one slot at most that is
// no area of its own.
TEST_F(Permute, StoppedAtAnyCopyNoAreaIsLost) {
    constexpr int32_t n = 40;
    const std::vector<int32_t> order = Shuffled(n, 11);
    MakeNumbered(n, false);
    // A first run with a budget too large to run out counts the writes: what is missing from it
    // afterwards is the total, and each write below that is then tried as the stopping point.
    fileFaults.writesBeforeStop = 1 << 30;
    PermuteAreas(order);
    const int64_t total = (1 << 30) - fileFaults.writesBeforeStop;
    fileFaults = FileFaults{};
    CloseAreaFile();
    for (const int cut : {-1, 0}) {
        for (int64_t stop = 0; stop < total; ++stop) {
            MakeNumbered(n, false);
            // Keyed by the full bytes of a record, so a slot cut in the middle matches no area.
            std::map<std::string, int32_t> areaOf;
            for (int32_t i = 0; i < n; ++i)
                areaOf[std::string(reinterpret_cast<const char*>(&original[static_cast<size_t>(i)]), sizeof(AreaRecord))] = i;
            fileFaults.writesBeforeStop = stop;
            fileFaults.cutAtPageBoundary = cut;
            EXPECT_THROW(PermuteAreas(order), ProgramExit) << stop;
            // Reset before anything else touches files, or the next round's setup would meet the
            // same stop.
            fileFaults = FileFaults{};
            const auto bytes = ReadAll(dir.path / "FAREAS.DAX");
            std::vector<int> seen(n, 0);
            int bad = 0;
            for (size_t at = 0; at < bytes.size(); at += sizeof(AreaRecord)) {
                const std::string slot(reinterpret_cast<const char*>(bytes.data() + at), std::min(sizeof(AreaRecord), bytes.size() - at));
                const auto found = areaOf.find(slot);
                // Only the first sighting of an area counts as its slot; a second copy of it is as
                // bad as a torn one. As 40 areas need 40 slots, one bad slot with none lost means
                // that the file is longer by a slot for the moment.
                if (found != areaOf.end() && seen[static_cast<size_t>(found->second)]++ == 0) continue;
                ++bad;
            }
            for (int32_t i = 0; i < n; ++i) EXPECT_GE(seen[static_cast<size_t>(i)], 1) << "area " << i << " lost at stop " << stop;
            EXPECT_LE(bad, 1) << "stop " << stop << ", cut " << cut;
            CloseAreaFile();
        }
    }
}

}  // namespace
