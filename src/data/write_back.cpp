#include "data/write_back.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "data/area_blocks.h"
#include "data/area_file.h"
#include "data/area_index.h"
#include "data/board_config.h"
#include "data/file_copy.h"
#include "data/host_records.h"
#include "platform/backend.h"
#include "platform/file_backup.h"
#include "platform/file_replace.h"

namespace {

constexpr std::string_view kBoardLine = "board: ";
constexpr std::string_view kOldCopyLine = "old FAREAS.DAT: ";
constexpr std::string_view kRestoringLine = "restoring: ";
constexpr auto kRecordBytes = static_cast<int64_t>(sizeof(AreaRecord));
// The bar's blocks where nothing is copied: any multiple of its 2048-byte
// steps draws the pictures of the copy.
constexpr int64_t kBarBlockBytes = 256 * 1024;

WriteBackOutcome Failed(WriteBackResult result, const std::string& file, int error) {
    return {result, file, error};
}

// What a start that did not create a file means: no room for it, or no
// file at all.
WriteBackOutcome NotStarted(WriteBackResult otherwise, const std::string& file, int error) {
    return Failed(IsFullDiskError(error) ? WriteBackResult::FullDisk : otherwise, file, error);
}

// A step that changes nothing went wrong in a way nobody plans for.
[[noreturn]] void StepFailed(const std::string& file, int error) {
    if (IsFullDiskError(error)) IoFailure(DosError::ShortWrite, file);
    IoFailure(error, file);
}

// A copy of the board that could not be kept: only a full disk is the
// caller's to report.
WriteBackOutcome NotKept(const std::string& file, const std::string& reported, int error) {
    if (IsFullDiskError(error)) return Failed(WriteBackResult::FullDisk, reported, error);
    IoFailure(error, file);
}

// One write-back under way: what it writes, and the new files as they are
// made.
struct WriteBackRun {
    const WriteBackPlan& plan;
    DataFile& source;
    const ProgressReport& report;
    std::string dat = HostFileName("FAREAS.DAT");
    std::string idx = HostFileName("FAREAS.IDX");
    WriteWay datWay = WayNow(dat, plan.areaFileWay);
    WriteWay idxWay = WayNow(idx, plan.indexWay);
    int32_t areas = static_cast<int32_t>(FileSizeBytes(source) / kRecordBytes);
    // The new index is known before either file changes.
    std::vector<IndexRecord> index{};
    // FAREAS.DAT holds the source's bytes already: it is left alone.
    bool unchanged = false;
    DataFile newDat{};
    DataFile newIdx{};
    BackupPlace place = plan.backupName.empty() ? BackupPlace::WorkDirectory : BackupPlace::DataDirectory;
    // The Linux path of the copy of the old FAREAS.DAT kept, once kept.
    std::string keptAs{};
    // Where the areas being restored are now (a rotation moves their
    // generation on), and the generation kept beyond the count so that
    // they are not dropped before FAREAS.DAT holds them.
    std::string sourceName = plan.restoredFrom;
    std::string extraGeneration{};
};

bool Fine(const WriteBackOutcome& outcome) { return outcome.result == WriteBackResult::Done; }

// The records of FAREAS.IDX for the source's areas, read a block at a time.
std::vector<IndexRecord> IndexOfSource(DataFile& source, int32_t areas) {
    std::vector<IndexRecord> index(1);
    IndexRecord rec;
    StartIndex(rec);
    index[0] = rec;
    std::vector<AreaRecord> block(static_cast<size_t>(kAreaBlockRecords));
    for (int32_t first = 0; first < areas; first += kAreaBlockRecords) {
        const int32_t count = std::min(kAreaBlockRecords, areas - first);
        const auto bytes = static_cast<size_t>(count * kRecordBytes);
        if (ReadBytesAt(source, block.data(), bytes, first * kRecordBytes) != bytes) IoFailure(DosError::ShortRead, source.name);
        for (int32_t i = 0; i < count; ++i) {
            if (IndexEntry(rec, block[static_cast<size_t>(i)], first + i)) index.push_back(rec);
        }
    }
    return index;
}

// Where the areas being written back are, for the note and the sysop's
// line: the work copy, or the file restored under the name it has now.
std::string EditedAreas(const WriteBackRun& run) {
    return LinuxPathOf(run.plan.restoredFrom.empty() ? std::string(kWorkCopyName) : run.sourceName);
}

// The note of an unfinished update in place, on disk before the first
// byte is overwritten, for the next start. A restore's note says so: a
// session must not go on from a work copy that holds none of its areas.
void WriteUnfinishedNote(const WriteBackRun& run, const std::string& oldCopy) {
    const bool restoring = !run.plan.restoredFrom.empty();
    const std::string text =
        std::string(restoring ? "DAXOR was restoring the board in place and did not finish: run `daxor restore " +
                                    EditedAreas(run) + "` here to finish it.\n"
                              : "DAXOR was writing the board back in place and did not finish.\n") +
        std::string(kBoardLine) + LinuxPathOf(run.dat) + "\n" + std::string(kOldCopyLine) +
        (oldCopy.empty() ? std::string("none") : oldCopy) + "\n" +
        (restoring ? std::string(kRestoringLine) : std::string("edited areas: ")) + EditedAreas(run) + "\n";
    if (!WriteNoteFile(kUnfinishedNoteName, text)) StepFailed(std::string(kUnfinishedNoteName), errno);
}

// The generations moved on by one, the oldest dropped, before the old
// FAREAS.DAT becomes the newest. Not when the newest is that very file
// already (a write-back stopped after keeping it): it is kept, and moving
// it on would keep it twice. A restore of the oldest generation keeps one
// more until FAREAS.DAT holds its areas.
WriteBackOutcome RotateBackups(WriteBackRun& run) {
    const WriteBackPlan& plan = run.plan;
    if (IsSameFile(GenerationName(run.place, 0), run.dat)) return {};
    const int slots = plan.sourceGeneration == plan.olderBackups ? plan.olderBackups + 1 : plan.olderBackups;
    std::string failed;
    if (!RotateGenerations(run.place, slots, failed)) return NotKept(failed, failed, errno);
    if (plan.sourceGeneration >= 0 && plan.sourceGeneration < slots) {
        run.sourceName = GenerationName(run.place, plan.sourceGeneration + 1);
    }
    if (slots > plan.olderBackups) run.extraGeneration = run.sourceName;
    return {};
}

// Where the data directory takes no new file, its own FAREAS.BAK (when
// there, and DAXOR may rewrite it) is kept a copy of the newest
// generation as well, beside the board. Never the file being restored.
bool MirrorBesideTheBoard(const WriteBackRun& run) {
    const std::string besideIt = HostFileName("FAREAS.BAK");
    if (IsOpenFile(besideIt, run.source)) return false;
    const int error = errno;
    const bool mirrored = RewriteAsCopyOf(besideIt, run.dat);
    errno = error;
    return mirrored;
}

// A copy of the old FAREAS.DAT that stays whole while the file itself is
// rewritten in place, kept as the newest generation: beside it where a new
// file can go there (a file with hard links), else in the work directory
// beside FAREAS.DAX, the existing FAREAS.BAK beside it then rewritten as a
// copy too. Should the generation fail, that rewritten FAREAS.BAK will do,
// else (in the data directory) FAREAS.BAK in the work directory. The Linux
// path of the copy that FAREAS.DAT's line names, or "" (errno telling why)
// when none could be made anywhere.
std::string KeepOldAreaFile(const WriteBackRun& run) {
    const std::string newest = GenerationName(run.place, 0);
    if (KeepBackupOf(run.dat, newest, true)) {
        if (run.place == BackupPlace::WorkDirectory && MirrorBesideTheBoard(run)) return LinuxPathOf(HostFileName("FAREAS.BAK"));
        return LinuxPathOf(newest);
    }
    const int error = errno;
    if (MirrorBesideTheBoard(run)) return LinuxPathOf(HostFileName("FAREAS.BAK"));
    if (run.place == BackupPlace::WorkDirectory) {
        errno = error;
        return {};
    }
    DataFile old;
    if (!OpenForReading(old, run.dat)) return {};
    const KeptCopy kept = KeepCopyAs(old, "FAREAS.BAK");
    const int copyError = errno;
    CloseFile(old);
    errno = copyError;
    return kept == KeptCopy::Kept ? LinuxPathOf("FAREAS.BAK") : std::string();
}

// Before FAREAS.DAT is rewritten in place: its old contents kept (unless a
// copy kept by an earlier, unfinished update is still the one to keep),
// the note on disk, and the old index emptied, since from the first byte
// on it describes another file.
WriteBackOutcome PrepareRewriteInPlace(WriteBackRun& run) {
    std::string oldCopy = run.plan.earlierOldCopy;
    if (oldCopy.empty()) {
        if (const WriteBackOutcome rotated = RotateBackups(run); !Fine(rotated)) return rotated;
        oldCopy = KeepOldAreaFile(run);
        if (oldCopy.empty()) {
            const int error = errno;
            if (IsFullDiskError(error)) return Failed(WriteBackResult::FullDisk, "FAREAS.BAK", error);
            IoFailure(error, "FAREAS.BAK");
        }
        run.keptAs = oldCopy;
    }
    WriteUnfinishedNote(run, oldCopy);
    // Whatever ends the program from now until FAREAS.DAT is whole, the
    // sysop is told where the board's areas are.
    const std::string again = run.plan.restoredFrom.empty()
                                  ? "; start DAXOR there again and leave with Yes to finish the update"
                                  : "; run `daxor restore " + EditedAreas(run) + "` in " + LinuxPathOf(".") +
                                        " again to finish it";
    NoteUnfinishedWrite(LinuxPathOf(run.dat) + " may be damaged: its rewrite in place did not finish. The old FAREAS.DAT is kept as " +
                        oldCopy + (run.plan.restoredFrom.empty() ? ", the edited areas are in " : ", the areas restored are in ") +
                        EditedAreas(run) + again);
    if (!EmptyFile(run.idx)) StepFailed(run.idx, errno);
    return {};
}

// FAREAS.DAT's bar, where nothing is copied, as the copy would draw it.
void TellWholeCopy(const ProgressReport& report, int64_t size) {
    for (int64_t at = 0; at < size; at += kBarBlockBytes) {
        const int64_t count = std::min(kBarBlockBytes, size - at);
        Tell(report, {.stage = ProgressNote::Stage::Block, .position = at, .count = count, .written = count, .total = size});
    }
    Tell(report, {.stage = ProgressNote::Stage::Ended, .position = size, .total = size});
}

// FAREAS.DAT's new contents: beside it, complete and synced; or, in place,
// behind a kept copy of the old ones; or none, when it holds them already.
// The copy's notes begin and end here, whatever the outcome.
WriteBackOutcome WriteNewAreaFile(WriteBackRun& run) {
    const auto copyDone = [&run](const WriteBackOutcome& outcome) {
        const int error = errno;
        Tell(run.report, {.stage = ProgressNote::Stage::Done});
        errno = error;
        return outcome;
    };
    Tell(run.report, {.stage = ProgressNote::Stage::Begin});
    run.unchanged = BoardAlreadyHolds(run.source);
    if (run.unchanged) {
        TellWholeCopy(run.report, FileSizeBytes(run.source));
        PresentScreen();  // the finished bar, as before a sync
        return copyDone({});
    }
    if (!StartRewrite(run.newDat, run.dat, run.datWay, FileSizeBytes(run.source))) {
        return copyDone(NotStarted(WriteBackResult::AreaFileNotWritten, run.dat, errno));
    }
    if (run.datWay == WriteWay::InPlace) {
        const WriteBackOutcome prepared = PrepareRewriteInPlace(run);
        if (!Fine(prepared)) {
            DiscardReplacement(run.newDat);
            return copyDone(prepared);
        }
    }
    SeekBytes(run.source, 0);
    CopyBlocks(run.source, run.newDat, run.report);
    // A short write is seen here too, with the room that was missing.
    if (!FinishReplacement(run.newDat)) return copyDone(Failed(WriteBackResult::FullDisk, run.dat, errno));
    if (run.datWay == WriteWay::InPlace) NoteUnfinishedWrite("");  // FAREAS.DAT is whole again
    return copyDone({});
}

// FAREAS.IDX's new contents, beside it where a new file can go; a rewrite
// in place is opened (and its room reserved) now and written once
// FAREAS.DAT is in place.
WriteBackOutcome WriteNewIndex(WriteBackRun& run) {
    Tell(run.report, {.stage = ProgressNote::Stage::Begin, .part = ProgressNote::Part::Index});
    const auto indexSize = static_cast<int64_t>(run.index.size() * sizeof(IndexRecord));
    if (!StartRewrite(run.newIdx, run.idx, run.idxWay, indexSize, true)) {
        const int error = errno;
        DiscardReplacement(run.newDat);
        return NotStarted(WriteBackResult::IndexNotWritten, run.idx, error);
    }
    if (run.idxWay == WriteWay::Replace) {
        WriteIndexRecords(run.newIdx, run.index, run.areas, run.report);
        if (!FinishReplacement(run.newIdx)) {
            DiscardReplacement(run.newDat);
            return Failed(WriteBackResult::FullDisk, run.idx, errno);
        }
    }
    return {};
}

// The old FAREAS.DAT kept as the newest generation before a new one takes
// its name (the older ones moved on first), unless an earlier, unfinished
// update kept the copy that counts.
WriteBackOutcome KeepTheReplacedAreaFile(WriteBackRun& run) {
    // A new FAREAS.DAT replaces nothing, and keeps no generation twice.
    if (!run.plan.earlierOldCopy.empty() || !IsExistingFile(run.dat)) return {};
    if (const WriteBackOutcome rotated = RotateBackups(run); !Fine(rotated)) return rotated;
    const std::string newest = GenerationName(run.place, 0);
    if (!KeepBackupOf(run.dat, newest)) return NotKept(newest, run.dat, errno);
    run.keptAs = LinuxPathOf(newest);
    return {};
}

// An index rewritten in place may be cut short by a kill: the next start
// is told, and goes on from the work copy. Then the old index is emptied,
// as it is about to describe another file (or, being rewritten in place,
// is neither old nor new from its first byte on).
void PrepareIndexForItsAreaFile(const WriteBackRun& run) {
    if (run.idxWay == WriteWay::InPlace) {
        WriteUnfinishedNote(run, !run.plan.earlierOldCopy.empty() ? run.plan.earlierOldCopy : run.keptAs);
    }
    if (!EmptyFile(run.idx)) StepFailed(run.idx, errno);
}

// FAREAS.DAT into place: the backup, then the old index emptied, then the
// rename. Nothing to do for a rewrite in place, which is done, and for an
// unchanged FAREAS.DAT but the index's preparation where that is rewritten
// in place: a replaced index takes its place in one rename.
WriteBackOutcome InstallAreaFile(WriteBackRun& run) {
    if (run.unchanged) {
        if (run.idxWay == WriteWay::InPlace) PrepareIndexForItsAreaFile(run);
        return {};
    }
    if (run.datWay != WriteWay::Replace) return {};
    if (const WriteBackOutcome kept = KeepTheReplacedAreaFile(run); !Fine(kept)) {
        DiscardReplacement(run.newDat);
        DiscardReplacement(run.newIdx);
        return kept;
    }
    PrepareIndexForItsAreaFile(run);
    if (!InstallReplacement(run.newDat)) return Failed(WriteBackResult::FullDisk, run.dat, errno);
    return {};
}

// The index into place after its FAREAS.DAT: renamed, or written in place.
WriteBackOutcome InstallIndex(WriteBackRun& run) {
    if (run.idxWay == WriteWay::InPlace) WriteIndexRecords(run.newIdx, run.index, run.areas, run.report);
    const bool done = run.idxWay == WriteWay::Replace ? InstallReplacement(run.newIdx) : FinishReplacement(run.newIdx);
    if (!done) return Failed(WriteBackResult::FullDisk, run.idx, errno);
    return {};
}

}  // namespace

FoundPlan FindWriteBackPlan() {
    FoundPlan found;
    WriteBackPlan& plan = found.plan;
    const std::string dat = HostFileName("FAREAS.DAT");
    plan.areaFileWay = FindWriteWay(dat);
    if (plan.areaFileWay == WriteWay::Impossible) {
        found.failed = dat;
        found.error = errno;
        return found;
    }
    const std::string idx = HostFileName("FAREAS.IDX");
    plan.indexWay = FindWriteWay(idx);
    if (plan.indexWay == WriteWay::Impossible) {
        found.failed = idx;
        found.indexFailed = true;
        found.error = errno;
        return found;
    }
    // FAREAS.BAK lies beside FAREAS.DAT as the board names it, and is
    // never followed through a link. Where no new file can go there, a
    // rewrite in place keeps its copy of the old file elsewhere.
    if (CanReplaceName(HostFileName("FAREAS.BAK"))) plan.backupName = HostFileName("FAREAS.BAK");
    plan.olderBackups = OlderBackupsWanted().older;
    return found;
}

bool BoardAlreadyHolds(DataFile& source) {
    DataFile board;
    if (!OpenForReading(board, HostFileName("FAREAS.DAT"))) return false;
    const bool same = FileSizeBytes(board) == FileSizeBytes(source) && BeginsWith(board, source);
    CloseFile(board);
    return same;
}

WriteBackOutcome WriteBackBoard(const WriteBackPlan& plan, DataFile& source, const ProgressReport& report) {
    WriteBackRun run{plan, source, report};
    run.index = IndexOfSource(source, run.areas);
    WriteBackOutcome outcome = WriteNewAreaFile(run);
    if (Fine(outcome)) outcome = WriteNewIndex(run);
    if (Fine(outcome)) outcome = InstallAreaFile(run);
    if (Fine(outcome)) outcome = InstallIndex(run);
    if (!Fine(outcome)) return outcome;
    NoteUnfinishedWrite("");
    RemoveNoteFile(kUnfinishedNoteName);
    // FAREAS.DAT holds them now.
    if (!run.extraGeneration.empty()) RemoveKeptFile(run.extraGeneration);
    outcome.areaFileWritten = !run.unchanged;
    outcome.keptAs = run.keptAs;
    if (!plan.restoredFrom.empty() && run.extraGeneration.empty()) outcome.restoredFromNow = LinuxPathOf(run.sourceName);
    return outcome;
}

namespace {

// The rest of the line that starts with label; "" when there is none.
std::string LineAfter(const std::string& text, std::string_view label) {
    const size_t at = text.find("\n" + std::string(label));
    if (at == std::string::npos) return {};
    const size_t from = at + 1 + label.size();
    return text.substr(from, text.find('\n', from) - from);
}

}  // namespace

std::optional<UnfinishedUpdate> FindUnfinishedUpdate() {
    const std::optional<std::string> note = ReadNoteFile(kUnfinishedNoteName);
    if (!note) return std::nullopt;
    UnfinishedUpdate found{LineAfter(*note, kBoardLine), LineAfter(*note, kOldCopyLine), "", LineAfter(*note, kRestoringLine)};
    if (found.oldCopy == "none") found.oldCopy.clear();
    if (!found.restoredFrom.empty()) found.restoredBoard = std::exchange(found.board, std::string());
    return found;
}
