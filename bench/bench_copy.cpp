// The two whole-file copies of a session next to cp of the same file: the
// start-up copy of FAREAS.DAT into the locked work copy (against plain cp)
// and the whole write-back from the open work copy: FAREAS.DAT and
// FAREAS.IDX with their commits (syncs, the backups moved on and the
// backup link, the old index emptied, renames; against cp followed by an
// fsync of what it wrote), from a work copy one byte apart from FAREAS.DAT
// as after an edit (one that holds its bytes already is not written). Each is timed
// as the program does it and through a reference that copies in 2048-byte
// blocks, one read, one write and one bar call per block, as the copy did
// before it moved large blocks (the write-back's reference also writes the
// index as it was written before, one 11-byte write per area). The headless
// screen draws every bar. Prints the median of the rounds and the ratios to
// cp.
//
//   bench_copy [areas] [rounds]     (default 32000 areas, 9 rounds)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/area_file.h"
#include "data/area_index.h"
#include "data/board_config.h"
#include "data/file_copy.h"
#include "data/write_back.h"
#include "platform/backend.h"
#include "platform/file_backup.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/session_lock.h"
#include "ui/dialogs.h"
#include "ui/progress_view.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "bench_copy: %s\n", what);
    std::exit(1);
}

double Seconds(const std::function<void()>& run) {
    const auto t0 = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ---- the copy as it was: 2048 bytes per pass ----

constexpr size_t kOldBlock = 2048;

bool OldBlocks(DataFile& from, DataFile& to) {
    const int64_t size = FileSizeBytes(from);
    uint8_t buffer[kOldBlock];
    size_t n = 0;
    size_t w = 0;
    do {
        ShowProgress(static_cast<int32_t>(CurrentPosition(from)), static_cast<int32_t>(size), kLowerBar);
        n = ReadBytes(from, buffer, kOldBlock);
        w = WriteBytes(to, buffer, n);
    } while (n != 0 && w == n);
    ShowProgress(static_cast<int32_t>(CurrentPosition(from)), static_cast<int32_t>(size), kLowerBar);
    return w == n;
}

int OldCopyInto(const std::string& source, DataFile& destination) {
    OpenProgress(ProgressBox::Lower);
    DataFile from;
    if (!OpenExisting(from, source)) Fail("source not opened");
    SeekBytes(destination, 0);
    TruncateAtPosition(destination);
    const bool whole = OldBlocks(from, destination);
    CloseFile(from);
    RestoreWindow();
    return whole ? 0 : 4;
}

int OldCopyBack(DataFile& source, const std::string& destination, const std::string& backup) {
    OpenProgress(ProgressBox::Lower);
    SeekBytes(source, 0);
    DataFile to;
    if (!StartRewrite(to, destination, WriteWay::Replace, FileSizeBytes(source))) Fail("destination not created");
    int result = 4;
    if (OldBlocks(source, to)) {
        if (FinishReplacement(to) && KeepBackupOf(destination, backup) && InstallReplacement(to)) result = 0;
    } else {
        DiscardReplacement(to);
    }
    RestoreWindow();
    return result;
}

// The index as it was written: a read of the work copy and an 11-byte
// write per area, the bar after each.
void OldIndex(const std::string& index) {
    OpenProgress(ProgressBox::Lower);
    DataFile to;
    if (!StartRewrite(to, index, WriteWay::Replace, 0)) Fail("index not created");
    const int32_t n = AreaCount();
    IndexRecord rec;
    StartIndex(rec);
    WriteBytes(to, &rec, sizeof rec);
    AreaRecord area;
    for (int32_t i = 0; i < n; ++i) {
        ReadAreaAt(i, area);
        if (IndexEntry(rec, area, i)) WriteBytes(to, &rec, sizeof rec);
        ShowProgress(i, n - 1, kLowerBar);
    }
    if (!CommitReplacement(to)) Fail("index not committed");
    RestoreWindow();
}

// ---- cp ----

void RunCp(const std::string& from, const std::string& to) {
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) Fail("cp not started");
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("cp failed");
}

void CpAndSync(const std::string& from, const std::string& to) {
    RunCp(from, to);
    const int fd = open(to.c_str(), O_RDWR);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) Fail("fsync after cp failed");
}

// One byte of the work copy changed, as an edit changes it: each round's
// write-back then has a FAREAS.DAT to replace.
void EditWorkCopy(DataFile& work) {
    uint8_t byte = 0;
    if (ReadBytesAt(work, &byte, 1, 0) != 1) Fail("work copy not read");
    byte ^= 1;
    if (WriteBytesAt(work, &byte, 1, 0) != 1) Fail("work copy not written");
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const int areas = argc > 1 ? std::atoi(argv[1]) : 32000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const fs::path dir = fs::temp_directory_path() / ("daxor-bench-copy-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    {
        std::ofstream out("FAREAS.DAT", std::ios::binary);
        for (int i = 0; i < areas; ++i) {
            const AreaRecord a = MakeArea(i, "Area " + std::to_string(i), "A" + std::to_string(i));
            out.write(reinterpret_cast<const char*>(&a), sizeof a);
        }
    }
    const std::string dataPath = dir.string() + "/";
    const auto config = ConfigBytes(dataPath, dataPath);
    std::memcpy(&configRecord, config.data(), sizeof configRecord);
    const std::string dat = HostFileName("FAREAS.DAT");
    const std::string idx = HostFileName("FAREAS.IDX");
    const std::string bak = HostFileName("FAREAS.BAK");
    const std::string cpCopy = (dir / "CP.DAT").string();
    const std::string dax = "FAREAS.DAX";
    InitScreen();
    StartHeadlessBackend({});

    if (!OpenAreaFile()) Fail("work copy not opened");
    DataFile& work = AreaFile;
    if (LockWorkFile(work) != LockOutcome::Taken) Fail("work copy not locked");
    WriteBackPlan plan;
    plan.backupName = bak;

    struct Row {
        const char* name;
        std::function<void()> run;
        int against;  // index of the cp row it is compared with, -1 for none
        std::vector<double> times;
    };
    std::vector<Row> rows = {
        {"cp", [&] { RunCp(dat, cpCopy); }, -1, {}},
        {"cp + fsync", [&] { CpAndSync(dat, cpCopy); }, -1, {}},
        {"start-up copy, 2048-byte blocks", [&] {
             if (OldCopyInto(dat, work) != 0) Fail("old start-up copy failed");
         }, 0, {}},
        {"start-up copy (CopyFileInto)", [&] {
             if (CopyFileInto(dat, work, ShowInLowerBox) != CopyResult::Copied) Fail("start-up copy failed");
         }, 0, {}},
        {"write-back as before", [&] {
             if (OldCopyBack(work, dat, bak) != 0) Fail("old write-back failed");
             OldIndex(idx);
         }, 1, {}},
        {"write-back (WriteBackBoard)", [&] {
             EditWorkCopy(work);
             if (WriteBackBoard(plan, work, ShowInLowerBox).result != WriteBackResult::Done) Fail("write-back failed");
             RestoreWindow();  // the index's bar, which the program closes with its update box
         }, 1, {}},
    };
    // One round unmeasured, so that every target exists as it does in use
    // (cp over its earlier copy, the write-back replacing FAREAS.BAK), then
    // the rounds interleaved so that a slow moment of the disk falls on all.
    // Everything dirty is written out before each run: a sync run is to
    // wait for its own data only.
    for (int round = 0; round <= rounds; ++round) {
        for (Row& r : rows) {
            sync();
            const double t = Seconds(r.run);
            if (round > 0) r.times.push_back(t);
        }
    }
    // FAREAS.BAK is the board the last round began with, which cp copied.
    if (!SameBytes(dat, dax) || !SameBytes(bak, cpCopy)) Fail("a copy differs from the file it copies");
    if (fs::file_size(idx) != static_cast<uintmax_t>(areas + 1) * sizeof(IndexRecord)) Fail("the index is not whole");

    std::printf("FAREAS.DAT of %d areas, %lld bytes; median of %d rounds\n", areas,
                static_cast<long long>(fs::file_size(dat)), rounds);
    for (const Row& r : rows) {
        const double m = Median(r.times);
        if (r.against < 0) {
            std::printf("%-34s %8.2f ms\n", r.name, m * 1e3);
        } else {
            const double base = Median(rows[static_cast<size_t>(r.against)].times);
            std::printf("%-34s %8.2f ms   %5.2f x %s\n", r.name, m * 1e3, m / base, rows[static_cast<size_t>(r.against)].name);
        }
    }

    ReleaseSessionLocks();
    CloseAreaFile();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
