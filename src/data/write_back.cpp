#include "data/write_back.h"

#include <cerrno>
#include <vector>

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

// A copy of the old FAREAS.DAT that stays whole while the file itself is
// rewritten in place: FAREAS.BAK beside it where a new file can go there
// (a file with hard links), else the existing FAREAS.BAK rewritten, else
// FAREAS.BAK in the work directory beside FAREAS.DAX. The Linux path of
// the copy, or "" (errno telling why) when none could be made anywhere.
std::string KeepOldAreaFile(const WriteBackPlan& plan, const std::string& dat) {
    if (!plan.backupName.empty() && KeepBackupOf(dat, plan.backupName, true)) return LinuxPathOf(plan.backupName);
    const std::string besideIt = HostFileName("FAREAS.BAK");
    if (RewriteAsCopyOf(besideIt, dat)) return LinuxPathOf(besideIt);
    DataFile old;
    if (!OpenForReading(old, dat)) return {};
    const KeptCopy kept = KeepCopyAs(old, "FAREAS.BAK");
    const int error = errno;
    CloseFile(old);
    errno = error;
    return kept == KeptCopy::Kept ? LinuxPathOf("FAREAS.BAK") : std::string();
}

// The note of an unfinished update in place, on disk before the first
// byte is overwritten, for the next start.
void WriteUnfinishedNote(const std::string& dat, const std::string& oldCopy) {
    const std::string text = "DAXOR was writing the board back in place and did not finish.\n" +
                             std::string(kBoardLine) + LinuxPathOf(dat) + "\n" + std::string(kOldCopyLine) +
                             (oldCopy.empty() ? std::string("none") : oldCopy) + "\nedited areas: " +
                             LinuxPathOf(kWorkCopyName) + "\n";
    if (!WriteNoteFile(kUnfinishedNoteName, text)) StepFailed(std::string(kUnfinishedNoteName), errno);
}

// Before FAREAS.DAT is rewritten in place: its old contents kept (unless a
// copy kept by an earlier, unfinished update is still the one to keep),
// the note on disk, and the old index emptied, since from the first byte
// on it describes another file.
WriteBackOutcome PrepareRewriteInPlace(const WriteBackPlan& plan, const std::string& dat, const std::string& idx) {
    std::string oldCopy = plan.earlierOldCopy;
    if (oldCopy.empty()) {
        oldCopy = KeepOldAreaFile(plan, dat);
        if (oldCopy.empty()) {
            const int error = errno;
            if (IsFullDiskError(error)) return Failed(WriteBackResult::FullDisk, "FAREAS.BAK", error);
            IoFailure(error, "FAREAS.BAK");
        }
    }
    WriteUnfinishedNote(dat, oldCopy);
    // Whatever ends the program from now until FAREAS.DAT is whole, the
    // sysop is told where the board's areas are.
    NoteUnfinishedWrite(LinuxPathOf(dat) + " may be damaged: its rewrite in place did not finish. The old FAREAS.DAT is kept as " +
                        oldCopy + ", the edited areas are in " + LinuxPathOf(kWorkCopyName) +
                        "; start DAXOR there again and leave with Yes to finish the update");
    if (!EmptyFile(idx)) StepFailed(idx, errno);
    return {};
}

// One write-back under way: what it writes, and the new files as they are
// made.
struct WriteBackRun {
    const WriteBackPlan& plan;
    const ProgressReport& report;
    std::string dat = HostFileName("FAREAS.DAT");
    std::string idx = HostFileName("FAREAS.IDX");
    WriteWay datWay = WayNow(dat, plan.areaFileWay);
    WriteWay idxWay = WayNow(idx, plan.indexWay);
    // The new index is known before either file changes.
    std::vector<IndexRecord> index = IndexOfAreaFile();
    int32_t areas = AreaCount();
    DataFile newDat{};
    DataFile newIdx{};
};

bool Fine(const WriteBackOutcome& outcome) { return outcome.result == WriteBackResult::Done; }

// FAREAS.DAT's new contents: beside it, complete and synced; or, in place,
// behind a kept copy of the old ones. The copy's notes begin and end here,
// whatever the outcome.
WriteBackOutcome WriteNewAreaFile(WriteBackRun& run) {
    const auto copyDone = [&run](const WriteBackOutcome& outcome) {
        const int error = errno;
        Tell(run.report, {.stage = ProgressNote::Stage::Done});
        errno = error;
        return outcome;
    };
    Tell(run.report, {.stage = ProgressNote::Stage::Begin});
    if (!StartRewrite(run.newDat, run.dat, run.datWay, FileSizeBytes(AreaFile))) {
        return copyDone(NotStarted(WriteBackResult::AreaFileNotWritten, run.dat, errno));
    }
    if (run.datWay == WriteWay::InPlace) {
        const WriteBackOutcome prepared = PrepareRewriteInPlace(run.plan, run.dat, run.idx);
        if (!Fine(prepared)) {
            DiscardReplacement(run.newDat);
            return copyDone(prepared);
        }
    }
    SeekBytes(AreaFile, 0);
    CopyBlocks(AreaFile, run.newDat, run.report);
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

// FAREAS.DAT into place: the backup, then the old index emptied (it is
// about to describe another file), then the rename. Nothing to do for a
// rewrite in place, which is done.
WriteBackOutcome InstallAreaFile(WriteBackRun& run) {
    if (run.datWay != WriteWay::Replace) return {};
    const WriteBackPlan& plan = run.plan;
    if (!plan.backupName.empty() && plan.earlierOldCopy.empty() && !KeepBackupOf(run.dat, plan.backupName)) {
        const int error = errno;
        DiscardReplacement(run.newDat);
        DiscardReplacement(run.newIdx);
        if (IsFullDiskError(error)) return Failed(WriteBackResult::FullDisk, run.dat, error);
        IoFailure(error, plan.backupName);
    }
    // An index rewritten in place may be cut short by a kill: the next
    // start is told, and goes on from the work copy.
    if (run.idxWay == WriteWay::InPlace) {
        const std::string oldCopy = !plan.earlierOldCopy.empty() ? plan.earlierOldCopy
                                    : plan.backupName.empty()    ? std::string()
                                                                 : LinuxPathOf(plan.backupName);
        WriteUnfinishedNote(run.dat, oldCopy);
    }
    if (!EmptyFile(run.idx)) StepFailed(run.idx, errno);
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

WriteBackOutcome WriteBackBoard(const WriteBackPlan& plan, const ProgressReport& report) {
    WriteBackRun run{plan, report};
    WriteBackOutcome outcome = WriteNewAreaFile(run);
    if (Fine(outcome)) outcome = WriteNewIndex(run);
    if (Fine(outcome)) outcome = InstallAreaFile(run);
    if (Fine(outcome)) outcome = InstallIndex(run);
    if (!Fine(outcome)) return outcome;
    NoteUnfinishedWrite("");
    RemoveNoteFile(kUnfinishedNoteName);
    return {};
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
    UnfinishedUpdate found{LineAfter(*note, kBoardLine), LineAfter(*note, kOldCopyLine)};
    if (found.oldCopy == "none") found.oldCopy.clear();
    return found;
}
