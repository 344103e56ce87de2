// The history of a session's changes: random sessions of every change the
// browser makes, undone to the very first byte and redone to the last, the
// tags compared after each step; its life cycle and its bounds.
#include "data/undo_history.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/area_blocks.h"
#include "data/area_permute.h"
#include "data/area_sort.h"
#include "ops/copy_tagged.h"
#include "ops/delete_areas.h"
#include "ops/insert_area.h"
#include "ops/move_tagged.h"
#include "ops/ops_support.h"
#include "ops/tag_moves.h"

namespace {

// What the session looks like between two steps: every byte of the work
// copy, the tags and their count.
struct Snapshot {
    std::vector<uint8_t> bytes;
    std::array<uint8_t, kTagSetBytes> tags{};
    uint16_t tagged = 0;
    bool operator==(const Snapshot&) const = default;
};

class History : public WorkCopyTest {
protected:
    void TearDown() override {
        ClearHistory();
        WorkCopyTest::TearDown();
    }

    // count numbered areas, and a few bytes behind the last whole record,
    // which the history must keep as they are too.
    void MakeBoard(int32_t count, bool partialTail) {
        original.clear();
        for (int32_t i = 0; i < count; ++i) original.push_back(MakeArea(i, "A" + std::to_string(i), "F" + std::to_string(i)));
        {
            std::ofstream out(dir.path / "FAREAS.DAX", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(original.data()),
                      static_cast<std::streamsize>(original.size() * sizeof(AreaRecord)));
            if (partialTail) out << "tail";
        }
        ASSERT_TRUE(OpenAreaFile());
    }

    Snapshot Now() {
        Snapshot s;
        s.bytes = ReadAll(dir.path / "FAREAS.DAX");
        std::memcpy(s.tags.data(), TagSet, kTagSetBytes);
        s.tagged = taggedCount;
        return s;
    }

    void TagRandomly(std::mt19937& rng, int32_t count, int32_t most) {
        UntagAll();
        taggedCount = 0;
        std::uniform_int_distribution<int32_t> pick(0, count - 1);
        const int32_t n = std::uniform_int_distribution<int32_t>(1, most)(rng);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t p = pick(rng);
            if (!IsTagged(p)) {
                SetTag(p);
                ++taggedCount;
            }
        }
    }

    // One change, as the browser's keys make them, as one step. The tags
    // are set first, as a sysop tags before the key (tagging is no step);
    // before receives the session as the step found it.
    void RandomStep(std::mt19937& rng, std::string& what, Snapshot& before) {
        const int32_t count = AreaCount();
        std::uniform_int_distribution<int32_t> pick(0, std::max(count - 1, 0));
        const int kind = std::uniform_int_distribution<int>(0, 7)(rng);
        if (kind == 1) {
            UntagAll();
            taggedCount = 0;
        } else if (kind == 2 || kind == 3) {
            TagRandomly(rng, count, 6);
        } else if (kind == 4) {
            TagRandomly(rng, count, 4);
        } else if (rng() % 2 == 0) {
            TagRandomly(rng, count, 3);  // tags that the step leaves standing
        }
        before = Now();
        BeginStep();
        switch (kind) {
            case 0:
                what = "insert";
                InsertArea(pick(rng));
                break;
            case 1:
                what = "delete at the cursor";
                if (count > 1) DeleteTagged(pick(rng));
                break;
            case 2:
                what = "delete tagged";
                DeleteTagged(pick(rng));
                break;
            case 3:
                what = "move tagged";
                MoveTagged(pick(rng));
                break;
            case 4:
                what = "copy tagged";
                CopyTagged(pick(rng));
                break;
            case 5: {
                what = "global change";
                // Every area from a random one on gets a new description,
                // as G writes them, one record after the other.
                AreaRecord rec;
                for (int32_t i = pick(rng); i < count; i += 1 + (i % 3 == 0)) {
                    ReadAreaAt(i, rec);
                    Assign(rec.description, "G" + std::to_string(i));
                    rec.hostTail[0] ^= 0x5A;
                    WriteAreaAt(i, rec);
                }
                break;
            }
            case 6: {
                what = "sort";
                std::vector<AreaRecord> areas(static_cast<size_t>(count));
                if (count > 0) ReadAreasAt(0, areas.data(), count);
                PermuteAreas(SortedOrder(areas, rng() % 2 ? SortKey::Description : SortKey::FileName, rng() % 2 == 0));
                break;
            }
            default: {
                what = "edit";
                const int32_t p = pick(rng);
                AreaRecord rec;
                ReadAreaAt(p, rec);
                Assign(rec.listHeader, "EDITED");
                WriteAreaAt(p, rec);
                break;
            }
        }
        EndStep(what);
    }
};

TEST_F(History, UndoingEveryStepGivesTheStartAndRedoingThemGivesTheEnd) {
    constexpr int32_t kAreas = 2 * kAreaBlockRecords + 40;
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        MakeBoard(kAreas, seed % 2 == 0);
        UntagAll();
        taggedCount = 0;
        ClearHistory();
        const Snapshot start = Now();
        std::vector<Snapshot> befores, afters;
        std::vector<std::string> whats;
        for (int k = 0; k < 24; ++k) {
            std::string what;
            Snapshot before;
            RandomStep(rng, what, before);
            if (StepsToUndo() == whats.size()) continue;  // a change of nothing is no step
            whats.push_back(what);
            befores.push_back(before);
            afters.push_back(Now());
        }
        ASSERT_GT(whats.size(), 10u);
        EmptyWindowStack();
        // Back to the start, one step at a time: each undo gives the
        // session as its step found it, tags included.
        StepDone done;
        for (size_t k = whats.size(); k > 0; --k) {
            ASSERT_TRUE(UndoStep(done)) << k;
            EXPECT_EQ(done.what, whats[k - 1]);
            ASSERT_TRUE(Now() == befores[k - 1]) << "after undoing step " << k << " (" << whats[k - 1] << ")";
        }
        EXPECT_EQ(Now().bytes, start.bytes);
        EXPECT_FALSE(UndoStep(done));
        // And forth to the end, each redo giving the session as its step
        // left it.
        for (size_t k = 1; k <= whats.size(); ++k) {
            ASSERT_TRUE(RedoStep(done)) << k;
            ASSERT_TRUE(Now() == afters[k - 1]) << "after redoing step " << k << " (" << whats[k - 1] << ")";
        }
        EXPECT_FALSE(RedoStep(done));
        CloseAreaFile();
    }
}

TEST_F(History, ANewChangeAfterAnUndoDropsTheRedoAndNothingIsNoStep) {
    MakeBoard(20, false);
    BeginStep();
    EndStep("nothing");
    EXPECT_EQ(StepsToUndo(), 0u) << "a step that changed nothing";
    for (const int32_t pos : {3, 5}) {
        BeginStep();
        InsertArea(pos);
        EndStep("insert");
    }
    StepDone done;
    ASSERT_TRUE(UndoStep(done));
    EXPECT_EQ(StepsToRedo(), 1u);
    BeginStep();
    RemoveArea(0);
    EndStep("delete");
    EXPECT_EQ(StepsToRedo(), 0u);
    EXPECT_FALSE(RedoStep(done));
    EXPECT_EQ(StepsToUndo(), 2u);
    // The first area a step touched, for the cursor.
    ASSERT_TRUE(UndoStep(done));
    EXPECT_EQ(done.firstArea, 0);
    ASSERT_TRUE(UndoStep(done));
    EXPECT_EQ(done.firstArea, 3);
    ClearHistory();
    EXPECT_EQ(StepsToUndo() + StepsToRedo(), 0u);
    EXPECT_EQ(HistoryBytes(), 0u);
}

// Kept: every step while there are no more than a hundred, or while they
// hold no more than 64 MB; beyond both, the oldest goes, and what is left
// still undoes exactly.
TEST_F(History, TheOldestStepGoesFirstOnceBothBoundsArePassed) {
    constexpr int32_t kAreas = 800;
    MakeBoard(kAreas, false);
    const auto rewriteAll = [](int round) {
        BeginStep();
        AreaRecord rec;
        for (int32_t i = 0; i < kAreas; ++i) {
            ReadAreaAt(i, rec);
            rec.hostTail[1] = static_cast<uint8_t>(round);
            WriteAreaAt(i, rec);
        }
        EndStep("global change " + std::to_string(round));
    };
    // Each step keeps about 650 KB: a hundred of them stay below 64 MB.
    const size_t perStep = 2 * kAreas * sizeof(AreaRecord);
    const size_t fitting = kKeptBytes / perStep;
    ASSERT_GT(fitting, kKeptSteps);
    std::vector<Snapshot> states{Now()};
    for (size_t k = 1; k <= fitting + 2; ++k) {
        rewriteAll(static_cast<int>(k));
        states.push_back(Now());
    }
    EXPECT_LT(StepsToUndo(), fitting + 2) << "beyond a hundred steps and 64 MB, the oldest go";
    EXPECT_GE(StepsToUndo(), kKeptSteps);
    EXPECT_LE(HistoryBytes(), kKeptBytes + perStep + 16 * 1024);
    StepDone done;
    const size_t kept = StepsToUndo();
    for (size_t k = 0; k < kept; ++k) ASSERT_TRUE(UndoStep(done));
    EXPECT_EQ(done.what, "global change " + std::to_string(fitting + 3 - kept));
    EXPECT_TRUE(Now() == states[fitting + 2 - kept]);
    EXPECT_FALSE(UndoStep(done));
    CloseAreaFile();
}

}  // namespace
