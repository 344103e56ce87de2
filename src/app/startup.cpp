#include "app/startup.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "app/browser.h"
#include "app/cache_check.h"
#include "app/host_config.h"
#include "app/screen_template.h"
#include "data/area_file.h"
#include "data/backup_generations.h"
#include "data/board_config.h"
#include "data/file_copy.h"
#include "data/session_state.h"
#include "data/start_checks.h"
#include "data/tag_set.h"
#include "data/write_back.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/file_backup.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/pending_files.h"
#include "platform/session_lock.h"
#include "ui/colors.h"
#include "ui/dialogs.h"
#include "ui/progress_view.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

// How FAREAS.DAT and FAREAS.IDX are to be written back, found at start-up.
WriteBackPlan writeBackPlan;

// A session must not make edits it cannot write back: a data directory
// that takes no new file, or files that cannot be written, are reported
// now, before any editing, instead of after the whole session. Where no
// temporary file can go beside a file that is itself writable, that file
// will be rewritten in place. A DAXOR_BACKUPS that is no count is said
// now too (standard error is hidden behind the screen), and the default
// kept.
void PlanWriteBack() {
    const FoundPlan found = FindWriteBackPlan();
    if (!found.failed.empty()) {
        NoteFileFailure(found.failed, found.error);
        FatalError(found.indexFailed ? Fatal::Index : Fatal::AreaFile);
    }
    // An unfinished update's copy, found before, stays the one to keep.
    writeBackPlan.areaFileWay = found.plan.areaFileWay;
    writeBackPlan.indexWay = found.plan.indexWay;
    writeBackPlan.backupName = found.plan.backupName;
    writeBackPlan.olderBackups = found.plan.olderBackups;
    const BackupCount count = OlderBackupsWanted();
    if (count.isRefused) ShowMessage(RefusedBackupCountText(count));
}

constexpr std::string_view kHeldByAnotherSession = "in use by another DAXOR session, which holds a lock on it until it ends";

// Whether this session holds the board for itself; LockBoard's outcome.
LockOutcome boardLock = LockOutcome::NotLocked;

// The box names no file: the line on standard error after it does.
[[noreturn]] void HaltOnFile(Fatal kind, std::string_view boardPath, int error) {
    NoteFileFailure(boardPath, error);
    FatalError(kind);
    ExitProgram(FatalExitCode(kind));  // not reached: the kind ends the program
}

// Two sessions on one board would throw one session's edits away unseen.
// The board is locked first, as that creates nothing: a session refused
// here leaves every file as it was.
void LockTheBoard() {
    const std::string dat = HostFileName("FAREAS.DAT");
    // A link another user could have made is not followed for reading
    // either: the work copy would hold whatever file it names.
    if (!LinksMayBeFollowed(dat)) HaltOnFile(Fatal::AreaFile, dat, errno);
    boardLock = LockBoard(dat);
    if (boardLock == LockOutcome::InUse) {
        NoteFileReason(dat, kHeldByAnotherSession);
        FatalError(Fatal::BoardInUse);
    }
}

// The board's area file, tried before the work copy is touched. The tags
// hold 32000 records and the index numbers them in 16 bits: a larger area
// file is refused before anything is copied.
void CheckAreaFile() {
    const std::string dat = HostFileName("FAREAS.DAT");
    DataFile file;
    if (!OpenExisting(file, dat)) HaltOnFile(Fatal::AreaFile, dat, errno);
    const bool tooMany = HoldsTooManyAreas(FileSizeBytes(file));
    CloseFile(file);
    if (tooMany) FatalError(Fatal::TooManyAreas);
}

// The work copy is opened once, never through a link, and locked; the
// session works on that open file to the end, so the copy below writes
// into it instead of putting a new file under its name.
void OpenTheWorkCopy() {
    CloseAreaFile();  // one left open by a program run before in this process
    if (!OpenAreaFile()) HaltOnFile(Fatal::WorkCopy, kWorkCopyName, errno);
    const LockOutcome workLock = LockWorkFile(AreaFile);
    if (workLock == LockOutcome::InUse) {
        NoteFileReason(kWorkCopyName, kHeldByAnotherSession);
        FatalError(Fatal::WorkCopyInUse);
    }
    // No other session can be writing these now: what a killed one left
    // beside them goes.
    if (boardLock == LockOutcome::Taken) {
        for (const char* name : {"FAREAS.DAT", "FAREAS.IDX", "FAREAS.BAK"}) RemoveStaleTemporaries(HostFileName(name));
    }
    if (workLock == LockOutcome::Taken) {
        RemoveStaleTemporaries(kWorkCopyName);
        RemoveStaleTemporaries(kEarlierWorkCopyName);
    }
}

// A work copy with edits of its own is kept, one generation, before the
// copy overwrites it (HoldsEditsOfItsOwn tells which are).
void KeepEarlierWorkCopy() {
    if (!HoldsEditsOfItsOwn(AreaFile, HostFileName("FAREAS.DAT"))) return;
    switch (KeepCopyAs(AreaFile, kEarlierWorkCopyName)) {
        case KeptCopy::Kept: return;
        // The work copy is not overwritten: its edits are nowhere else.
        case KeptCopy::DiskFull: HaltOnFile(Fatal::UpdateError, kEarlierWorkCopyName, errno);
        case KeptCopy::NotMade: HaltOnFile(Fatal::WorkCopy, kEarlierWorkCopyName, errno);
    }
}

// A write-back in place that did not finish left FAREAS.DAT (or its index)
// half written, and the note that says so: the edited areas are in the
// work copy, which the start-up copy must not overwrite. The session goes
// on from them, so that leaving with Yes finishes the update. A note of
// another board's unfinished update means the work copy holds that
// board's areas: it is left alone and the start ends.
bool ResumeUnfinishedUpdate() {
    const std::optional<UnfinishedUpdate> unfinished = FindUnfinishedUpdate();
    if (!unfinished) return false;
    const UnfinishedUpdateCheck check =
        CheckUnfinishedUpdate(*unfinished, HostFileName("FAREAS.DAT"), FileSizeBytes(AreaFile));
    if (check != UnfinishedUpdateCheck::GoesOn) {
        NoteFileReason(kWorkCopyName, UnfinishedUpdateRefusal(check, *unfinished) + " (" +
                                          std::string(kUnfinishedNoteName) + " tells more); it is left as it is");
        FatalError(Fatal::WorkCopy);
    }
    // The FAREAS.DAT on the board now is no backup of anything.
    writeBackPlan.earlierOldCopy = unfinished->oldCopy.empty() ? std::string("none") : unfinished->oldCopy;
    ShowMessage("The last update did not finish: work goes on from FAREAS.DAX");
    return true;
}

void CopyTheBoard() {
    KeepEarlierWorkCopy();
    switch (CopyFileInto(HostFileName("FAREAS.DAT"), AreaFile, ShowInLowerBox)) {
        case CopyResult::SourceNotOpened: {
            const int error = errno;
            HaltOnFile(Fatal::AreaFile, HostFileName("FAREAS.DAT"), error);
        }
        case CopyResult::ShortWrite: FatalError(Fatal::UpdateError); break;
        default: break;
    }
}

void StartUp() {
    writeBackPlan = WriteBackPlan{};
    InitScreen();
    UntagAll();
    colorBuffer = screenBuffer;
    SetCursorShape(0);
    ClearScreen();
    ShowScreenTemplate();
    if (DetectCache() < 0) {
        ShowCacheWarning();
        WaitAnyKey();
        ShowScreenTemplate();
    }
    configPath = LocateConfig();
    if (configPath.empty()) FatalError(Fatal::Config);
    ReadConfig();
    LockTheBoard();
    CheckAreaFile();
    OpenTheWorkCopy();
    if (!ResumeUnfinishedUpdate()) CopyTheBoard();
    PlanWriteBack();
    topArea = 1;
    cursorRow = 1;
    taggedCount = 0;
}

// The write-back's progress in the update box: its lower progress box for
// each file, and the index's text over the area file's when that begins.
void ShowWriteBackProgress(const ProgressNote& note) {
    if (note.stage == ProgressNote::Stage::Begin && note.part == ProgressNote::Part::Index) {
        PutText("Updating index . . .       ", 13, 7, color::UpdateText);
    }
    ShowInLowerBox(note);
}

void WriteBack() {
    SaveWindow(5, 12, 4, 72);
    DrawBox(5, 12, 75, 14, color::UpdateFrame, color::UpdateEdge, true);
    PutText("Updating area records . . .", 13, 7, color::UpdateText);
    const std::string dat = HostFileName("FAREAS.DAT");
    const std::string idx = HostFileName("FAREAS.IDX");
    // A file the sysop made read-only during the session is refused as at
    // the start, before either file is touched: the rename that puts a new
    // file in place would ignore the protection.
    if (!CanOpenForWriting(dat)) HaltOnFile(Fatal::AreaFile, dat, errno);
    if (!CanOpenForWriting(idx)) HaltOnFile(Fatal::Index, idx, errno);
    // The write-back reads the AreaFile the session has open and edited:
    // the name FAREAS.DAX may meanwhile stand for another file.
    const WriteBackOutcome outcome = WriteBackBoard(writeBackPlan, AreaFile, ShowWriteBackProgress);
    switch (outcome.result) {
        case WriteBackResult::AreaFileNotWritten: HaltOnFile(Fatal::AreaFile, outcome.file, outcome.error);
        case WriteBackResult::IndexNotWritten: HaltOnFile(Fatal::Index, outcome.file, outcome.error);
        // The line names the directory and the room the new file needs.
        case WriteBackResult::FullDisk: HaltOnFile(Fatal::UpdateError, outcome.file, outcome.error);
        case WriteBackResult::Done: break;
    }
    RestoreWindow();
    RestoreWindow();
}

}  // namespace

int RunProgram() {
    StartUp();
    RunBrowser();
    // The work copy stays open until the write-back has read it.
    if (Confirm(Question::WriteBack)) WriteBack();
    CloseAreaFile();
    SetCursorShape(1);
    textAttr = color::Console;
    ClearScreen();
    return 0;
}

int RunDaxor() {
    if (!StartTerminalBackend()) return 1;
    const int code = RunProgram();
    ExitProgram(code);
}
