// Block moves on work copies of a few blocks' length, where block
// boundaries, overlaps and the order of the writes show.
#include "data/area_blocks.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "ops/delete_areas.h"
#include "ops/insert_area.h"
#include "ops/move_tagged.h"
#include "ops/ops_support.h"
#include "support/watchdog.h"

namespace {

constexpr int32_t kBlock = kAreaBlockRecords;
constexpr std::chrono::seconds kStoppedEverywhereTimeLimit{120};

class BlockMove : public WorkCopyTest {
protected:
    // Areas "0", "1", ... each with its own host bytes; every seventh
    // record and the records around the first block boundary are tagged,
    // so that tags and bytes cannot line up by accident.
    void MakeNumbered(int32_t count) {
        original.clear();
        for (int32_t i = 0; i < count; ++i) original.push_back(MakeArea(i, std::to_string(i), "F" + std::to_string(i)));
        std::ofstream(dir.path / "FAREAS.DAX", std::ios::binary)
            .write(reinterpret_cast<const char*>(original.data()),
                   static_cast<std::streamsize>(original.size() * sizeof(AreaRecord)));
        ASSERT_TRUE(OpenAreaFile());
        UntagAll();
        for (int32_t i = 0; i < count; ++i)
            if (i % 7 == 0 || (i >= kBlock - 2 && i <= kBlock + 1)) SetTag(i);
    }
    static std::string RecordKey(const AreaRecord& r) { return {reinterpret_cast<const char*>(&r), sizeof r}; }
    // Writes the operation makes, counted by the fault seam.
    int64_t CountWrites(const std::function<void()>& operation) {
        constexpr int64_t plenty = 1 << 30;
        fileFaults.writesBeforeStop = plenty;
        operation();
        const int64_t writes = plenty - fileFaults.writesBeforeStop;
        fileFaults.writesBeforeStop = -1;
        return writes;
    }
};

TEST_F(BlockMove, LandsAsAnOverlappingCopyWouldWithTheTags) {
    struct Case {
        const char* name;
        int32_t records, from, count, to;
    };
    const int32_t n = 2 * kBlock + 300;
    const Case cases[] = {
        {"up one, whole file, growing", n, 0, n, 1},
        {"down one, whole file", n, 1, n - 1, 0},
        {"up one from the middle", n, 300, n - 300, 301},
        {"up by more than a block, overlapping", n, 0, 2 * kBlock, kBlock + 100},
        {"down by exactly a block", n, kBlock, n - kBlock, 0},
        {"up, exactly two blocks", n, 0, 2 * kBlock, 5},
        {"down, one block and one record", n, 10, kBlock + 1, 3},
        {"up, one block exactly, within the file", n, 7, kBlock, 9},
        {"up, far beyond the end", n, n - 300, 300, n + kBlock},
        {"nothing to move", n, 20, 0, 40},
        {"onto itself", n, 20, 100, 20},
    };
    for (const Case& c : cases) {
        MakeNumbered(c.records);
        // What a copy through a buffer of the whole run gives.
        std::vector<AreaRecord> expect = original;
        std::vector<bool> tags(static_cast<size_t>(kMaxAreas));
        for (int32_t i = 0; i < kMaxAreas; ++i) tags[static_cast<size_t>(i)] = IsTagged(i);
        const auto tagsBefore = tags;
        expect.resize(std::max<size_t>(expect.size(), static_cast<size_t>(c.to + c.count)));
        for (int32_t i = 0; i < c.count; ++i) {
            expect[static_cast<size_t>(c.to + i)] = original[static_cast<size_t>(c.from + i)];
            tags[static_cast<size_t>(c.to + i)] = tagsBefore[static_cast<size_t>(c.from + i)];
        }

        std::vector<int32_t> reported;
        const int64_t writes =
            CountWrites([&] { MoveAreas(c.from, c.count, c.to, [&](int32_t moved) { reported.push_back(moved); }); });

        const auto recs = Records();
        ASSERT_EQ(recs.size(), expect.size()) << c.name;
        for (size_t i = 0; i < recs.size(); ++i) {
            // Records of a hole the move leaves beyond the old end are the
            // file system's zeros; only those of a real record count.
            if (i >= original.size() && (i < static_cast<size_t>(c.to) || c.count == 0)) continue;
            ASSERT_EQ(std::memcmp(&recs[i], &expect[i], sizeof recs[i]), 0) << c.name << ": record " << i;
        }
        for (int32_t i = 0; i < kMaxAreas; ++i)
            ASSERT_EQ(IsTagged(i), tags[static_cast<size_t>(i)]) << c.name << ": tag " << i;

        const bool moves = c.count > 0 && c.from != c.to;
        // The progress adds up to the run, a block at a time; records
        // landing beyond the end come first, in blocks of their own.
        const auto blocks = [](int32_t records) { return (records + kBlock - 1) / kBlock; };
        const int32_t growing = c.to > c.from ? std::clamp(c.to + c.count - c.records, 0, c.count) : 0;
        const int32_t blockCount = moves ? blocks(growing) + blocks(c.count - growing) : 0;
        EXPECT_EQ(reported.size(), static_cast<size_t>(blockCount)) << c.name;
        // Moving down, one write per block. (Moving up onto its own source
        // goes record by record through the work copy's mapping, which the
        // stops below take apart.)
        if (c.to < c.from || !moves) {
            EXPECT_EQ(writes, blockCount) << c.name;
        }
        for (size_t k = 0; k < reported.size(); ++k) {
            const int32_t before = k == 0 ? 0 : reported[k - 1];
            EXPECT_GT(reported[k], before) << c.name;
            EXPECT_LE(reported[k] - before, kBlock) << c.name;
        }
        if (moves) {
            EXPECT_EQ(reported.back(), c.count) << c.name;
        }
        CloseFile(AreaFile);
    }
}

// Stopped dead at a write the operation makes (a write, or a record copied
// through the mapping), before it, at the first or the last page boundary
// inside it (where a kill stops a write; a copied record is cut there or
// landed whole), a work copy of a few blocks still holds every area intact
// at least once and at most one slot that is no area of its own: a second
// copy, whole or torn. A removed area may be gone, and a new area is one of
// the work copy's. The first and last writes are all tried, and a spread
// of those between.
TEST_F(BlockMove, StoppedAnywhereInAnyWriteNoAreaIsLost) {
    // Some three thousand runs of an operation: 3 s here, two minutes in
    // the sanitized build.
    SetTestTimeLimit(kStoppedEverywhereTimeLimit);
    struct Case {
        const char* name;
        std::function<void()> operation;
        int32_t removed;  // the area that may be gone, or -1
    };
    const int32_t n = 2 * kBlock + 300;
    const Case cases[] = {
        {"insert at 0", [] { InsertArea(0); }, -1},
        {"insert after the first block", [] { InsertArea(kBlock + 3); }, -1},
        {"remove 0", [] { RemoveArea(0); }, 0},
        {"remove in the first block", [] { RemoveArea(kBlock - 1); }, kBlock - 1},
        {"move up across blocks", [n] { MoveArea(3, n - 1); }, -1},
        {"move down across blocks", [n] { MoveArea(n - 2, 1); }, -1},
    };
    for (const Case& c : cases) {
        MakeNumbered(n);
        const int64_t total = CountWrites(c.operation);
        CloseFile(AreaFile);
        EmptyWindowStack();
        std::vector<int64_t> stops;
        for (int64_t w = 0; w < total; w += (w < 8 || w > total - 8) ? 1 : 29) stops.push_back(w);
        for (const int cut : {-1, 0, 1 << 20}) {
            for (const int64_t writes : stops) {
                MakeNumbered(n);
                std::map<std::string, int32_t> areaOf;
                for (int32_t i = 0; i < n; ++i) areaOf[RecordKey(original[static_cast<size_t>(i)])] = i;
                fileFaults.writesBeforeStop = writes;
                fileFaults.cutAtPageBoundary = cut;
                bool stopped = false;
                try {
                    c.operation();
                } catch (const ProgramExit&) {
                    stopped = true;
                }
                fileFaults = FileFaults{};
                EmptyWindowStack();
                const std::string run = std::string(c.name) + ", cut " + std::to_string(cut) + ", stopped at write " +
                                        std::to_string(writes);
                std::vector<int> seen(static_cast<size_t>(n), 0);
                int notAnArea = 0;
                const auto bytes = ReadAll(dir.path / "FAREAS.DAX");
                for (size_t at = 0; at < bytes.size(); at += sizeof(AreaRecord)) {
                    const size_t len = std::min(sizeof(AreaRecord), bytes.size() - at);
                    const std::string slot(reinterpret_cast<const char*>(bytes.data() + at), len);
                    const auto found = areaOf.find(slot);
                    if (found != areaOf.end() && seen[static_cast<size_t>(found->second)]++ == 0) continue;
                    if (len == sizeof(AreaRecord) && slot.compare(1, 23, kNewAreaDescription) == 0) continue;
                    ++notAnArea;
                }
                for (int32_t i = 0; i < n; ++i) {
                    if (i == c.removed) continue;
                    EXPECT_GE(seen[static_cast<size_t>(i)], 1) << run << ": area " << i << " lost";
                }
                EXPECT_LE(notAnArea, 1) << run;
                EXPECT_TRUE(stopped) << run;
                CloseFile(AreaFile);
            }
        }
    }
}

// A disk that fills while an insertion grows the file ends the program
// with a short write (101) before any area has been overwritten. (Only the
// growth of a file needs new room: overwriting its records needs none.)
TEST_F(BlockMove, AFullDiskStopsAnInsertionBeforeItOverwritesAnything) {
    const int32_t n = 2 * kBlock + 300;
    for (int64_t budget : {int64_t{0}, int64_t{sizeof(AreaRecord) - 1}}) {
        MakeNumbered(n);
        fileFaults.writeBudget = budget;
        int code = 0;
        try {
            InsertArea(0);
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        fileFaults = FileFaults{};
        EmptyWindowStack();
        EXPECT_EQ(code, 101) << budget;
        EXPECT_NE(LastIoReport().find("run-time error 101"), std::string::npos) << LastIoReport();
        const auto recs = Records();
        ASSERT_GE(recs.size(), static_cast<size_t>(n)) << budget;
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(std::memcmp(&recs[static_cast<size_t>(i)], &original[static_cast<size_t>(i)], sizeof(AreaRecord)), 0)
                << "budget " << budget << ": record " << i;
        CloseFile(AreaFile);
    }
}

// Block by block, the bars show the pictures they would show record by
// record, in the same order: each record's step whose picture differs from
// the step before it.
TEST_F(BlockMove, BarsShowEveryPictureOfTheRecordByRecordBar) {
    const int32_t n = 2 * kBlock + 300;
    struct Case {
        const char* name;
        std::function<void()> operation;
        int32_t total;
    };
    const Case cases[] = {
        {"insert at 0", [] { InsertArea(0); }, n},
        {"insert at 100", [] { InsertArea(100); }, n - 100},
        {"remove 0", [] { RemoveArea(0); }, n - 1},
    };
    for (const Case& c : cases) {
        // The bar drawn for every step, one by one, kept where its picture
        // changes.
        calls.clear();
        for (int32_t done = 0; done < c.total; ++done) ShowProgress(done, c.total, kLowerBar);
        std::vector<std::pair<int32_t, int>> pictures;
        for (const auto& call : calls)
            if (pictures.empty() || pictures.back().second != call.cells) pictures.push_back({call.done, call.cells});

        MakeNumbered(n);
        calls.clear();
        c.operation();
        std::vector<std::pair<int32_t, int>> drawn;
        for (const auto& call : calls) {
            EXPECT_EQ(call.total, c.total) << c.name;
            drawn.push_back({call.done, call.cells});
        }
        EXPECT_EQ(drawn, pictures) << c.name;
        CloseFile(AreaFile);
    }
}

}  // namespace
