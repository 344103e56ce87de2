// The real program killed in the middle of its work. An operation stopped
// at any moment leaves every area of the board whole in the work copy,
// with one slot at most that is no area; a write-back stopped at any
// moment leaves FAREAS.DAT and FAREAS.IDX a pair that belongs together.
// Each is tried on a board of nearly 32000 areas (a 13 MB work copy), the
// program on a pseudo-terminal: once with SIGKILL at a random moment after
// the first change of the file, once stopped inside a write at a page
// boundary by a preloaded library (tests/shim/), as SIGKILL stops a write
// that it catches under way. A restore (daxor restore) killed at any
// moment leaves such a pair too, and every copy of the board kept before
// it still under some name, and so does each command that writes the
// board from the command line (daxor sort, daxor import, daxor apply). A
// failure names the run, its delay or write and the seed:
// DAXOR_KILL_SEED=<seed> repeats the random choices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/area_sort.h"
#include "board/sample_board.h"
#include "support/area_survey.h"
#include "support/kill_harness.h"
#include "support/scratch_dir.h"
#include "support/watchdog.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// In an AddressSanitizer build the sanitizer's runtime must come first
// among the program's libraries, which a preloaded library displaces (and
// the library is then built with the sanitizer too); and there the runs
// on a board of 13 MB, each surveyed in full, take minutes, not seconds.
// The checks of the survey itself run everywhere.
#define SKIP_IN_SANITIZED_BUILD()                                                                             \
    do {                                                                                                      \
        if (kAddressSanitizer)                                                                                \
            GTEST_SKIP() << "AddressSanitizer build: no library can be preloaded into the sanitized program, " \
                            "and the kills on a 13 MB board take minutes here; the normal build runs this";   \
    } while (0)

constexpr int kRuns = 20;
// A test's twenty runs take some 4 s; on a loaded machine each step may
// take up to its own timeout before the test fails on it.
constexpr std::chrono::seconds kKillTestTimeLimit{300};
// Nearly as many areas as a board holds, with room left for the two
// copies of C (a full board refuses Ins and C).
constexpr int32_t kBoardAreas = kMaxBoardAreas - 2;
constexpr auto kStartTimeout = 20000ms;
constexpr auto kStepTimeout = 20000ms;
// What a program writing in a directory makes inotify report first.
constexpr uint32_t kDirectoryChanges = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

// ---- the survey of the work copy, on a small board ----

std::vector<AreaRecord> SmallAreas(int n) {
    std::vector<AreaRecord> areas;
    for (int i = 0; i < n; ++i) areas.push_back(MakeArea(i, "Area " + std::to_string(i), "AREA" + std::to_string(i)));
    return areas;
}

std::vector<uint8_t> BytesOf(const std::vector<AreaRecord>& records) {
    const auto* p = reinterpret_cast<const uint8_t*>(records.data());
    return {p, p + records.size() * kAreaRecordSize};
}

// A record whose first `front` bytes are a's and the rest b's, as a write
// stopped inside it leaves it.
AreaRecord Torn(const AreaRecord& a, const AreaRecord& b, size_t front) {
    AreaRecord t = b;
    std::memcpy(&t, &a, front);
    return t;
}

AreaRecord NewArea(const AreaRecord& lender) {
    AreaRecord r = lender;
    MakeNewArea(r, "C:\\BBS\\FILES\\NEW\\");
    return r;
}

AreaRecord Nameless(const AreaRecord& a) {
    AreaRecord r = a;
    r.fileName.length = 0;
    return r;
}

struct SurveyCase {
    const char* what;
    std::vector<uint8_t> workCopy;
    MadeRecords made;
    bool keeps;
    std::vector<int32_t> missing;
    size_t badSlots;
    int madeFound;
};

std::vector<SurveyCase> SurveyCases(const std::vector<AreaRecord>& b) {
    auto with = [](std::vector<AreaRecord> r, std::vector<uint8_t> tail = {}) {
        std::vector<uint8_t> bytes = BytesOf(r);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const std::vector<uint8_t> halfOf4(reinterpret_cast<const uint8_t*>(&b[4]), reinterpret_cast<const uint8_t*>(&b[4]) + 200);
    return {
        {"the board as it was", with(b), {}, true, {}, 0, 0},
        {"the areas in another order", with({b[4], b[5], b[0], b[1], b[2], b[3]}), {}, true, {}, 0, 0},
        {"one area twice, as a shift by one leaves it", with({b[0], b[1], b[2], b[2], b[3], b[4], b[5]}), {}, true, {}, 1, 0},
        {"one torn record beside both its areas", with({b[0], b[1], Torn(b[1], b[2], 100), b[2], b[3], b[4], b[5]}), {}, true, {}, 1, 0},
        {"an area overwritten by its neighbour", with({b[0], b[1], b[2], b[2], b[4], b[5]}), {}, false, {3}, 1, 0},
        {"an area lost under a torn record", with({b[0], b[1], b[1], Torn(b[2], b[3], 300), b[4], b[5]}), {}, false, {2, 3}, 2, 0},
        {"a second copy and a torn record", with({b[0], b[0], b[1], Torn(b[1], b[2], 50), b[2], b[3], b[4], b[5]}), {}, false, {}, 2, 0},
        {"a partial record at the end", with(b, halfOf4), {}, true, {}, 1, 0},
        {"a partial record and a second copy", with({b[0], b[0], b[1], b[2], b[3], b[4], b[5]}, halfOf4), {}, false, {}, 2, 0},
        {"the last area cut short", with({b[0], b[1], b[2], b[3], b[4]}, halfOf4), {}, false, {5}, 1, 0},
        {"an empty work copy", {}, {}, false, {0, 1, 2, 3, 4, 5}, 0, 0},
        {"Ins: the new area", with({NewArea(b[0]), b[0], b[1], b[2], b[3], b[4], b[5]}), {1, false}, true, {}, 0, 1},
        {"Ins: the new area and a second copy", with({NewArea(b[0]), b[0], b[0], b[1], b[2], b[3], b[4], b[5]}), {1, false}, true, {}, 1, 1},
        {"a new area that no operation made", with({NewArea(b[0]), b[0], b[1], b[2], b[3], b[4], b[5]}), {}, true, {}, 1, 0},
        {"more new areas than Ins makes", with({NewArea(b[0]), NewArea(b[1]), NewArea(b[2]), b[0], b[1], b[2], b[3], b[4], b[5]}),
         {1, false}, false, {}, 2, 1},
        {"C: two copies with their names emptied", with({Nameless(b[4]), Nameless(b[5]), b[0], b[1], b[2], b[3], b[4], b[5]}),
         {2, true}, true, {}, 0, 2},
        {"C: a new area and a copy", with({NewArea(b[0]), Nameless(b[5]), b[0], b[1], b[2], b[3], b[4], b[5]}), {2, true}, true, {}, 0, 2},
        {"a copy with its name emptied, taken for the area it copies", with({Nameless(b[4]), b[0], b[1], b[2], b[3], b[5]}),
         {2, true}, false, {4}, 0, 1},
        {"a nameless copy where no copies are made", with({Nameless(b[4]), b[0], b[1], b[2], b[3], b[4], b[5]}), {1, false}, true, {}, 1, 0},
    };
}

TEST(WorkCopySurvey, TellsWhatAStopLeftOfTheBoard) {
    const std::vector<AreaRecord> board = SmallAreas(6);
    for (const SurveyCase& c : SurveyCases(board)) {
        SCOPED_TRACE(c.what);
        const AreaSurvey s = SurveyWorkCopy(board, c.workCopy, c.made);
        EXPECT_EQ(KeepsEveryArea(s), c.keeps) << Describe(s, board);
        EXPECT_EQ(s.missing, c.missing) << Describe(s, board);
        EXPECT_EQ(s.badSlots.size(), c.badSlots) << Describe(s, board);
        EXPECT_EQ(s.made, c.madeFound) << Describe(s, board);
    }
}

TEST(WorkCopySurvey, NamesTheMissingAreaAndWhatTheTornSlotHolds) {
    const std::vector<AreaRecord> b = SmallAreas(4);
    const AreaSurvey s = SurveyWorkCopy(b, BytesOf({b[0], b[1], b[1], Torn(b[2], b[3], 120)}), {});
    const std::string text = Describe(s, b);
    EXPECT_NE(text.find("area 2 (AREA2)"), std::string::npos) << text;
    EXPECT_NE(text.find("slot 2: a second copy of area 1"), std::string::npos) << text;
    EXPECT_NE(text.find("slot 3: no area, bytes 0-119 as area 2, the last 291 bytes as area 3"), std::string::npos) << text;
}

// ---- the pair of board files ----

TEST(BoardPairCheck, AllowsOnlyThePairsAWriteBackMayLeave) {
    const DatAndIndex before{{1, 2, 3, 4}, {9, 9}};
    const DatAndIndex written{{1, 2, 5, 4, 6}, {8, 8, 8}};
    struct Case {
        const char* what;
        DatAndIndex found;
        PairState state;
    };
    const Case cases[] = {
        {"both old", before, PairState::BothOld},
        {"both new", written, PairState::NewWithIndex},
        {"new areas, empty index", {written.dat, {}}, PairState::NewUnindexed},
        {"old areas, empty index", {before.dat, {}}, PairState::OldUnindexed},
        {"new areas, old index", {written.dat, before.idx}, PairState::Broken},
        {"new areas, a partial index", {written.dat, {8, 8}}, PairState::Broken},
        {"old areas, new index", {before.dat, written.idx}, PairState::Broken},
        {"partial areas, empty index", {{1, 2, 5}, {}}, PairState::Broken},
        {"no area file", {{}, {}}, PairState::Broken},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyPair(before, written, c.found), c.state) << c.what;
    EXPECT_EQ(DescribePair(before, written, {written.dat, before.idx}), "FAREAS.DAT: the work copy; FAREAS.IDX: the old index");
}

// ---- the write-stopping library on its own ----

struct Ended {
    int status = -1;
    uintmax_t size = 0;
    WriteStopLog log;
};

// dd makes plain write() calls of bs bytes each, so the library's stop
// can be seen without the program.
Ended RunDd(const fs::path& output, const std::string& ddArgs, const WriteStop& stop) {
    std::vector<std::string> env = WriteStopEnvironment(stop);
    std::vector<std::string> args = {"/bin/dd", "if=/dev/zero", "of=" + output.string(), "status=none"};
    for (size_t at = 0; at < ddArgs.size();) {
        const size_t end = std::min(ddArgs.find(' ', at), ddArgs.size());
        args.push_back(ddArgs.substr(at, end - at));
        at = end + 1;
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    Ended e;
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/dd", nullptr, nullptr, argv.data(), envp.data()) == 0) waitpid(pid, &e.status, 0);
    std::error_code ec;
    e.size = fs::file_size(output, ec);
    e.log = ReadWriteStopLog(stop.log);
    return e;
}

TEST(WriteStopLibrary, StopsTheChosenWriteAtAPageBoundaryInsideIt) {
    SKIP_IN_SANITIZED_BUILD();
    ASSERT_TRUE(fs::exists("/bin/dd")) << "the library's own test runs dd";
    ScratchDir dir;
    struct Case {
        const char* what;
        const char* output;
        const char* ddArgs;
        bool armed;
        long stopAt;
        size_t listed;              // writes listed in the log: all of them when only counting
        std::set<uintmax_t> sizes;  // what the file may be left with
        bool killed;
    };
    const Case cases[] = {
        {"a write over two boundaries", "FAREAS.DAX", "bs=10000 count=1", true, 1, 0, {4096, 8192}, true},
        {"a write within one page", "FAREAS.DAX", "bs=100 count=1", true, 1, 0, {0, 100}, true},
        {"a write that starts inside a page", "FAREAS.DAX", "bs=5000 count=1 seek=1", true, 1, 0, {8192}, true},
        {"the second of three writes", "FAREAS.DAX", "bs=6000 count=3", true, 2, 0, {8192}, true},
        {"not armed yet", "FAREAS.DAX", "bs=10000 count=1", false, 0, 0, {10000}, false},
        {"another file", "FAREAS.DAT", "bs=10000 count=1", true, 0, 0, {10000}, false},
        {"counting only", "FAREAS.DAX", "bs=6000 count=3", true, 0, 3, {18000}, false},
    };
    std::set<uintmax_t> boundariesSeen;
    for (const Case& c : cases) {
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            for (const auto& e : fs::directory_iterator(dir.path)) fs::remove(e.path());
            const WriteStop stop{"FAREAS.DAX", dir.path / "armed", c.stopAt, seed, dir.path / "log"};
            if (c.armed) std::ofstream(stop.armFile) << "";
            const Ended e = RunDd(dir.path / c.output, c.ddArgs, stop);
            EXPECT_EQ(WIFSIGNALED(e.status) && WTERMSIG(e.status) == SIGKILL, c.killed) << "wait status " << e.status;
            EXPECT_EQ(c.sizes.count(e.size), 1u) << "the file holds " << e.size << " bytes";
            EXPECT_EQ(e.log.writes.size(), c.listed);
            EXPECT_EQ(e.log.stopped, c.killed) << DescribeStop(e.log);
            if (c.killed) {
                EXPECT_EQ(e.log.stop.number, c.stopAt);
            }
            if (c.killed && c.sizes.size() > 1) boundariesSeen.insert(e.size);
        }
    }
    // The seed chooses among the boundaries, and between all and nothing.
    EXPECT_EQ(boundariesSeen, (std::set<uintmax_t>{0, 100, 4096, 8192}));
}

// ---- a board on disk for the program ----

struct KillBoard {
    ScratchDir scratch;
    BoardSpec spec;
    fs::path work;
    DatAndIndex files;  // FAREAS.DAT and FAREAS.IDX as written
};

// The sample board of kBoardAreas areas; with `everyNamed` the sample
// areas without a file name get one, so that every area is in the index.
void MakeBoard(KillBoard& b, bool everyNamed) {
    b.spec = SampleBoard(b.scratch.path / "board", kBoardAreas);
    if (everyNamed) {
        for (size_t i = 0; i < b.spec.areas.size(); ++i)
            if (IsEmpty(b.spec.areas[i].fileName)) Assign(b.spec.areas[i].fileName, "NONAME" + std::to_string(i));
    }
    WriteBoard(b.spec);
    b.work = b.scratch.path / "work";
    fs::create_directories(b.work);
    b.files = {ReadFileBytes(b.spec.dataDir / "FAREAS.DAT"), ReadFileBytes(b.spec.dataDir / "FAREAS.IDX")};
}

bool AllDistinct(const std::vector<AreaRecord>& areas) {
    std::set<std::string> seen;
    for (const auto& a : areas) seen.insert(std::string(reinterpret_cast<const char*>(&a), sizeof a));
    return seen.size() == areas.size();
}

std::vector<std::string> BoardEnvironment(const KillBoard& b) {
    return {"VP=" + b.spec.configDir.string(), "DAXOR_DRIVES=C=" + b.spec.root.string(), "PATH="};
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each run starts on a fresh copy: a work copy left by the killed run
// would be kept as FAREAS.DAX.prev first, 13 MB written and flushed.
void ClearWorkDirectory(const KillBoard& b) {
    for (const auto& e : fs::directory_iterator(b.work)) fs::remove_all(e.path());
}

// The board's files as before the session, and nothing a killed
// write-back left beside them (a backup that is a second name of the old
// FAREAS.DAT would make the next write-back rewrite it in place).
void RestoreBoard(const KillBoard& b) {
    for (const auto& e : fs::directory_iterator(b.spec.dataDir)) {
        const std::string name = e.path().filename().string();
        // FAREAS.BAK and the older generations a write-back moves on.
        if (name == "FAREAS.DAT" || name == "FAREAS.IDX" || name.rfind("FAREAS.B", 0) == 0 || name.rfind(".FAREAS.", 0) == 0)
            fs::remove(e.path());
    }
    for (const auto& [name, bytes] : {std::pair{"FAREAS.DAT", &b.files.dat}, std::pair{"FAREAS.IDX", &b.files.idx}})
        std::ofstream(b.spec.dataDir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    ClearWorkDirectory(b);
}

uint64_t RunSeed() {
    if (const char* s = std::getenv("DAXOR_KILL_SEED")) return std::strtoull(s, nullptr, 10);
    return (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
}

std::string SeedNote(uint64_t seed) { return "seed " + std::to_string(seed) + " (DAXOR_KILL_SEED=" + std::to_string(seed) + " repeats it)"; }

// ---- the operations ----

enum class Op { Insert, Move, Copy, Sort };

struct OperationCase {
    const char* name;
    Op op;
    const char* keys;      // from the browser's first screen up to the question
    const char* question;  // the question the operation asks first, "" for none
    MadeRecords made;
    const char* then = "";  // after the answer: the choice of a pick list
};

// Home and Ins; or End, Up and two Spaces to tag the last two areas, Home,
// and the key.
const OperationCase kOperations[] = {
    {"InsertAtTop", Op::Insert, "\x1b[H\x1b[2~", "", {1, false}},
    {"MoveLastTwoToTop", Op::Move, "\x1b[F\x1b[A  \x1b[Hm", "move the taged area(s)", {0, false}},
    {"CopyLastTwoToTop", Op::Copy, "\x1b[F\x1b[A  \x1b[Hc", "copy the taged area(s)", {2, true}},
    // Every area by description: almost every one moves.
    {"SortAllByDescription", Op::Sort, "s", "Sort all", {0, false}, "\r"},
};

std::string CaseName(const ::testing::TestParamInfo<OperationCase>& info) { return info.param.name; }

void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

bool StartOperation(PtyProgram& p, const OperationCase& c) {
    const size_t mark = p.output.size();
    Type(p, c.keys);
    if (*c.question == '\0') return true;
    if (!WaitForText(p, c.question, mark, kStepTimeout)) return false;
    Type(p, "y");
    Type(p, c.then);
    return true;
}

bool SlotIs(const std::vector<uint8_t>& bytes, size_t slot, const AreaRecord& rec) {
    return std::memcmp(bytes.data() + slot * kAreaRecordSize, &rec, kAreaRecordSize) == 0;
}

// The work copy as the finished operation leaves it: the two areas (or
// their copies) or the new area in front of the others. The new area is
// known by its description.
bool OperationFinished(const OperationCase& c, const std::vector<AreaRecord>& board, const std::vector<uint8_t>& bytes) {
    const size_t n = board.size();
    std::vector<AreaRecord> front;
    std::vector<AreaRecord> rest = board;
    switch (c.op) {
        case Op::Insert: break;
        case Op::Move:
            front = {board[n - 2], board[n - 1]};
            rest.resize(n - 2);
            break;
        case Op::Copy: front = {Nameless(board[n - 2]), Nameless(board[n - 1])}; break;
        case Op::Sort:
            rest.clear();
            for (const int32_t from : SortedOrder(board, SortKey::Description, false)) rest.push_back(board[from]);
            break;
    }
    const size_t lead = c.op == Op::Insert ? 1 : front.size();
    if (bytes.size() != (lead + rest.size()) * kAreaRecordSize) return false;
    if (c.op == Op::Insert && !IsNewAreaRecord(bytes.data())) return false;
    for (size_t i = 0; i < front.size(); ++i)
        if (!SlotIs(bytes, i, front[i])) return false;
    for (size_t i = 0; i < rest.size(); ++i)
        if (!SlotIs(bytes, lead + i, rest[i])) return false;
    return true;
}

// What the runs of one test found, for its verdict.
struct Tally {
    int broken = 0;
    int midway = 0;  // runs stopped before the operation ended
    std::string failures;
};

void Judge(Tally& t, const std::string& run, const OperationCase& c, const std::vector<AreaRecord>& board,
           const std::vector<uint8_t>& workCopy) {
    const AreaSurvey s = SurveyWorkCopy(board, workCopy, c.made);
    if (!OperationFinished(c, board, workCopy)) ++t.midway;
    if (KeepsEveryArea(s)) return;
    ++t.broken;
    t.failures += run + ": " + Describe(s, board) + "\n";
}

class KilledOperation : public ::testing::TestWithParam<OperationCase> {
protected:
    KillBoard board;
    void SetUp() override {
        SetTestTimeLimit(kKillTestTimeLimit);
        SKIP_IN_SANITIZED_BUILD();
        MakeBoard(board, false);
        ASSERT_TRUE(AllDistinct(board.spec.areas)) << "the board's areas must differ for a lost one to show";
    }
};

// SIGKILL at a random moment 0-4 ms after the operation's first write has
// reached the work copy.
TEST_P(KilledOperation, LeavesEveryAreaInTheWorkCopy) {
    const OperationCase& c = GetParam();
    const uint64_t seed = RunSeed();
    std::mt19937_64 rng(seed);
    Tally tally;
    for (int run = 1; run <= kRuns; ++run) {
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng));
        const std::string name = std::string(c.name) + " run " + std::to_string(run) + " (kill " +
                                 std::to_string(delay.count()) + " us after the first change, " + SeedNote(seed) + ")";
        ClearWorkDirectory(board);
        PtyProgram p;
        StartProgram(p, DaxorBinary(), board.work, BoardEnvironment(board));
        ASSERT_TRUE(WaitForBrowser(p, kBoardAreas, kStartTimeout)) << name << ": no browser; " << HowItEnded(p);
        // The directory, not the file: a write to the work copy shows as
        // well as a file made beside it.
        FileWatch changes;
        ASSERT_TRUE(Watch(changes, board.work, kDirectoryChanges)) << std::strerror(errno);
        ASSERT_TRUE(StartOperation(p, c)) << name << ": no question; " << HowItEnded(p);
        ASSERT_TRUE(WaitForEvent(p, changes, kStepTimeout)) << name << ": the work copy never changed; " << HowItEnded(p);
        TakeOutputFor(p, delay);
        KillNow(p);
        ASSERT_TRUE(EndedByKill(p)) << name << ": " << HowItEnded(p);
        Judge(tally, name, c, board.spec.areas, ReadFileBytes(board.work / "FAREAS.DAX"));
    }
    EXPECT_EQ(tally.broken, 0) << tally.broken << " of " << kRuns << " runs lost an area or left more than one bad slot ("
                               << tally.midway << " were killed before the operation ended):\n"
                               << tally.failures;
    EXPECT_GT(tally.midway, 0) << "every kill came after the operation had ended: the runs tried no moment inside it";
}

INSTANTIATE_TEST_SUITE_P(Operations, KilledOperation, ::testing::ValuesIn(kOperations), CaseName);

// ---- an undo ----

// Polls until the work copy has size bytes, taking the program's output.
bool WaitForWorkCopySize(PtyProgram& p, const fs::path& file, uintmax_t size) {
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::file_size(file, ec) == size && !ec) return true;
        TakeOutput(p, std::chrono::microseconds(500));
    }
    return false;
}

class KilledUndo : public KilledOperation {};

// The first area deleted, then U, which puts it back in front of the
// 31997 others, every one of them moving up a place: SIGKILL at a random
// moment 0-4 ms after the undo's first change. Every area the work copy
// held before the undo is there, whole, and one slot at most is no area;
// the area coming back may be there or not yet.
TEST_F(KilledUndo, ABigUndoLeavesEveryArea) {
    const uint64_t seed = RunSeed();
    std::mt19937_64 rng(seed);
    const std::vector<AreaRecord>& areas = board.spec.areas;
    const auto boardBytes = ReadFileBytes(board.spec.dataDir / "FAREAS.DAT");
    int broken = 0, midway = 0;
    std::string failures;
    for (int run = 1; run <= kRuns; ++run) {
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng));
        const std::string name = "undo run " + std::to_string(run) + " (kill " + std::to_string(delay.count()) +
                                 " us after the first change, " + SeedNote(seed) + ")";
        ClearWorkDirectory(board);
        PtyProgram p;
        StartProgram(p, DaxorBinary(), board.work, BoardEnvironment(board));
        ASSERT_TRUE(WaitForBrowser(p, kBoardAreas, kStartTimeout)) << name << ": no browser; " << HowItEnded(p);
        const size_t mark = p.output.size();
        Type(p, "\x1b[H\x1b[3~");
        ASSERT_TRUE(WaitForText(p, "delete the taged area(s)", mark, kStepTimeout)) << name << ": no question";
        Type(p, "y");
        const fs::path workCopy = board.work / "FAREAS.DAX";
        ASSERT_TRUE(WaitForWorkCopySize(p, workCopy, static_cast<uintmax_t>(kBoardAreas - 1) * kAreaRecordSize))
            << name << ": the delete never ended; " << HowItEnded(p);
        FileWatch changes;
        ASSERT_TRUE(Watch(changes, board.work, kDirectoryChanges)) << std::strerror(errno);
        Type(p, "u");
        ASSERT_TRUE(WaitForEvent(p, changes, kStepTimeout)) << name << ": the undo never changed the work copy";
        TakeOutputFor(p, delay);
        KillNow(p);
        ASSERT_TRUE(EndedByKill(p)) << name << ": " << HowItEnded(p);
        const auto bytes = ReadFileBytes(workCopy);
        if (bytes != boardBytes) ++midway;
        const AreaSurvey s = SurveyWorkCopy(areas, bytes, {0, false});
        const bool onlyTheFirstAway = s.missing.empty() || (s.missing.size() == 1 && s.missing[0] == 0);
        if (!onlyTheFirstAway || s.badSlots.size() > 1) {
            ++broken;
            failures += name + ": " + Describe(s, areas) + "\n";
        }
    }
    EXPECT_EQ(broken, 0) << broken << " of " << kRuns << " runs lost an area or left more than one bad slot ("
                         << midway << " were killed before the undo ended):\n"
                         << failures;
    EXPECT_GT(midway, 0) << "every kill came after the undo had ended: the runs tried no moment inside it";
}

class StoppedOperation : public KilledOperation {};

// Stopped inside one of the operation's writes to the work copy, chosen
// at random from the writes a first run counted.
TEST_P(StoppedOperation, LeavesEveryAreaInTheWorkCopy) {
    const OperationCase& c = GetParam();
    const uint64_t seed = RunSeed();
    std::mt19937_64 rng(seed);
    WriteStop stop{"FAREAS.DAX:.FAREAS.DAX.daxor-*", board.scratch.path / "armed", 0, 0, board.scratch.path / "writes.log"};
    auto startRun = [&](PtyProgram& p, const std::string& name) {
        ClearWorkDirectory(board);
        fs::remove(stop.armFile);
        fs::remove(stop.log);
        StartProgram(p, DaxorBinary(), board.work, Joined(BoardEnvironment(board), WriteStopEnvironment(stop)));
        ASSERT_TRUE(WaitForBrowser(p, kBoardAreas, kStartTimeout)) << name << ": no browser; " << HowItEnded(p);
        // The start-up copy is written by now: only the operation's writes count.
        std::ofstream(stop.armFile) << "";
        ASSERT_TRUE(StartOperation(p, c)) << name << ": no question; " << HowItEnded(p);
    };

    std::vector<LoggedWrite> writes;
    {
        PtyProgram p;
        startRun(p, "the counting run");
        if (HasFatalFailure()) return;
        Type(p, "\x1b");
        ASSERT_TRUE(WaitForText(p, "Should changes be updated", 0, kStepTimeout)) << HowItEnded(p);
        Type(p, "n");
        ASSERT_TRUE(WaitForEnd(p, kStepTimeout));
        ASSERT_EQ(HowItEnded(p), "exit 0");
        writes = ReadWriteStopLog(stop.log).writes;
        ASSERT_FALSE(writes.empty()) << "the operation wrote nothing the library saw";
        ASSERT_TRUE(OperationFinished(c, board.spec.areas, ReadFileBytes(board.work / "FAREAS.DAX")))
            << "with the library loaded and no stop, the operation must end as without it";
    }

    Tally tally;
    for (int run = 1; run <= kRuns; ++run) {
        stop.stopAt = std::uniform_int_distribution<long>(1, static_cast<long>(writes.size()))(rng);
        stop.seed = rng();
        std::string name = std::string(c.name) + " run " + std::to_string(run) + " (stopped in write " + std::to_string(stop.stopAt) +
                           " of " + std::to_string(writes.size()) + ", stop seed " + std::to_string(stop.seed) + "; " + SeedNote(seed) + ")";
        PtyProgram p;
        startRun(p, name);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitForEnd(p, kStepTimeout)) << name << ": the program did not stop";
        const WriteStopLog log = ReadWriteStopLog(stop.log);
        ASSERT_TRUE(EndedByKill(p) && log.stopped) << name << ": " << HowItEnded(p) << ", " << DescribeStop(log);
        name += ", " + DescribeStop(log);
        Judge(tally, name, c, board.spec.areas, ReadFileBytes(board.work / "FAREAS.DAX"));
    }
    EXPECT_EQ(tally.broken, 0) << tally.broken << " of " << kRuns << " runs lost an area or left more than one bad slot:\n"
                               << tally.failures;
}

INSTANTIATE_TEST_SUITE_P(Operations, StoppedOperation, ::testing::ValuesIn(kOperations), CaseName);

// ---- the write-back ----

const char* StateName(PairState s) {
    switch (s) {
        case PairState::BothOld: return "both old";
        case PairState::NewWithIndex: return "new with its index";
        case PairState::NewUnindexed: return "new with an empty index";
        case PairState::OldUnindexed: return "old with an empty index";
        case PairState::Broken: return "broken";
    }
    return "?";
}

// "17 both old, 3 new with its index".
std::string SummaryOf(const std::map<std::string, int>& states) {
    std::string s;
    for (const auto& [state, n] : states)
        if (n > 0) s += (s.empty() ? "" : ", ") + std::to_string(n) + " " + state;
    return s;
}

class KilledWriteBack : public ::testing::Test {
protected:
    KillBoard board;
    DatAndIndex written;  // what the write-back is to leave
    std::map<std::string, int> states;
    std::string failures;

    void SetUp() override {
        SetTestTimeLimit(kKillTestTimeLimit);
        SKIP_IN_SANITIZED_BUILD();
        MakeBoard(board, true);
    }

    // A session up to the question whether to write back: Ins at the top
    // (every index number changes), the work copy taken as the FAREAS.DAT
    // to come and its index made from it.
    void SessionToQuestion(PtyProgram& p, const std::string& name, const std::vector<std::string>& extraEnv = {},
                           const fs::path& armFile = {}) {
        RestoreBoard(board);
        if (!armFile.empty()) fs::remove(armFile);
        StartProgram(p, DaxorBinary(), board.work, Joined(BoardEnvironment(board), extraEnv));
        ASSERT_TRUE(WaitForBrowser(p, kBoardAreas, kStartTimeout)) << name << ": no browser; " << HowItEnded(p);
        if (!armFile.empty()) std::ofstream(armFile) << "";
        Type(p, "\x1b[H\x1b[2~");
        ASSERT_TRUE(WaitForInsert(p)) << name << ": the new area never reached the work copy; " << HowItEnded(p);
        written.dat = ReadFileBytes(board.work / "FAREAS.DAX");
        written.idx = IndexBytes(RecordsOf(written.dat));
        const size_t mark = p.output.size();
        Type(p, "\x1b");
        ASSERT_TRUE(WaitForText(p, "Should changes be updated", mark, kStepTimeout)) << name << ": no question; " << HowItEnded(p);
    }

    bool WaitForInsert(PtyProgram& p) {
        const auto until = Clock::now() + kStepTimeout;
        const fs::path dax = board.work / "FAREAS.DAX";
        while (Clock::now() < until) {
            TakeOutput(p, 2ms);
            std::error_code ec;
            if (fs::file_size(dax, ec) != (kBoardAreas + 1) * kAreaRecordSize) continue;
            std::vector<uint8_t> first(kAreaRecordSize);
            std::ifstream(dax, std::ios::binary).read(reinterpret_cast<char*>(first.data()), kAreaRecordSize);
            if (IsNewAreaRecord(first.data())) return true;
        }
        return false;
    }

    void Judge(const std::string& name, const PtyProgram& p) {
        const DatAndIndex found{ReadFileBytes(board.spec.dataDir / "FAREAS.DAT"), ReadFileBytes(board.spec.dataDir / "FAREAS.IDX")};
        const PairState state = ClassifyPair(board.files, written, found);
        ++states[StateName(state)];
        if (state == PairState::Broken)
            failures += name + ", " + HowItEnded(p) + ": " + DescribePair(board.files, written, found) + "\n";
    }

    std::string Summary() const { return SummaryOf(states); }
};

// Runs killed within half a millisecond of the key, before the
// write-back has touched a file.
constexpr int kRunsJustAfterKey = 3;

// When run `run` is killed: the first few just after the key; each of the
// others at a random moment in its own stretch of the write-back (`whole`
// cut into equal stretches), counted from the write-back's first change.
std::chrono::microseconds KillDelay(int run, std::chrono::microseconds whole, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    if (run <= kRunsJustAfterKey) return std::chrono::microseconds(static_cast<int64_t>(unit(rng) * 500));
    const double stretch = (run - kRunsJustAfterKey - 1 + unit(rng)) / (kRuns - kRunsJustAfterKey);
    return std::chrono::microseconds(static_cast<int64_t>(stretch * static_cast<double>(whole.count())));
}

// SIGKILL at moments spread over the write-back, measured from the first
// change in the data directory; a few just after the key.
TEST_F(KilledWriteBack, LeavesTheBoardFilesAPair) {
    const uint64_t seed = RunSeed();
    std::mt19937_64 rng(seed);
    std::chrono::microseconds whole{};
    {
        PtyProgram p;
        SessionToQuestion(p, "the measured run");
        if (HasFatalFailure()) return;
        FileWatch dir;
        ASSERT_TRUE(Watch(dir, board.spec.dataDir, kDirectoryChanges));
        Type(p, "y");
        ASSERT_TRUE(WaitForEvent(p, dir, kStepTimeout)) << "the write-back changed nothing; " << HowItEnded(p);
        const auto start = Clock::now();
        ASSERT_TRUE(WaitForEnd(p, kStepTimeout));
        whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        ASSERT_EQ(HowItEnded(p), "exit 0");
        Judge("the measured run", p);
        ASSERT_EQ(states["new with its index"], 1) << failures;
        states.clear();
    }
    for (int run = 1; run <= kRuns; ++run) {
        const bool justAfterKey = run <= kRunsJustAfterKey;
        const std::chrono::microseconds delay = KillDelay(run, whole, rng);
        const std::string name = "run " + std::to_string(run) + " (kill " + std::to_string(delay.count()) + " us after " +
                                 (justAfterKey ? "the key" : "the write-back's first change") + ", the write-back takes " +
                                 std::to_string(whole.count()) + " us, " + SeedNote(seed) + ")";
        PtyProgram p;
        SessionToQuestion(p, name);
        if (HasFatalFailure()) return;
        FileWatch dir;
        ASSERT_TRUE(Watch(dir, board.spec.dataDir, kDirectoryChanges));
        Type(p, "y");
        if (!justAfterKey) {
            ASSERT_TRUE(WaitForEvent(p, dir, kStepTimeout)) << name << ": the write-back changed nothing; " << HowItEnded(p);
        }
        TakeOutputFor(p, delay);
        KillNow(p);
        ASSERT_TRUE(EndedByKill(p) || HowItEnded(p) == "exit 0") << name << ": " << HowItEnded(p);
        Judge(name, p);
    }
    EXPECT_TRUE(failures.empty()) << states["broken"] << " of " << kRuns << " runs left a pair of files that do not belong together ("
                                  << Summary() << "):\n"
                                  << failures;
}

// Stopped inside one of the write-back's writes to the board's files (or
// the files that are to take their place): half of the runs inside the
// writes of FAREAS.DAT, half inside those of the index.
TEST_F(KilledWriteBack, StoppedInsideAWriteLeavesTheBoardFilesAPair) {
    const uint64_t seed = RunSeed();
    std::mt19937_64 rng(seed);
    WriteStop stop{".FAREAS.DAT.daxor-*:FAREAS.DAT:.FAREAS.IDX.daxor-*:FAREAS.IDX", board.scratch.path / "armed", 0, 0,
                   board.scratch.path / "writes.log"};
    std::vector<LoggedWrite> areaWrites, indexWrites;
    {
        fs::remove(stop.log);
        PtyProgram p;
        SessionToQuestion(p, "the counting run", WriteStopEnvironment(stop), stop.armFile);
        if (HasFatalFailure()) return;
        Type(p, "y");
        ASSERT_TRUE(WaitForEnd(p, kStepTimeout));
        ASSERT_EQ(HowItEnded(p), "exit 0");
        Judge("the counting run", p);
        ASSERT_EQ(states["new with its index"], 1) << "with the library loaded and no stop, the write-back must end as without it: " << failures;
        states.clear();
        for (const LoggedWrite& w : ReadWriteStopLog(stop.log).writes)
            (w.name.find("FAREAS.DAT") != std::string::npos ? areaWrites : indexWrites).push_back(w);
        ASSERT_FALSE(areaWrites.empty() && indexWrites.empty()) << "the write-back wrote nothing the library saw";
    }
    for (int run = 1; run <= kRuns; ++run) {
        const std::vector<LoggedWrite>& pool = (run % 2 == 1 && !areaWrites.empty()) || indexWrites.empty() ? areaWrites : indexWrites;
        const LoggedWrite& w = pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
        stop.stopAt = w.number;
        stop.seed = rng();
        const std::string name = "run " + std::to_string(run) + " (stopped in write " + std::to_string(w.number) + " of " +
                                 std::to_string(areaWrites.size() + indexWrites.size()) + ", stop seed " + std::to_string(stop.seed) +
                                 "; " + SeedNote(seed) + ")";
        fs::remove(stop.log);
        PtyProgram p;
        SessionToQuestion(p, name, WriteStopEnvironment(stop), stop.armFile);
        if (HasFatalFailure()) return;
        Type(p, "y");
        ASSERT_TRUE(WaitForEnd(p, kStepTimeout)) << name << ": the program did not stop";
        const WriteStopLog log = ReadWriteStopLog(stop.log);
        ASSERT_TRUE(EndedByKill(p) && log.stopped) << name << ": " << HowItEnded(p) << ", " << DescribeStop(log);
        Judge(name + ", " + DescribeStop(log), p);
    }
    EXPECT_TRUE(failures.empty()) << states["broken"] << " of " << kRuns << " runs left a pair of files that do not belong together ("
                                  << Summary() << "):\n"
                                  << failures;
}


// ---- the restore ----

// A writing command as a script runs it: no terminal, its output thrown
// away or sent to files. Whatever the test does, no process is left
// behind.
struct CommandRun {
    pid_t pid = -1;
    int status = 0;
    bool ended = false;
    CommandRun() = default;
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;
    ~CommandRun() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
};

// With outDir, standard output and standard error go to its files "out" and "err".
void StartCommand(CommandRun& run, const fs::path& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const fs::path& outDir = {}) {
    const std::string binary = DaxorBinary();
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string cwd = dir.string();
    const std::string outFile = outDir.empty() ? "/dev/null" : (outDir / "out").string();
    const std::string errFile = outDir.empty() ? "/dev/null" : (outDir / "err").string();
    run.pid = fork();
    if (run.pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
}

// Waits for the first event of the watch while the command runs; false
// when it ended first or the time ran out.
bool WaitForChange(CommandRun& run, FileWatch& w, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        pollfd fd{w.fd, POLLIN, 0};
        if (poll(&fd, 1, 1) > 0) {
            alignas(inotify_event) char buf[4096];
            while (read(w.fd, buf, sizeof buf) > 0) {
            }
            return true;
        }
        if (waitpid(run.pid, &run.status, WNOHANG) == run.pid) {
            run.ended = true;
            return false;
        }
    }
    return false;
}

void KillCommand(CommandRun& run) {
    if (run.ended) return;
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &run.status, 0);
    run.ended = true;
}

bool WaitForCommand(CommandRun& run, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        if (waitpid(run.pid, &run.status, WNOHANG) == run.pid) {
            run.ended = true;
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::string HowItEnded(const CommandRun& run) {
    if (!run.ended) return "still running";
    if (WIFSIGNALED(run.status)) return "killed by signal " + std::to_string(WTERMSIG(run.status));
    return "exit " + std::to_string(WEXITSTATUS(run.status));
}

// The board's areas with the first `by` moved to the end: every record
// number changes, so each kept board has an index of its own.
std::vector<uint8_t> Rotated(const std::vector<uint8_t>& dat, size_t by) {
    std::vector<uint8_t> out(dat.begin() + static_cast<std::ptrdiff_t>(by * kAreaRecordSize), dat.end());
    out.insert(out.end(), dat.begin(), dat.begin() + static_cast<std::ptrdiff_t>(by * kAreaRecordSize));
    return out;
}

void PutFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every copy of the board under a name: FAREAS.DAT and each generation.
struct BoardCopies {
    std::set<std::string> contents;  // the bytes of each
    int generations = 0;
};

BoardCopies CopiesIn(const fs::path& dataDir) {
    BoardCopies found;
    for (const auto& e : fs::directory_iterator(dataDir)) {
        const std::string name = e.path().filename().string();
        const bool generation = name.rfind("FAREAS.B", 0) == 0;
        if (!generation && name != "FAREAS.DAT") continue;
        if (!fs::is_regular_file(fs::symlink_status(e.path()))) continue;
        const std::vector<uint8_t> bytes = ReadFileBytes(e.path());
        found.contents.insert(std::string(bytes.begin(), bytes.end()));
        if (generation) ++found.generations;
    }
    return found;
}

struct RestoreCase {
    const char* name;
    const char* backups;     // DAXOR_BACKUPS
    const char* generation;  // the one restored
    size_t restored;         // its place among the kept boards: 0 FAREAS.BAK, 1 FAREAS.B01, ...
};

// FAREAS.B01 out of three generations kept of nine; and the oldest of two,
// which the rotation must not drop before FAREAS.DAT holds its areas.
const RestoreCase kRestores[] = {
    {"AGenerationBetweenOthers", "9", "1", 1},
    {"TheOldestGenerationKept", "2", "2", 2},
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class KilledRestore : public ::testing::TestWithParam<RestoreCase> {
protected:
    KillBoard board;
    std::vector<std::vector<uint8_t>> kept;  // FAREAS.BAK, FAREAS.B01, FAREAS.B02
    std::map<std::string, int> states;
    std::string failures;

    void SetUp() override {
        SetTestTimeLimit(kKillTestTimeLimit);
        SKIP_IN_SANITIZED_BUILD();
        MakeBoard(board, true);
        for (size_t by = 1; by <= 3; ++by) kept.push_back(Rotated(board.files.dat, by));
    }

    // The board and its three generations afresh, each a file of its own.
    void Afresh() {
        RestoreBoard(board);
        const char* names[] = {"FAREAS.BAK", "FAREAS.B01", "FAREAS.B02"};
        for (size_t i = 0; i < kept.size(); ++i) PutFile(board.spec.dataDir / names[i], kept[i]);
    }

    std::vector<std::string> Environment() const {
        return Joined(BoardEnvironment(board), {std::string("DAXOR_BACKUPS=") + GetParam().backups});
    }

    void Judge(const std::string& name, const CommandRun& run) {
        const std::vector<uint8_t>& restored = kept[GetParam().restored];
        const DatAndIndex written{restored, IndexBytes(RecordsOf(restored))};
        const DatAndIndex found{ReadFileBytes(board.spec.dataDir / "FAREAS.DAT"), ReadFileBytes(board.spec.dataDir / "FAREAS.IDX")};
        const PairState state = ClassifyPair(board.files, written, found);
        ++states[StateName(state)];
        if (state == PairState::Broken) failures += name + ", " + HowItEnded(run) + ": " + DescribePair(board.files, written, found) + "\n";
        // No board that was kept before is lost, and no backup is gone.
        const BoardCopies copies = CopiesIn(board.spec.dataDir);
        std::vector<std::vector<uint8_t>> before = kept;
        before.push_back(board.files.dat);
        for (size_t i = 0; i < before.size(); ++i) {
            if (copies.contents.count(std::string(before[i].begin(), before[i].end())) == 0)
                failures += name + ", " + HowItEnded(run) + ": the board kept as generation " + std::to_string(i) + " (or FAREAS.DAT) is lost\n";
        }
        if (copies.generations < static_cast<int>(kept.size()))
            failures += name + ", " + HowItEnded(run) + ": " + std::to_string(copies.generations) + " backups left of " +
                        std::to_string(kept.size()) + "\n";
    }

    std::string Summary() const { return SummaryOf(states); }
};

// SIGKILL at moments spread over the restore of a board of nearly 32000
// areas, measured from its first change in the data directory, a few
// before any: only the pairs a write-back may leave, and every board kept
// before still under some name.
TEST_P(KilledRestore, LeavesTheBoardFilesAPairAndEveryBackup) {
    const RestoreCase& c = GetParam();
    const uint64_t seed = RunSeed();
    std::mt19937_64 rng(seed);
    const std::vector<std::string> args = {"restore", c.generation, "--quiet"};
    std::chrono::microseconds whole{};
    {
        Afresh();
        FileWatch dir;
        ASSERT_TRUE(Watch(dir, board.spec.dataDir, kDirectoryChanges));
        CommandRun run;
        StartCommand(run, board.work, args, Environment());
        ASSERT_TRUE(WaitForChange(run, dir, kStepTimeout)) << "the restore changed nothing; " << HowItEnded(run);
        const auto start = Clock::now();
        ASSERT_TRUE(WaitForCommand(run, kStepTimeout));
        whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        ASSERT_EQ(HowItEnded(run), "exit 0");
        Judge("the measured run", run);
        ASSERT_EQ(states["new with its index"], 1) << failures;
        ASSERT_TRUE(failures.empty()) << failures;
        states.clear();
    }
    for (int run = 1; run <= kRuns; ++run) {
        const bool justAfterStart = run <= kRunsJustAfterKey;
        const std::chrono::microseconds delay = KillDelay(run, whole, rng);
        const std::string name = std::string(c.name) + " run " + std::to_string(run) + " (kill " + std::to_string(delay.count()) +
                                 " us after " + (justAfterStart ? "the start" : "the restore's first change") + ", the restore takes " +
                                 std::to_string(whole.count()) + " us, " + SeedNote(seed) + ")";
        Afresh();
        FileWatch dir;
        ASSERT_TRUE(Watch(dir, board.spec.dataDir, kDirectoryChanges));
        CommandRun command;
        StartCommand(command, board.work, args, Environment());
        if (!justAfterStart) {
            ASSERT_TRUE(WaitForChange(command, dir, kStepTimeout)) << name << ": the restore changed nothing; " << HowItEnded(command);
        }
        std::this_thread::sleep_for(delay);
        KillCommand(command);
        ASSERT_TRUE(HowItEnded(command) == "killed by signal 9" || HowItEnded(command) == "exit 0") << name << ": " << HowItEnded(command);
        Judge(name, command);
    }
    EXPECT_TRUE(failures.empty()) << "runs that lost a board or left a pair of files that do not belong together (" << Summary()
                                  << "):\n"
                                  << failures;
}

INSTANTIATE_TEST_SUITE_P(Restores, KilledRestore, ::testing::ValuesIn(kRestores),
                         [](const ::testing::TestParamInfo<RestoreCase>& i) { return std::string(i.param.name); });

// ---- the sort ----

// Whether the watch saw anything (it is read empty).
bool SawChange(FileWatch& w) {
    pollfd fd{w.fd, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return false;
    alignas(inotify_event) char buf[4096];
    while (read(w.fd, buf, sizeof buf) > 0) {
    }
    return true;
}

// The same records, each whole, in any order.
bool SameRecordsInAnyOrder(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.size() % kAreaRecordSize != 0) return false;
    std::multiset<std::string> left, right;
    for (size_t at = 0; at < a.size(); at += kAreaRecordSize) {
        left.insert(std::string(a.begin() + static_cast<std::ptrdiff_t>(at), a.begin() + static_cast<std::ptrdiff_t>(at + kAreaRecordSize)));
        right.insert(std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + kAreaRecordSize)));
    }
    return left == right;
}

// A writing command (sort, apply) as a script runs it, killed at moments
// spread over the whole of its run.
class KilledCommand : public ::testing::Test {
protected:
    KillBoard board;
    std::vector<std::vector<uint8_t>> kept;  // FAREAS.BAK and FAREAS.B01 before the command
    const std::vector<uint8_t> workCopy = BytesOf(SmallAreas(3));  // an earlier session's
    DatAndIndex written;                     // what the command is to leave
    std::map<std::string, int> states;
    std::string failures;
    ScratchDir outputs;
    std::vector<std::string> args;  // the command's

    void SetUp() override {
        SetTestTimeLimit(kKillTestTimeLimit);
        SKIP_IN_SANITIZED_BUILD();
        MakeBoard(board, true);
        for (size_t by = 1; by <= 2; ++by) kept.push_back(Rotated(board.files.dat, by));
    }

    void Afresh() {
        RestoreBoard(board);
        PutFile(board.spec.dataDir / "FAREAS.BAK", kept[0]);
        PutFile(board.spec.dataDir / "FAREAS.B01", kept[1]);
        PutFile(board.work / "FAREAS.DAX", workCopy);
    }

    void Start(CommandRun& run) { StartCommand(run, board.work, args, BoardEnvironment(board), outputs.path); }

    void Judge(const std::string& name, const CommandRun& run) {
        const std::string how = name + ", " + HowItEnded(run) + ": ";
        const DatAndIndex found{ReadFileBytes(board.spec.dataDir / "FAREAS.DAT"), ReadFileBytes(board.spec.dataDir / "FAREAS.IDX")};
        const PairState state = ClassifyPair(board.files, written, found);
        ++states[StateName(state)];
        if (state == PairState::Broken) failures += how + DescribePair(board.files, written, found) + "\n";
        const BoardCopies copies = CopiesIn(board.spec.dataDir);
        std::vector<std::vector<uint8_t>> before = kept;
        before.push_back(board.files.dat);
        for (size_t i = 0; i < before.size(); ++i) {
            if (copies.contents.count(std::string(before[i].begin(), before[i].end())) == 0)
                failures += how + "the board kept as generation " + std::to_string(i) + " (or FAREAS.DAT) is lost\n";
        }
        if (copies.generations < static_cast<int>(kept.size()))
            failures += how + std::to_string(copies.generations) + " backups left of " + std::to_string(kept.size()) + "\n";
        if (ReadFileBytes(board.work / "FAREAS.DAX") != workCopy) failures += how + "the work copy changed\n";
        for (const auto& e : fs::directory_iterator(board.work))
            if (e.path().filename() != "FAREAS.DAX") failures += how + "the command left " + e.path().string() + " in the work directory\n";
    }

    // A whole run, timed from its start, which writes the board the kills
    // are to find (old or new) and says `said`; its time.
    std::chrono::microseconds MeasuredRun(const std::string& said) {
        Afresh();
        CommandRun run;
        const auto start = Clock::now();
        Start(run);
        EXPECT_TRUE(WaitForCommand(run, kStepTimeout));
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        EXPECT_EQ(HowItEnded(run), "exit 0");
        written.dat = ReadFileBytes(board.spec.dataDir / "FAREAS.DAT");
        written.idx = IndexBytes(RecordsOf(written.dat));
        EXPECT_NE(written.dat, board.files.dat) << "the command changed nothing: the runs would tell nothing";
        EXPECT_EQ(ReadFileBytes(board.spec.dataDir / "FAREAS.IDX"), written.idx);
        const std::vector<uint8_t> out = ReadFileBytes(outputs.path / "out");
        EXPECT_NE(std::string(out.begin(), out.end()).find(said), std::string::npos) << std::string(out.begin(), out.end());
        Judge("the measured run", run);
        EXPECT_EQ(states["new with its index"], 1) << failures;
        EXPECT_TRUE(failures.empty()) << failures;
        states.clear();
        return whole;
    }

    // SIGKILL at moments spread over a run that takes `whole`, from its
    // start: each run leaves a pair of board files that belong together,
    // every board kept before, the work copy as it was; and some kill came
    // after the command had begun to write the board.
    void KillAtMomentsSpreadOver(std::chrono::microseconds whole, const std::string& what) {
        const uint64_t seed = RunSeed();
        std::mt19937_64 rng(seed);
        int inside = 0;  // killed after the command's first change in the data directory
        // The latest kill that found the data directory untouched and the
        // earliest that found the command ended: its write-back lies between.
        int64_t untouched = 0, ended = whole.count();
        const auto killAt = [&](int64_t us, const std::string& run) {
            const std::string name = run + " (kill " + std::to_string(us) + " us after the start, " + what + " takes " +
                                     std::to_string(whole.count()) + " us, " + SeedNote(seed) + ")";
            Afresh();
            FileWatch dir;
            ASSERT_TRUE(Watch(dir, board.spec.dataDir, kDirectoryChanges));
            CommandRun command;
            Start(command);
            std::this_thread::sleep_for(std::chrono::microseconds(us));
            KillCommand(command);
            const std::string how = HowItEnded(command);
            ASSERT_TRUE(how == "killed by signal 9" || how == "exit 0") << name << ": " << how;
            const bool changed = SawChange(dir);
            if (how == "killed by signal 9" && changed) ++inside;
            if (how == "killed by signal 9" && !changed) untouched = std::max(untouched, us);
            if (how == "exit 0") ended = std::min(ended, us);
            Judge(name, command);
        };
        for (int run = 1; run <= kRuns; ++run) {
            const double stretch = (run - 1 + std::uniform_real_distribution<double>(0, 1)(rng)) / kRuns;
            killAt(static_cast<int64_t>(stretch * static_cast<double>(whole.count())), "run " + std::to_string(run));
            if (HasFatalFailure()) return;
        }
        // A busy machine stretches some runs and not others, and the
        // write-back is a small part of the whole: where no kill fell inside
        // it, more runs try the moments between the last that came too early
        // and the first that came too late.
        for (int extra = 1; inside == 0 && extra <= kRuns; ++extra) {
            const int64_t from = std::min(untouched, ended), to = std::max(untouched, ended);
            killAt(std::uniform_int_distribution<int64_t>(from, to)(rng), "extra run " + std::to_string(extra));
            if (HasFatalFailure()) return;
        }
        EXPECT_TRUE(failures.empty()) << "runs that lost a board or left a pair of files that do not belong together (" << SummaryOf(states)
                                      << "):\n"
                                      << failures;
        EXPECT_GT(inside, 0) << "no kill came after " << what << " had begun to write the board (" << SummaryOf(states)
                             << "): the runs tried no moment inside its write-back";
    }
};

class KilledSort : public KilledCommand {};

// SIGKILL at moments spread over the whole sort of a board of nearly
// 32000 areas (the real program, as a script starts it, its output to
// files), timed from its start by a first run: FAREAS.DAT is the old file
// or the sorted one, FAREAS.IDX one that goes with it (or empty), every
// board kept before is still under some name, and the work copy is as it
// was.
TEST_F(KilledSort, LeavesTheBoardFilesAPairAndEveryBackup) {
    args = {"sort", "--by=description", "--reverse"};
    const auto whole = MeasuredRun("sorted " + std::to_string(kBoardAreas) + " areas by description, reversed: ");
    if (HasFailure()) return;
    ASSERT_TRUE(SameRecordsInAnyOrder(written.dat, board.files.dat)) << "the sort did not move whole records";
    KillAtMomentsSpreadOver(whole, "the sort");
}

class KilledImport : public KilledCommand {};

// The same for daxor import of two areas before the first: every record
// of the board moves on by two.
TEST_F(KilledImport, LeavesTheBoardFilesAPairAndEveryBackup) {
    const fs::path list = outputs.path / "LIST.TXT";
    std::ofstream(list, std::ios::binary) << "\\NEW\\ONE  First new area\r\n\\NEW\\TWO  Second new area\r\n";
    args = {"import", "--at=0", "--cd-label=KILLED", list.string()};
    const auto whole = MeasuredRun("added 2 areas from ");
    if (HasFailure()) return;
    ASSERT_EQ(written.dat.size(), board.files.dat.size() + 2 * kAreaRecordSize);
    ASSERT_TRUE(std::equal(board.files.dat.begin(), board.files.dat.end(), written.dat.begin() + 2 * kAreaRecordSize))
        << "the board's own areas did not move on whole by two";
    KillAtMomentsSpreadOver(whole, "the import");
}

class KilledApply : public KilledCommand {};

// The same for daxor apply of list's own JSON with every hundredth files
// path changed: FAREAS.DAT is the old file or the edited one.
TEST_F(KilledApply, LeavesTheBoardFilesAPairAndEveryBackup) {
    ScratchDir lists;
    {
        Afresh();
        CommandRun list;
        StartCommand(list, board.work, {"list", "--format=json"}, BoardEnvironment(board), lists.path);
        ASSERT_TRUE(WaitForCommand(list, kStepTimeout));
        ASSERT_EQ(HowItEnded(list), "exit 0");
    }
    const std::vector<uint8_t> listed = ReadFileBytes(lists.path / "out");
    nlohmann::ordered_json areas = nlohmann::ordered_json::parse(listed.begin(), listed.end());
    ASSERT_EQ(areas.size(), static_cast<size_t>(kBoardAreas));
    int changed = 0;
    for (size_t i = 0; i < areas.size(); i += 100, ++changed) areas[i]["filesPath"] = "C:\\MOVED\\" + std::to_string(i) + "\\";
    const fs::path edited = lists.path / "edited.json";
    std::ofstream(edited) << areas.dump();
    args = {"apply", edited.string()};
    const auto whole = MeasuredRun(std::to_string(kBoardAreas) + " areas (" + std::to_string(kBoardAreas) + " before): 0 added, 0 removed, 0 moved, " +
                                   std::to_string(changed) + " changed (" + std::to_string(changed) + " fields)");
    if (HasFailure()) return;
    KillAtMomentsSpreadOver(whole, "the apply");
}


}  // namespace
