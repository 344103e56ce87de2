#include "app/startup.h"

#include <cerrno>
#include <ctime>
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
#include "data/session_note.h"
#include "data/session_state.h"
#include "data/start_checks.h"
#include "data/tag_set.h"
#include "data/write_back.h"
#include "platform/backend.h"
#include "platform/board_path.h"
#include "platform/console.h"
#include "platform/file_backup.h"
#include "platform/file_replace.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/keyboard.h"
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
// Whether a work copy was there before the start opened (or made) one.
bool workCopyFound = false;

void OpenTheWorkCopy() {
    CloseAreaFile();  // one left open by a program run before in this process
    workCopyFound = IsExistingFile(kWorkCopyName);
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
        RemoveStaleTemporaries(kSessionNoteName);
    }
}

// What the lower list box says on the first screen in a terminal that
// keeps F10 for its menu (40 cells at most). A note of kept edits, set
// later, takes its place: that one the sysop could not find out otherwise.
constexpr std::string_view kF10TakenNote = "Terminal may keep F10: use Alt+0 instead";
static_assert(kF10TakenNote.size() <= 40);

// What the lower list box says on the first screen when edits were kept
// for a reason the sysop would not guess (40 cells at most).
constexpr std::string_view kKeptEditsNote = "Earlier edits kept as FAREAS.DAX.prev";

// A work copy with edits of its own that is not continued is kept, one
// generation, before the copy overwrites it. When FAREAS.DAT changed since
// those edits began, the sysop, who would have been offered them, is told
// where they went.
void KeepEarlierWorkCopy(EarlierWorkCopy earlier) {
    if (earlier == EarlierWorkCopy::NothingOfItsOwn) return;
    switch (KeepCopyAs(AreaFile, kEarlierWorkCopyName)) {
        case KeptCopy::Kept: break;
        // The work copy is not overwritten: its edits are nowhere else.
        case KeptCopy::DiskFull: HaltOnFile(Fatal::UpdateError, kEarlierWorkCopyName, errno);
        case KeptCopy::NotMade: HaltOnFile(Fatal::WorkCopy, kEarlierWorkCopyName, errno);
    }
    if (earlier == EarlierWorkCopy::BoardChanged) NoteInLowerBox(std::string(kKeptEditsNote));
}

// Any key but N or Esc goes on, as in the other questions: both answers
// keep the edits, in the work copy or in FAREAS.DAX.prev.
bool SysopContinues(const SessionNote& note) {
    const uint16_t answer = AskInQuestionBox("Continue the unsaved session of " +
                                             SessionTimeText(note.began, std::time(nullptr)) + "? (Y/n)");
    return answer != key::LowerN && answer != key::UpperN && answer != key::Esc;
}

// A session that was not written back goes on from its work copy, as it
// is, when the sysop wishes it and FAREAS.DAT is still the file its edits
// were made against; its note stays, as the session began when it did.
bool ResumeUnsavedSession(const EarlierWorkCopyVerdict& earlier) {
    return earlier.what == EarlierWorkCopy::Offered && SysopContinues(earlier.note);
}

// What tells the next start whether the work copy's edits may be written
// over FAREAS.DAT: the area file's stamp from before the copy (a change
// while it ran shows as one) and the hash of the bytes the copy got. A
// session whose note cannot be written goes on: the next start then keeps
// its edits as FAREAS.DAX.prev, as it keeps any it cannot judge.
void NoteTheSession(const std::string& dat, const std::optional<FileStamp>& stampBefore) {
    if (!stampBefore) return;
    const SessionNote note{LinuxPathOf(dat), *stampBefore, HashOfBytes(AreaFile), std::time(nullptr)};
    WriteSessionNote(note);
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
        CheckUnfinishedUpdate(*unfinished, HostFileName("FAREAS.DAT"), FileSizeBytes(AreaFile), workCopyFound);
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

void CopyTheBoard(EarlierWorkCopy earlier) {
    KeepEarlierWorkCopy(earlier);
    // The old note describes the work copy about to be overwritten: a copy
    // that a stop cuts short at a record's end must not pass for its edits.
    RemoveSessionNote();
    const std::string dat = HostFileName("FAREAS.DAT");
    const std::optional<FileStamp> stampBefore = StampOfFile(dat);
    switch (CopyFileInto(dat, AreaFile, ShowInLowerBox)) {
        case CopyResult::SourceNotOpened: {
            const int error = errno;
            HaltOnFile(Fatal::AreaFile, dat, error);
        }
        case CopyResult::ShortWrite: FatalError(Fatal::UpdateError); break;
        default: break;
    }
    NoteTheSession(dat, stampBefore);
}

// The earlier session's work copy: continued, or kept or overwritten by
// the start-up copy.
void StartTheSession() {
    const EarlierWorkCopyVerdict earlier = JudgeEarlierWorkCopy(AreaFile, HostFileName("FAREAS.DAT"));
    if (!ResumeUnsavedSession(earlier)) CopyTheBoard(earlier.what);
}

void StartUp() {
    writeBackPlan = WriteBackPlan{};
    // A drive that an entry was to map and does not makes every path on
    // it fail later: the sysop is told which entry and why when the
    // program ends, whichever way it ends.
    NoteSettingProblems(DriveMapProblemLines());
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
    if (TerminalMayTakeF10()) NoteInLowerBox(std::string(kF10TakenNote));
    OpenTheWorkCopy();
    if (!ResumeUnfinishedUpdate()) StartTheSession();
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

// What the next start does with the edits this session leaves in the
// work copy, by the rules it will follow.
std::string NextStartWithTheEdits() {
    if (FindUnfinishedUpdate()) return "goes on from them to finish the update in place";
    switch (JudgeEarlierWorkCopy(AreaFile, HostFileName("FAREAS.DAT")).what) {
        case EarlierWorkCopy::Offered: return "offers to continue them";
        case EarlierWorkCopy::NothingOfItsOwn: return "overwrites them";
        case EarlierWorkCopy::BoardChanged:
        case EarlierWorkCopy::OtherBoard:
        case EarlierWorkCopy::NoNote:
        case EarlierWorkCopy::NotWhole: break;
    }
    return "keeps them as " + LinuxPathOf(kEarlierWorkCopyName);
}

// A session left without writing back has its edits in the work copy
// only: the sysop is told where, once the terminal is back.
void TellWhereTheEditsAre() {
    const std::string dat = HostFileName("FAREAS.DAT");
    if (!DiffersFromAreaFile(AreaFile, dat)) return;
    NoteOnLeaving(LinuxPathOf(dat) + " was not changed; this session's edits are in " + LinuxPathOf(kWorkCopyName) +
                  ", and the next start " + NextStartWithTheEdits());
}

}  // namespace

int RunProgram() {
    StartUp();
    RunBrowser();
    // The work copy stays open until the write-back has read it.
    if (Confirm(Question::WriteBack)) {
        WriteBack();
        // Its edits are on the board now: none are left to continue.
        RemoveSessionNote();
    } else {
        TellWhereTheEditsAre();
    }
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
