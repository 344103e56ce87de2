/*
 * These tests run insert, delete, move and copy on a small area file and compare the resulting
 * order, tags, topArea and progress bar calls with expected values. A case builds the file, sets
 * its tags, calls one operation with a record number and reads the records back, each area
 * standing for one letter, a new one for an asterisk and a copy for its letter with an apostrophe.
 * The tag bits, taggedCount, topArea, calls and AreaFile are shared state, so looping tests reset
 * what they compare and close the file before the next round. The last tests stop an operation
 * after each possible number of writes and check that no area is lost.
 */
#include "ops/copy_tagged.h"
#include "ops/delete_areas.h"
#include "ops/insert_area.h"
#include "ops/move_tagged.h"
#include "ops/ops_support.h"
#include "ops/tag_moves.h"
#include "platform/file_faults.h"

#include <functional>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

class Insert : public WorkCopyTest {};

TEST_F(Insert, AtTheStartAndBeforeTheLast) {
    struct Case {
        int32_t pos;
        std::string order;
    };
    // The new area takes the given record number and the area that held it moves one on: 3 puts
    // the new one between C and D. Position 7 is in front of H, not behind it.
    for (const Case& c : {Case{0, "*ABCDEFGH"}, Case{7, "ABCDEFG*H"}, Case{3, "ABC*DEFGH"}}) {
        Make("ABCDEFGH");
        topArea = 10;
        InsertArea(c.pos);
        EXPECT_EQ(Order(), c.order);
        // topArea grows by one wherever the new area goes, even when it becomes record 0.
        EXPECT_EQ(topArea, 11);
        ExpectBytesCarried();
        CloseFile(AreaFile);
    }
}

TEST_F(Insert, TheNewAreaKeepsTheHostBytesOfTheAreaItStandsBefore) {
    Make("ABCDEFGH");
    InsertArea(3);
    const auto recs = Records();
    const AreaRecord& added = recs[3];
    // After the insertion D is record 4, so its old bytes are looked up in original, where it is
    // still number 3.
    EXPECT_EQ(added.hostByte, original[3].hostByte);
    EXPECT_EQ(std::memcmp(added.hostTail, original[3].hostTail, sizeof added.hostTail), 0);
    EXPECT_EQ(Text(added.filesPath), "C:\\BBS\\FILES\\NEW\\");
    EXPECT_EQ(Text(added.fbPath), "C:\\BBS\\FILES\\NEW\\");
    EXPECT_TRUE(IsEmpty(added.fileName));
    EXPECT_EQ(Text(added.sysopAcs), "s255xL");
}

TEST_F(Insert, TagsMoveWithTheirAreasAndTheNewAreaIsUntagged) {
    Make("ABCDEFGH");
    Tag("CF");  // records 2 and 5
    InsertArea(3);
    EXPECT_EQ(Tagged(), "CF");
    EXPECT_TRUE(IsTagged(2));
    // F was record 5 and the insertion at 3 pushed it to 6, so its bit has to move too; bit 5 now
    // belongs to E, which was never tagged.
    EXPECT_TRUE(IsTagged(6));
    EXPECT_FALSE(IsTagged(3));
    EXPECT_FALSE(IsTagged(5));
    EXPECT_EQ(taggedCount, 2);

    InsertArea(2);  // at a tagged area: it stays tagged one place on
    EXPECT_FALSE(IsTagged(2));
    EXPECT_TRUE(IsTagged(3));
}

TEST_F(Insert, ProgressIsDrawnOncePerMovedRecord) {
    Make("ABCDEFGH");
    InsertArea(5);
    // Of 8 records, those at 5, 6 and 7 shift. The count starts at 0, so the last call is 2 of 3,
    // not 3 of 3.
    EXPECT_EQ(Calls(16), (Pairs{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(windowStackTop, nullptr);
}

TEST_F(Insert, IntoAnEmptyFileTheUncopiedBytesAreZero) {
    Make("");
    InsertArea(0);
    const auto recs = Records();
    // With no area to stand before, there are no host bytes to take over, and they must come out
    // as zero, not as leftover memory.
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].hostByte, 0);
    for (uint8_t b : recs[0].hostTail) EXPECT_EQ(b, 0);
    EXPECT_EQ(Order(), "*");
}

class Delete : public WorkCopyTest {};

TEST_F(Delete, WithoutTagsTheCursorsAreaGoes) {
    Make("ABCDEFGH");
    DeleteTagged(2);
    EXPECT_EQ(Order(), "ABDEFGH");
    EXPECT_EQ(topArea, 9);
    EXPECT_EQ(Calls(11), Pairs{});  // only the lower box is seen
    // C is record 2 of 8, so the five records behind it, D to H, each close up by one place.
    EXPECT_EQ(Calls(16).size(), 5u);
    ExpectBytesCarried();
}

TEST_F(Delete, TheLastRecordIsCutOff) {
    Make("ABCDEFGH");
    DeleteTagged(7);
    EXPECT_EQ(Order(), "ABCDEFG");
    // Nothing stands behind record 7, so no record moves and neither bar is drawn.
    EXPECT_TRUE(calls.empty());
}

TEST_F(Delete, TaggedAreasGoFromTheEndAndTheCursorPlaysNoPart) {
    struct Case {
        std::string tags;
        char cursor;
        std::string order;
        // The upper bar counts deleted areas and runs once per call; the lower one counts shifted
        // records and starts again at 0 for each deleted area.
        Pairs upper, lower;
    };
    const Case cases[] = {
        // E goes first (3 records behind it), then D (3 of the 7 left), then
        // B (4 of the 6 left).
        {"BDE", 'G', "ACFGH", {{0, 3}, {1, 3}, {2, 3}},
         {{0, 3}, {1, 3}, {2, 3}, {0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4}}},
        // Both ends: H moves nothing, C moves 4 of the 7 left, and record 0
        // goes last, moving the 5 of the 6 left.
        {"ACH", 'B', "BDEFG", {{0, 3}, {1, 3}, {2, 3}},
         {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
    };
    for (const Case& c : cases) {
        Make("ABCDEFGH");
        UntagAll();
        // The tag bits and their count are separate state, so clearing the bits is paired with
        // setting the count back.
        taggedCount = 0;
        Tag(c.tags);
        topArea = 10;
        calls.clear();
        // The cursor's letter is not among the tags in either case, so its area must survive
        // although its number is passed in.
        DeleteTagged(static_cast<int32_t>(Index(c.cursor)));
        EXPECT_EQ(Order(), c.order) << c.tags;
        EXPECT_EQ(Tagged(), "") << c.tags;
        EXPECT_FALSE(AnyTagged()) << c.tags;
        EXPECT_EQ(taggedCount, 0) << c.tags;
        EXPECT_EQ(topArea, 10 - static_cast<int>(c.tags.size())) << c.tags;
        EXPECT_EQ(Calls(11), c.upper) << c.tags;
        EXPECT_EQ(Calls(16), c.lower) << c.tags;
        EXPECT_EQ(windowStackTop, nullptr) << c.tags;
        ExpectBytesCarried();
        CloseFile(AreaFile);
    }
}

// Bits beyond the last record mark no area: with no record tagged the
// cursor's area goes, as when nothing is tagged, and the bits are cleared.
TEST_F(Delete, BitsBeyondTheFileAreNoTags) {
    Make("ABCDEF");
    // Six records are numbered 0 to 5, so bit 6 is the first one that marks no area.
    SetTag(6);
    SetTag(100);
    DeleteTagged(2);
    EXPECT_EQ(Order(), "ABDEF");
    EXPECT_FALSE(IsTagged(6));
    EXPECT_FALSE(IsTagged(100));
    EXPECT_FALSE(AnyTagged());
    EXPECT_EQ(taggedCount, 0);
}

class Move : public WorkCopyTest {};

TEST_F(Move, TaggedAreasGatherInFrontOfTheCursor) {
    struct Case {
        std::string letters, tags;
        char cursor;
        std::string order;
    };
    // Tagged areas keep their file order while they gather from both sides. With A, C and E tagged
    // and the cursor on C, A moves back and E moves forward, which gives BAECD; C does not move
    // relative to the cursor because it is the cursor's area.
    const Case cases[] = {
        {"ABCDEFG", "BF", 'D', "ACBFDEG"},
        {"ABCD", "BC", 'D', "ABCD"},
        {"ABCD", "C", 'D', "ABCD"},
        {"ABCDEFG", "EG", 'B', "AEGBCDF"},
        {"ABCDE", "ACE", 'C', "BAECD"},
        {"ABCDEFG", "B", 'F', "ACDEBFG"},
        {"ABCDEFG", "A", 'A', "ABCDEFG"},
        // The cursor's own area stays and is untagged; those behind it come in front.
        {"ABCDEFGH", "ABCDEFGH", 'D', "ABCEFGHD"},
    };
    for (const auto& c : cases) {
        Make(c.letters);
        UntagAll();
        taggedCount = 0;
        Tag(c.tags);
        calls.clear();
        topArea = 10;
        MoveTagged(static_cast<int32_t>(Index(c.cursor)));
        EXPECT_EQ(Order(), c.order) << c.letters << " tags " << c.tags << " cursor " << c.cursor;
        EXPECT_EQ(Tagged(), "") << c.order;
        EXPECT_EQ(taggedCount, 0);
        // A move keeps the number of records, so topArea stays, unlike after an insertion or
        // deletion.
        EXPECT_EQ(topArea, 10);
        EXPECT_EQ(AreaCount(), static_cast<int32_t>(c.letters.size()));
        ExpectBytesCarried();
        CloseFile(AreaFile);
    }
}

TEST_F(Move, TheUpperBarCountsTheMovedAreas) {
    Make("ABCDEFG");
    Tag("BF");
    MoveTagged(3);
    EXPECT_EQ(Calls(11), (Pairs{{0, 2}, {1, 2}}));
    EXPECT_EQ(windowStackTop, nullptr);
}

TEST_F(Move, MoveAreaLeavesTheTagAtTheNewPlaceAlone) {
    Make("ABCDE");
    Tag("AD");
    // Bits 0 and 3 are set beforehand. A takes its bit from 0 to 1, and untagged C moves from 2 to
    // 3 and clears the bit there. Bit 0 is not rewritten, so afterwards it says nothing about D,
    // and a caller has to settle it.
    MoveArea(3, 0);  // D to the front; the others shift up with their tags
    EXPECT_EQ(Order(), "DABCE");
    EXPECT_TRUE(IsTagged(0));   // the bit that was A's stays where it was
    EXPECT_TRUE(IsTagged(1));   // A, shifted, took its tag along
    EXPECT_FALSE(IsTagged(3));  // C's, shifted over D's place
    ExpectBytesCarried();
}

class Copy : public WorkCopyTest {};

TEST_F(Copy, CopiesStandTogetherInFrontOfTheCursorInFileOrder) {
    struct Case {
        std::string tags;
        char cursor;
        std::string order;
    };
    // Unlike a move, a copy includes the cursor's own area when it is tagged: with D and F tagged
    // and the cursor on D, the copy of D lands directly in front of D.
    for (const Case& c : {Case{"BF", 'D', "ABCB'F'DEFG"}, Case{"DF", 'D', "ABCD'F'DEFG"}, Case{"G", 'A', "G'ABCDEFG"}}) {
        Make("ABCDEFG");
        UntagAll();
        taggedCount = 0;
        Tag(c.tags);
        topArea = 10;
        CopyTagged(static_cast<int32_t>(Index(c.cursor)));
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(Tagged(), "");
        EXPECT_EQ(taggedCount, 0);
        EXPECT_EQ(topArea, 10 + static_cast<int>(c.tags.size()));
        ExpectBytesCarried();
        CloseFile(AreaFile);
    }
}

TEST_F(Copy, TheUpperBarCountsInsertionsThenCopies) {
    Make("ABCDEFG");
    Tag("BF");
    CopyTagged(3);
    // The two insertions are counted from 1 and the two copies from 0, all on the same bar, so the
    // places are made before they are filled.
    EXPECT_EQ(Calls(11), (Pairs{{1, 2}, {2, 2}, {0, 2}, {1, 2}}));
}

TEST_F(Copy, AWrongCountNeverOverwritesAnArea) {
    // Two bits are set while the count claims one or five. The result has to follow the bits:
    // trusting the count would make too few or too many places for the copies.
    for (uint16_t count : {uint16_t{1}, uint16_t{5}}) {
        Make("ABCDEFG");
        UntagAll();
        SetTag(1);
        SetTag(5);
        taggedCount = count;
        CopyTagged(3);
        EXPECT_EQ(Order(), "ABCB'F'DEFG") << count;
        EXPECT_EQ(taggedCount, 0);
        CloseFile(AreaFile);
    }
}

// The browser refuses C past the limit before it asks; the copy refuses
// too, should it be reached some other way, before its first write.
TEST_F(Copy, CopiesThatWouldPassTheLimitAreRefusedWithNothingChanged) {
    struct Case {
        int32_t areas;
        int32_t tags;
        bool copied;
    };
    // The limit is 32000 areas and may be reached but not passed: 31999 plus 2 and 32000 plus 1
    // are refused, 31999 plus 1 fits exactly.
    for (const Case& c : {Case{31999, 2, false}, Case{32000, 1, false}, Case{31999, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.areas) + " areas, " + std::to_string(c.tags) + " tagged");
        const std::vector<AreaRecord> areas(static_cast<size_t>(c.areas), MakeArea(1, "Same", "SAME"));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before OpenAreaFile reads the file.
        std::ofstream(dir.path / "FAREAS.DAX", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(areas.data()), static_cast<std::streamsize>(areas.size() * sizeof(AreaRecord)));
        ASSERT_TRUE(OpenAreaFile());
        UntagAll();
        for (int32_t i = 0; i < c.tags; ++i) SetTag(i);
        taggedCount = static_cast<uint16_t>(c.tags);
        calls.clear();
        // The bell count runs on across cases, so only the difference counts: one bell for a
        // refusal, none for a copy.
        const int bells = HeadlessBellCount();
        CopyTagged(0);
        EXPECT_EQ(HeadlessBellCount(), bells + (c.copied ? 0 : 1));
        EXPECT_EQ(AreaCount(), c.copied ? kMaxAreas : c.areas);
        if (!c.copied) {
            EXPECT_EQ(std::filesystem::file_size(dir.path / "FAREAS.DAX"), areas.size() * sizeof(AreaRecord));
            EXPECT_TRUE(calls.empty()) << "no bar";
            // A refusal leaves the tags and their count as they were, whereas a finished copy
            // clears both.
            EXPECT_EQ(taggedCount, c.tags);
            for (int32_t i = 0; i < c.tags; ++i) EXPECT_TRUE(IsTagged(i)) << i;
        }
        EmptyWindowStack();
        CloseFile(AreaFile);
    }
}

// Whatever bits stood beyond the last record before, no operation leaves
// one at or beyond it, and taggedCount is the number of tagged records.
TEST_F(Insert, NoOperationLeavesATagBeyondTheLastRecord) {
    struct Case {
        const char* name;
        std::string tags;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"insert", "BH", [] { InsertArea(2); }},
        {"insert at the last", "H", [] { InsertArea(7); }},
        {"delete", "", [] { DeleteTagged(7); }},
        {"delete tagged", "BH", [] { DeleteTagged(0); }},
        {"move", "BD", [] { MoveTagged(5); }},
        {"copy", "BH", [] { CopyTagged(5); }},
    };
    for (const Case& c : cases) {
        Make("ABCDEFGH");
        UntagAll();
        taggedCount = 0;
        Tag(c.tags);
        // These bits run from the first one behind the eight records up to 31999, the highest the
        // check below looks at.
        for (int32_t stray : {8, 9, 15, 16, 100, 31999}) SetTag(stray);
        c.operation();
        const int32_t count = AreaCount();
        // The check starts at the count after the operation: 9 after one insertion, so bit 8 may
        // then belong to H, but 7 after deleting the last record, so bit 7 must be clear too.
        for (int32_t n = count; n < kMaxAreas; ++n) ASSERT_FALSE(IsTagged(n)) << c.name << ": bit " << n;
        EXPECT_EQ(taggedCount, CountTagged(count)) << c.name;
        EmptyWindowStack();
        CloseFile(AreaFile);
    }
}

// An operation stopped dead after each possible number of writes leaves
// every area in the work copy, at most one of them twice.
class Interrupted : public WorkCopyTest {
protected:
    // Set removes for an operation that deletes the tagged areas; these may then be missing, while
    // the untagged ones must still be there.
    template <typename Operation>
    void StopAtEveryWrite(const std::string& tags, Operation operation, bool removes) {
        // Each round allows one write more than the last and starts from a fresh file. The first
        // round that finishes without being stopped is checked as well and then ends the loop.
        for (int64_t writes = 0;; ++writes) {
            Make("ABCDEFGH");
            UntagAll();
            taggedCount = 0;
            Tag(tags);
            // The limit is set only after the file and tags are ready, so that just the
            // operation's own writes count against it.
            fileFaults.writesBeforeStop = writes;
            bool stopped = false;
            try {
                operation();
            } catch (const ProgramExit&) {
                stopped = true;
            }
            // Lifted before the records are read back, so the limit cannot affect the check or the
            // next round's set-up.
            fileFaults = FileFaults{};
            // The exception leaves the operation midway, so boxes it had open may still be on the
            // stack.
            EmptyWindowStack();
            std::string order;
            // New areas and copies (no file name) are meant to be there;
            // only the original areas count.
            for (const auto& r : Records()) {
                const std::string d = Text(r.description);
                if (d != kNewAreaDescription && !IsEmpty(r.fileName)) order += d;
            }
            int doubled = 0;
            for (char c : std::string("ABCDEFGH")) {
                const auto n = std::count(order.begin(), order.end(), c);
                const bool mayBeGone = removes && tags.find(c) != std::string::npos;
                if (!mayBeGone) {
                    EXPECT_GE(n, 1) << "area " << c << " lost after " << writes << " writes: " << order;
                }
                // Extra occurrences are added up over all letters: one area twice gives 1 and
                // passes, while two areas twice, or one three times, gives 2 and fails.
                if (n > 1) doubled += static_cast<int>(n - 1);
            }
            EXPECT_LE(doubled, 1) << "after " << writes << " writes: " << order;
            CloseFile(AreaFile);
            if (!stopped) break;
        }
    }
};

TEST_F(Interrupted, InsertDeleteMoveAndCopyNeverLoseAnArea) {
    StopAtEveryWrite("", [] { InsertArea(1); }, false);
    StopAtEveryWrite("BDG", [] { DeleteTagged(0); }, true);
    // B comes from in front of the cursor and F and H from behind it, so records shift in both
    // directions within one operation.
    StopAtEveryWrite("BFH", [this] { MoveTagged(static_cast<int32_t>(Index('D'))); }, false);
    StopAtEveryWrite("AG", [] { MoveTagged(3); }, false);
    StopAtEveryWrite("BF", [] { CopyTagged(3); }, false);
}

}  // namespace
