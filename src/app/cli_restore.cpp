// `daxor restore`: a kept copy of FAREAS.DAT put back through the
// session's own write-back, so that it is as safe as the end of a session:
// the board locked as a session locks it, the FAREAS.DAT there kept as the
// newest backup first, the new one and a fresh index put in place the way
// the session would, and every failure told as the session tells it. The
// file restored is opened for reading only and never through a link, and
// the work copy FAREAS.DAX is never touched.
#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_write.h"
#include "data/area_file.h"
#include "data/area_record.h"
#include "data/backup_generations.h"
#include "data/board_config.h"
#include "data/start_checks.h"
#include "data/tag_set.h"
#include "data/write_back.h"
#include "platform/backend.h"
#include "platform/environment.h"
#include "platform/file_backup.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/pending_files.h"
#include "platform/session_lock.h"
#include "ui/dialogs.h"

namespace {

constexpr std::string_view kPrev = "prev";
constexpr size_t kMostGenerationDigits = 3;
constexpr auto kRecordBytes = static_cast<int64_t>(kAreaRecordSize);

// The locks and the file restored, given up however the command ends.
struct RestoreHold {
    DataFile source;
    ~RestoreHold() {
        CloseFile(source);
        ReleaseSessionLocks();
    }
};

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsPrevName(std::string_view name) {
    if (name.size() != kEarlierWorkCopyName.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(name[i]) != lower(kEarlierWorkCopyName[i])) return false;
    }
    return true;
}

// The backup that which names: a generation's number ("" for 0), "prev",
// a name as `daxor backups` prints it, or its file name in any case.
std::optional<ListedBackup> FindBackup(const std::string& which, BackupPlace place) {
    const std::vector<ListedBackup> listed = ListedBackups(place);
    const auto withGeneration = [&listed](int n) -> std::optional<ListedBackup> {
        for (const ListedBackup& b : listed)
            if (b.generation == n) return b;
        return std::nullopt;
    };
    const auto prev = [&listed]() -> std::optional<ListedBackup> {
        for (const ListedBackup& b : listed)
            if (b.name == kEarlierWorkCopyName) return b;
        return std::nullopt;
    };
    if (which.empty()) return withGeneration(0);
    if (AllDigits(which)) return which.size() <= kMostGenerationDigits ? withGeneration(std::stoi(which)) : std::nullopt;
    if (which == kPrev) return prev();
    for (const ListedBackup& b : listed) {
        const std::string path = LinuxPathOf(b.name);
        if (path == which || path == ExpandPath(which)) return b;
    }
    if (which.find('/') != std::string::npos) return std::nullopt;
    if (IsPrevName(which)) return prev();
    if (const std::optional<int> n = GenerationOfFileName(which)) return withGeneration(*n);
    return std::nullopt;
}

// A note of an update in place that did not finish: the board's areas are
// where it says, and a restore must not overwrite it. A restore of this
// board that did not finish is finished by the same restore, which then
// keeps no backup: the old FAREAS.DAT is in the copy the note names.
int RefuseOverUnfinishedUpdate(const std::string& restoring, WriteBackPlan& plan, std::ostream& err) {
    const std::optional<UnfinishedUpdate> note = FindUnfinishedUpdate();
    if (!note) return 0;
    const std::string where = LinuxPathOf(kUnfinishedNoteName) + ": ";
    if (!note->restoredFrom.empty()) {
        const bool thisBoard = note->restoredBoard == LinuxPathOf(HostFileName("FAREAS.DAT"));
        if (thisBoard && note->restoredFrom == restoring) {
            plan.earlierOldCopy = note->oldCopy.empty() ? std::string("none") : note->oldCopy;
            return 0;
        }
        return Refuse(err, kNothingRestored,
                      where + "the restore of " + note->restoredFrom + " over " + note->restoredBoard +
                          " in place did not finish; `daxor restore " + note->restoredFrom + "`" +
                          (thisBoard ? "" : " for that board") + " finishes it first");
    }
    const std::string board = note->board.empty() ? std::string("a board") : note->board;
    return Refuse(err, kNothingRestored,
                  where + "the update in place of " + board +
                      " did not finish; start DAXOR here and leave with Yes to finish it before a restore");
}

// A backup that is no board: not whole records, or more than a board holds.
int CheckWholeBoard(DataFile& source, const std::string& path, std::ostream& err) {
    const int64_t bytes = FileSizeBytes(source);
    if (bytes % kRecordBytes != 0) {
        return Refuse(err, kNothingRestored,
                      path + ": " + std::to_string(bytes) + " bytes, not a whole number of " + std::to_string(kRecordBytes) +
                          "-byte area records; nothing restored");
    }
    if (HoldsTooManyAreas(bytes)) {
        return Refuse(err, kNothingRestored,
                      path + ": " + AreaCountText(bytes) + ", more than " + std::to_string(kMaxAreas) + "; nothing restored");
    }
    return 0;
}

// What a restore of source would do, in one line.
std::string PlannedText(const WriteBackPlan& plan, BackupPlace place, const std::string& path, int64_t bytes, bool unchanged) {
    const std::string dat = LinuxPathOf(HostFileName("FAREAS.DAT"));
    if (unchanged) {
        return dat + " holds the areas of " + path + " already: nothing would be replaced and no backup moved; FAREAS.IDX would be written afresh";
    }
    std::string kept;
    if (!plan.earlierOldCopy.empty()) {
        kept = "no backup moved, as the unfinished restore kept the FAREAS.DAT before";
    } else if (IsExistingFile(HostFileName("FAREAS.DAT"))) {
        kept = "the FAREAS.DAT there kept as " + LinuxPathOf(GenerationName(place, 0)) + " first, with " +
               std::to_string(plan.olderBackups) + " older backups kept besides it";
    } else {
        kept = "no FAREAS.DAT there to keep";
    }
    return "would restore " + path + " (" + AreaCountText(bytes) + ") as " + dat + ", " + kept + "; FAREAS.IDX would be written afresh";
}

std::string DoneText(const WriteBackOutcome& outcome, const std::string& path, int64_t bytes) {
    const std::string dat = LinuxPathOf(HostFileName("FAREAS.DAT"));
    if (!outcome.areaFileWritten) {
        return dat + " held the areas of " + path + " already: nothing replaced, no backup moved; FAREAS.IDX written afresh";
    }
    std::string kept = "no backup moved";
    if (!outcome.keptAs.empty()) {
        kept = "the FAREAS.DAT before is kept as " + outcome.keptAs + ", the older backups one generation on (" +
               (outcome.restoredFromNow.empty() ? "the one restored is in FAREAS.DAT alone"
                : outcome.restoredFromNow == path ? "the one restored stays where it is"
                                                  : "the one restored is now " + outcome.restoredFromNow) +
               ")";
    }
    return "restored " + path + " (" + AreaCountText(bytes) + ") as " + dat + "; " + kept + "; FAREAS.IDX written afresh";
}

}  // namespace

int RestoreBackup(const RestoreRequest& request, std::ostream& out, std::ostream& err) {
    if (const int code = LoadBoardConfig(err); code != 0) return code;
    const BackupCount count = OlderBackupsWanted();
    if (count.isRefused) PutLine(err, "daxor: " + RefusedBackupCountText(count));
    const std::string dat = HostFileName("FAREAS.DAT");
    const std::string idx = HostFileName("FAREAS.IDX");
    // A link another user could have made is followed by nothing that writes.
    if (!LinksMayBeFollowed(dat)) return FileRefused(err, Fatal::AreaFile, dat, errno);
    RestoreHold hold;
    bool boardLocked = false;
    if (const int code = LockAsASession(err, boardLocked); code != 0) return code;

    // Everything that refuses is found by looking, before the write-back's
    // own probes make and remove a file beside the board's.
    const BackupPlace looked = LookedUpBackupPlace();
    const std::optional<ListedBackup> backup = FindBackup(request.which, looked);
    if (!backup) {
        const std::string what = request.which.empty() ? std::string("FAREAS.BAK") : request.which;
        return Refuse(err, kNothingRestored, what + ": no such backup (daxor backups lists them); nothing restored");
    }
    const std::string path = LinuxPathOf(backup->name);
    if (!OpenKeptFile(hold.source, backup->name)) return Refuse(err, kNothingRestored, DescribeFileFailure(backup->name, errno));
    if (const int code = CheckWholeBoard(hold.source, path, err); code != 0) return code;
    WriteBackPlan plan;
    if (const int code = RefuseOverUnfinishedUpdate(path, plan, err); code != 0) return code;
    const int64_t bytes = FileSizeBytes(hold.source);
    // A file made read-only meanwhile is refused as the session refuses
    // it: the rename that puts a new file in place would ignore that.
    if (!CanOpenForWriting(dat)) return FileRefused(err, Fatal::AreaFile, dat, errno);
    if (!CanOpenForWriting(idx)) return FileRefused(err, Fatal::Index, idx, errno);
    if (request.dryRun) {
        plan.olderBackups = count.older;
        if (!request.quiet) PutLine(out, PlannedText(plan, looked, path, bytes, BoardAlreadyHolds(hold.source)));
        return 0;
    }

    if (boardLocked) RemoveWhatAKilledOneLeft();
    const FoundPlan found = FindWriteBackPlan();
    if (!found.failed.empty()) return FileRefused(err, found.indexFailed ? Fatal::Index : Fatal::AreaFile, found.failed, found.error);
    const std::string earlierOldCopy = plan.earlierOldCopy;
    plan = found.plan;
    plan.earlierOldCopy = earlierOldCopy;
    plan.restoredFrom = backup->name;
    // A generation of the place the write-back moves on; should the look
    // have judged the place otherwise, the file is none of those.
    const BackupPlace place = plan.backupName.empty() ? BackupPlace::WorkDirectory : BackupPlace::DataDirectory;
    if (backup->generation >= 0 && place == looked) plan.sourceGeneration = backup->generation;
    const WriteBackOutcome outcome = WriteBackBoard(plan, hold.source);
    if (outcome.result != WriteBackResult::Done) return WriteBackFailed(outcome, err);
    if (!request.quiet) PutLine(out, DoneText(outcome, path, bytes));
    return 0;
}
