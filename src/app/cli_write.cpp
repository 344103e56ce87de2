#include "app/cli_write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "data/area_file.h"
#include "data/board_config.h"
#include "data/board_reading.h"
#include "data/start_checks.h"
#include "data/tag_set.h"
#include "data/write_back.h"
#include "platform/backend.h"
#include "platform/file_backup.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/pending_files.h"
#include "platform/session_lock.h"
#include "platform/shown_text.h"

namespace {

constexpr std::string_view kHeldByAnotherSession = "in use by another DAXOR session, which holds a lock on it until it ends";

// The locks, given up however the command ends.
struct LocksHeld {
    ~LocksHeld() { ReleaseSessionLocks(); }
};

// The board's present areas, and the bytes after its last whole record.
struct PresentBoard {
    std::vector<AreaRecord> areas;
    std::vector<uint8_t> tail;
};

// The records in one read, straight into their places: a board of 32000
// areas is 13 MB, and every copy of it on the way costs.
bool ReadPresentBoard(const std::string& dat, PresentBoard& board) {
    DataFile file;
    if (!OpenForReading(file, dat)) return false;
    const int64_t size = FileSizeBytes(file);
    const auto record = static_cast<int64_t>(kAreaRecordSize);
    // Room for a full board from the start: room not written is no memory yet.
    board.areas.reserve(static_cast<size_t>(std::max<int64_t>(size / record, kMaxAreas)));
    board.areas.resize(static_cast<size_t>(size / record));
    const size_t wanted = board.areas.size() * kAreaRecordSize;
    const size_t got = wanted == 0 ? 0 : ReadBytesAt(file, board.areas.data(), wanted, 0);
    // A file cut short meanwhile ends at its last whole record, as a reader's does.
    board.areas.resize(got / kAreaRecordSize);
    const int64_t whole = static_cast<int64_t>(board.areas.size()) * record;
    board.tail.resize(static_cast<size_t>(std::max<int64_t>(0, size - whole)));
    if (!board.tail.empty()) board.tail.resize(ReadBytesAt(file, board.tail.data(), board.tail.size(), whole));
    CloseFile(file);
    return true;
}

// The lines are tab-separated fields already made fit for a terminal.
void PrintEdit(const BoardEdit& edit, std::ostream& out) {
    for (const std::string& line : edit.lines) out << line << '\n';
    if (!edit.summary.empty()) PutLine(out, edit.summary);
}

// The new areas (and the old tail) in a file of their own, for the
// write-back to read as it reads a session's work copy.
bool WriteScratchBoard(const BoardEdit& edit, const std::vector<uint8_t>& tail, DataFile& scratch) {
    if (!OpenScratchFile(scratch, "the new areas")) return false;
    const size_t bytes = edit.areas.size() * sizeof(AreaRecord);
    if (bytes > 0 && WriteBytes(scratch, edit.areas.data(), bytes) != bytes) return false;
    if (!tail.empty() && WriteBytes(scratch, tail.data(), tail.size()) != tail.size()) return false;
    SeekBytes(scratch, 0);
    return true;
}

// A rewrite in place that stops half way leaves the new areas nowhere but
// in the file the write-back reads, and the scratch file has no name. So
// they are kept under a name of their own beside the note, which then
// names them as a restore names its source: no session goes on from this
// directory's work copy, which holds none of them (an earlier session's
// edits, or nothing).
constexpr std::string_view kNewAreasName = "FAREAS.NEW";

bool RewritesInPlace(const WriteBackPlan& plan) {
    return WayNow(HostFileName("FAREAS.DAT"), plan.areaFileWay) == WriteWay::InPlace ||
           WayNow(HostFileName("FAREAS.IDX"), plan.indexWay) == WriteWay::InPlace;
}

int NotPutTogether(std::ostream& err, int error) {
    return Refuse(err, FatalExitCode(Fatal::UpdateError),
                  "the new areas could not be put together (" + std::string(std::strerror(error)) + "); nothing written");
}

}  // namespace

int Refuse(std::ostream& err, int code, const std::string& line) {
    PutLine(err, "daxor: " + line);
    return code;
}

int FileRefused(std::ostream& err, Fatal kind, std::string_view file, int error) {
    return Refuse(err, FatalExitCode(kind), DescribeFileFailure(file, error));
}

int LockAsASession(std::ostream& err, bool& boardLocked) {
    const std::string dat = HostFileName("FAREAS.DAT");
    const LockOutcome board = LockBoard(dat);
    if (board == LockOutcome::InUse) {
        return Refuse(err, FatalExitCode(Fatal::BoardInUse), LinuxPathOf(dat) + ": " + std::string(kHeldByAnotherSession));
    }
    DataFile work;
    if (OpenKeptFile(work, kWorkCopyName)) {
        const LockOutcome held = LockWorkFile(work);
        CloseFile(work);
        if (held == LockOutcome::InUse) {
            return Refuse(err, FatalExitCode(Fatal::WorkCopyInUse),
                          LinuxPathOf(kWorkCopyName) + ": " + std::string(kHeldByAnotherSession));
        }
    }
    boardLocked = board == LockOutcome::Taken;
    return 0;
}

void RemoveWhatAKilledOneLeft() {
    for (const char* name : {"FAREAS.DAT", "FAREAS.IDX", "FAREAS.BAK"}) RemoveStaleTemporaries(HostFileName(name));
}

int RefuseOverAnUnfinishedUpdate(std::ostream& err) {
    const std::optional<UnfinishedUpdate> note = FindUnfinishedUpdate();
    if (!note) return 0;
    const std::string where = LinuxPathOf(kUnfinishedNoteName) + ": ";
    if (!note->restoredFrom.empty()) {
        return Refuse(err, kInputRefused,
                      where + "the restore of " + note->restoredFrom + " in place did not finish; `daxor restore " +
                          note->restoredFrom + "` finishes it first; nothing written");
    }
    const std::string board = note->board.empty() ? std::string("a board") : note->board;
    return Refuse(err, kInputRefused,
                  where + "the update in place of " + board +
                      " did not finish; start DAXOR here and leave with Yes to finish it first; nothing written");
}

int WriteBackFailed(const WriteBackOutcome& outcome, std::ostream& err) {
    Fatal kind = Fatal::UpdateError;
    if (outcome.result == WriteBackResult::AreaFileNotWritten) kind = Fatal::AreaFile;
    if (outcome.result == WriteBackResult::IndexNotWritten) kind = Fatal::Index;
    const int code = FileRefused(err, kind, outcome.file, outcome.error);
    if (!UnfinishedWriteNote().empty()) PutLine(err, "daxor: " + UnfinishedWriteNote());
    NoteUnfinishedWrite("");
    return code;
}

int WriteBoardEdit(const WriteOptions& options, const EditBuilder& build, std::ostream& out, std::ostream& err) {
    if (const int code = LoadBoardConfig(err); code != 0) return code;
    const std::string dat = HostFileName("FAREAS.DAT");
    const std::string idx = HostFileName("FAREAS.IDX");
    // A link another user could have made is followed by nothing that writes.
    if (!LinksMayBeFollowed(dat)) return FileRefused(err, Fatal::AreaFile, dat, errno);
    const LocksHeld locks;
    bool boardLocked = false;
    if (const int code = LockAsASession(err, boardLocked); code != 0) return code;
    if (const int code = RefuseOverAnUnfinishedUpdate(err); code != 0) return code;

    PresentBoard present;
    if (!ReadPresentBoard(dat, present)) return FileRefused(err, Fatal::AreaFile, dat, errno);
    BoardEdit edit;
    if (const int code = build(present.areas, edit, err); code != 0) return code;
    if (static_cast<int64_t>(edit.areas.size()) > kMaxAreas) {
        return Refuse(err, FatalExitCode(Fatal::TooManyAreas),
                      std::to_string(edit.areas.size()) + " areas, more than the " + std::to_string(kMaxAreas) +
                          " a board holds; nothing written");
    }
    if (options.dryRun || edit.unchanged) {
        if (!options.quiet) PrintEdit(edit, out);
        return 0;
    }
    // A file made read-only meanwhile is refused as the session refuses
    // it: the rename that puts a new file in place would ignore that.
    if (!CanOpenForWriting(dat)) return FileRefused(err, Fatal::AreaFile, dat, errno);
    if (!CanOpenForWriting(idx)) return FileRefused(err, Fatal::Index, idx, errno);
    DataFile scratch;
    // The present areas and then the new ones are let go as soon as they
    // are done with: the pages of a board of 32000 areas, freed, are the
    // ones the kernel hands to the files written next, which then cost no
    // fresh memory of their own.
    std::vector<AreaRecord>().swap(present.areas);
    const bool putTogether = WriteScratchBoard(edit, present.tail, scratch);
    std::vector<AreaRecord>().swap(edit.areas);
    if (!putTogether) {
        const int error = scratch.shortWrite ? ENOSPC : errno;
        CloseFile(scratch);
        return NotPutTogether(err, error);
    }
    if (boardLocked) RemoveWhatAKilledOneLeft();
    FoundPlan found = FindWriteBackPlan();
    if (!found.failed.empty()) {
        CloseFile(scratch);
        return FileRefused(err, found.indexFailed ? Fatal::Index : Fatal::AreaFile, found.failed, found.error);
    }
    if (RewritesInPlace(found.plan)) {
        const KeptCopy kept = KeepCopyAs(scratch, kNewAreasName);
        if (kept != KeptCopy::Kept) {
            const int error = errno;
            CloseFile(scratch);
            return NotPutTogether(err, error);
        }
        found.plan.restoredFrom = std::string(kNewAreasName);
    }
    const WriteBackOutcome outcome = WriteBackBoard(found.plan, scratch);
    CloseFile(scratch);
    // Once FAREAS.DAT is whole again (or was never touched), no note needs them.
    if (!found.plan.restoredFrom.empty() && !FindUnfinishedUpdate()) RemoveKeptFile(kNewAreasName);
    if (outcome.result != WriteBackResult::Done) return WriteBackFailed(outcome, err);
    if (!options.quiet) PrintEdit(edit, out);
    return 0;
}

std::string AreaLine(std::string_view what, int32_t record, const AreaRecord& area) {
    return std::string(what) + "\t" + std::to_string(record) + "\t" + BoardTextUtf8(Text(area.fileName)) + "\t" +
           BoardTextUtf8(Text(area.filesPath));
}
