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

}  // namespace

WriteBackOutcome WriteBackBoard(const WriteBackPlan& plan, const ProgressReport& report) {
    const std::string dat = HostFileName("FAREAS.DAT");
    const std::string idx = HostFileName("FAREAS.IDX");
    const WriteWay datWay = WayNow(dat, plan.areaFileWay);
    const WriteWay idxWay = WayNow(idx, plan.indexWay);
    // The new index is known before either file changes.
    const std::vector<IndexRecord> index = IndexOfAreaFile();
    const int32_t areas = AreaCount();
    const auto indexSize = static_cast<int64_t>(index.size() * sizeof(IndexRecord));

    // FAREAS.DAT's new contents: beside it, complete and synced; or, in
    // place, behind a kept copy of the old ones.
    const auto copyDone = [&report](const WriteBackOutcome& outcome) {
        const int error = errno;
        Tell(report, {.stage = ProgressNote::Stage::Done});
        errno = error;
        return outcome;
    };
    Tell(report, {.stage = ProgressNote::Stage::Begin});
    DataFile newDat;
    if (!StartRewrite(newDat, dat, datWay, FileSizeBytes(AreaFile))) {
        return copyDone(NotStarted(WriteBackResult::AreaFileNotWritten, dat, errno));
    }
    if (datWay == WriteWay::InPlace) {
        const WriteBackOutcome prepared = PrepareRewriteInPlace(plan, dat, idx);
        if (prepared.result != WriteBackResult::Done) {
            DiscardReplacement(newDat);
            return copyDone(prepared);
        }
    }
    SeekBytes(AreaFile, 0);
    CopyBlocks(AreaFile, newDat, report);
    // A short write is seen here too, with the room that was missing.
    if (!FinishReplacement(newDat)) return copyDone(Failed(WriteBackResult::FullDisk, dat, errno));
    if (datWay == WriteWay::InPlace) NoteUnfinishedWrite("");  // FAREAS.DAT is whole again
    copyDone({});

    // FAREAS.IDX's new contents, beside it where a new file can go; a
    // rewrite in place is opened (and its room reserved) now and written
    // once FAREAS.DAT is in place.
    Tell(report, {.stage = ProgressNote::Stage::Begin, .part = ProgressNote::Part::Index});
    DataFile newIdx;
    if (!StartRewrite(newIdx, idx, idxWay, indexSize, true)) {
        const int error = errno;
        DiscardReplacement(newDat);
        return NotStarted(WriteBackResult::IndexNotWritten, idx, error);
    }
    if (idxWay == WriteWay::Replace) {
        WriteIndexRecords(newIdx, index, areas, report);
        if (!FinishReplacement(newIdx)) {
            DiscardReplacement(newDat);
            return Failed(WriteBackResult::FullDisk, idx, errno);
        }
    }

    // Into place: the backup, then the old index emptied (it is about to
    // describe another file), then FAREAS.DAT, then its index.
    if (datWay == WriteWay::Replace) {
        if (!plan.backupName.empty() && plan.earlierOldCopy.empty() && !KeepBackupOf(dat, plan.backupName)) {
            const int error = errno;
            DiscardReplacement(newDat);
            DiscardReplacement(newIdx);
            if (IsFullDiskError(error)) return Failed(WriteBackResult::FullDisk, dat, error);
            IoFailure(error, plan.backupName);
        }
        // An index rewritten in place may be cut short by a kill: the next
        // start is told, and goes on from the work copy.
        if (idxWay == WriteWay::InPlace) {
            const std::string oldCopy = !plan.earlierOldCopy.empty() ? plan.earlierOldCopy
                                        : plan.backupName.empty()    ? std::string()
                                                                     : LinuxPathOf(plan.backupName);
            WriteUnfinishedNote(dat, oldCopy);
        }
        if (!EmptyFile(idx)) StepFailed(idx, errno);
        if (!InstallReplacement(newDat)) return Failed(WriteBackResult::FullDisk, dat, errno);
    }
    if (idxWay == WriteWay::InPlace) WriteIndexRecords(newIdx, index, areas, report);
    const bool indexInPlace = idxWay == WriteWay::Replace ? InstallReplacement(newIdx) : FinishReplacement(newIdx);
    if (!indexInPlace) return Failed(WriteBackResult::FullDisk, idx, errno);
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
