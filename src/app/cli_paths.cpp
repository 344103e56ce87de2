// `daxor paths`: where the program would look for the board and what it
// would find there, told before a session is tried. The start-up's own
// judgements (ReadConfigRecord, data/start_checks.h, ChooseWriteWay) are
// made on what is there, in the start-up's order, so that the first one to
// fail gives the exit code the start-up would end with. Where the start
// finds something out by doing it (locking the board, opening or making the
// work copy, keeping FAREAS.DAX.prev, a temporary file beside a board file),
// a look at the file stands in: nothing is created, locked or changed.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/host_config.h"
#include "data/area_file.h"
#include "data/area_record.h"
#include "data/backup_generations.h"
#include "data/board_config.h"
#include "data/session_note.h"
#include "data/start_checks.h"
#include "data/tag_set.h"
#include "data/write_back.h"
#include "platform/backend.h"
#include "platform/board_path.h"
#include "platform/environment.h"
#include "platform/file_probe.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/shown_text.h"
#include "ui/dialogs.h"

namespace {

// The failure the start-up would meet first: it ends there, so the ones
// met after it do not count.
struct StartFailure {
    int code = 0;
    std::string reason;

    void NoteIfFirst(int failCode, const std::string& why) {
        if (code != 0) return;
        code = failCode;
        reason = why;
    }
};

// Lines that a terminal of 80 columns shows whole: an explanation that
// would run past them goes beneath its line, indented, broken at blanks.
constexpr size_t kLineColumns = 80;
constexpr std::string_view kExplanationIndent = "    ";

// The columns a line takes as it is shown: one for each character, every
// character it can hold being one column wide.
size_t ColumnsOf(std::string_view text) {
    const std::string shown = ShownText(text);
    return static_cast<size_t>(std::count_if(shown.begin(), shown.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// head, separator and explanation on one line when it fits; else head
// with the separator's non-blank part (": " gives ":"), and the
// explanation beneath it. A word longer than a line (a path) stands on a
// line of its own, whole. Joining each indented line to the one before it
// with a blank gives the line back as it would have stood.
void PutExplained(std::ostream& out, std::string_view head, std::string_view separator, std::string_view explanation) {
    const std::string whole = std::string(head) + std::string(separator) + std::string(explanation);
    if (explanation.empty() || ColumnsOf(whole) <= kLineColumns) {
        PutLine(out, whole);
        return;
    }
    std::string_view mark = separator;
    while (!mark.empty() && mark.back() == ' ') mark.remove_suffix(1);
    PutLine(out, std::string(head) + std::string(mark));
    std::string line;
    const auto flush = [&] {
        if (!line.empty()) PutLine(out, std::string(kExplanationIndent) + line);
        line.clear();
    };
    const size_t room = kLineColumns - kExplanationIndent.size();
    std::string_view rest = explanation;
    while (!rest.empty()) {
        const size_t blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        if (!line.empty() && ColumnsOf(line) + 1 + ColumnsOf(word) > room) flush();
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    flush();
}

// "PATH: reason" as DescribeFileFailure gives it after label, the reason
// beneath where the line would be too wide.
void PutFailure(std::ostream& out, const std::string& label, const std::string& failure) {
    const size_t reason = failure.rfind(": ");
    if (reason == std::string::npos) {
        PutLine(out, label + failure);
        return;
    }
    PutExplained(out, label + failure.substr(0, reason), ": ", failure.substr(reason + 2));
}

// "readable", or "not readable".
std::string NotUnless(bool yes, const char* what) { return (yes ? std::string() : std::string("not ")) + what; }

// A symbolic link whose target is not there.
bool LeadsNowhere(const FileProbe& p) { return p.exists && !p.regular && !p.directory && p.names == 0; }

// What is at the file's place, in a few words.
std::string StateOf(const FileProbe& p) {
    if (!p.exists) return p.error == ENOENT || p.error == 0 ? "missing" : "missing, " + DescribeFileFailure(p.linuxPath, p.error);
    std::string s;
    if (p.symlink) s = "a symbolic link, ";
    if (p.directory) return s + "a directory, not a file";
    if (!p.regular) return s + (LeadsNowhere(p) ? "leading nowhere" : "not a regular file");
    s += "exists, " + NotUnless(p.readable, "readable") + ", " + NotUnless(p.writable, "writable");
    return s;
}

// "LABEL: /linux/path: state", or the board path and why it has no Linux
// path (an unmapped drive).
void FileLine(std::ostream& out, std::string_view label, std::string_view boardPath, const FileProbe& p,
              const std::string& detail = {}) {
    const std::string start = std::string(label) + ": ";
    if (p.linuxPath.empty()) {
        PutFailure(out, start, DescribeFileFailure(boardPath, ENOENT));
        return;
    }
    PutExplained(out, start + ExpandPath(p.linuxPath), ": ", StateOf(p) + detail);
}

void ConfigSearchLines(const std::vector<ConfigLook>& looks, std::ostream& out) {
    // Every search starts in the current directory, which is named as
    // such, whichever variable's search looked there: a place already
    // looked at is not listed again, unless it is found there after a
    // place of another variable (the later search wins).
    std::string last;
    std::set<std::string> shown;
    for (const ConfigLook& look : looks) {
        const std::string where = look.inCurrentDirectory ? "current directory" : look.variable;
        std::string explanation;
        if (look.found.empty()) {
            explanation = "not there";
        } else if (look.found != look.candidate) {
            explanation = "found as " + look.found;
        } else {
            explanation = "found";
        }
        const std::string head = "CONFIG.VP searched (" + where + "): " + look.candidate;
        const bool again = look.found.empty() ? !shown.insert(look.candidate).second : head + explanation == last;
        if (again) continue;
        last = head + explanation;
        PutExplained(out, head, ": ", explanation);
    }
}

// CONFIG.VP, read as start-up reads it: its failures end the start as I/O
// failures.
void ReadTheConfig(StartFailure& failure) {
    const ConfigReading reading = ReadConfigRecord();
    if (!reading.opened) {
        failure.NoteIfFirst(reading.openError, DescribeFileFailure(configPath, reading.openError));
    } else if (reading.bytesRead != sizeof configRecord) {
        failure.NoteIfFirst(static_cast<int>(DosError::ShortRead),
                            configPath + ": " + std::to_string(reading.bytesRead) + " bytes, shorter than the " +
                                std::to_string(sizeof configRecord) + " of a configuration record");
    }
}

// The search lines and the one used; true when CONFIG.VP was found and read.
bool ConfigLines(std::ostream& out, StartFailure& failure) {
    std::vector<ConfigLook> looks;
    configPath = LocateConfig(&looks);
    ConfigSearchLines(looks, out);
    PutLine(out, "CONFIG.VP used: " + (configPath.empty() ? std::string("none") : configPath));
    if (configPath.empty()) {
        failure.NoteIfFirst(FatalExitCode(Fatal::Config),
                            "CONFIG.VP: not found in the current directory, nor along VP, BBS or PATH");
        return false;
    }
    ReadTheConfig(failure);
    return failure.code == 0;
}

void DataPathLines(std::ostream& out) {
    const std::string dataPath = DataPath();
    const std::optional<std::string> mapped = MapBoardPath(dataPath);
    PutLine(out, "data path stored: " + BoardTextUtf8(dataPath));
    if (mapped) {
        PutLine(out, "data path mapped: " + *mapped);
    } else {
        PutFailure(out, "data path mapped: ", DescribeFileFailure(dataPath, ENOENT));
    }
}

std::string InUse(const std::string& linuxPath) {
    return linuxPath + ": in use by another DAXOR session (a lock is held on it)";
}

// The way the write-back would take for a board file, and for Impossible
// why not.
struct PlannedWay {
    WriteWay way = WriteWay::Impossible;
    int error = 0;
};

// The start tells whether a new file can go beside the file by making one
// and removing it again; the directory's permissions stand in for that.
WriteWayFacts LookedUpWriteWayFacts(const FileProbe& p, std::string_view boardPath) {
    WriteWayFacts facts;
    facts.linksMayBeFollowed = LinksMayBeFollowed(boardPath);
    facts.takesReplacement = p.directoryTakesNewFile && (!p.exists || p.regular || LeadsNowhere(p));
    facts.replaceError = facts.takesReplacement ? 0 : p.directory ? EISDIR : EACCES;
    facts.furtherNames = p.regular && p.names > 1;
    facts.opensForWriting = p.writable;
    facts.openError = p.writable ? 0 : p.error != 0 ? p.error : EACCES;
    return facts;
}

PlannedWay PlanWay(const FileProbe& p, std::string_view boardPath) {
    PlannedWay planned;
    planned.way = ChooseWriteWay(LookedUpWriteWayFacts(p, boardPath), planned.error);
    return planned;
}

std::string WriteWayText(WriteWay way) {
    switch (way) {
        case WriteWay::Replace: return "; written back through a new file renamed into place";
        case WriteWay::InPlace: return "; written back in place (its directory takes no new file)";
        case WriteWay::Impossible: break;
    }
    return "";
}

// FAREAS.DAT, checked as the start checks it before anything else. Its
// write-back way, none when the start would end before planning one.
std::optional<PlannedWay> AreaFileLine(std::ostream& out, StartFailure& failure) {
    const std::string dat = HostFileName("FAREAS.DAT");
    const FileProbe probe = ProbeBoardFile(dat);
    std::string detail;
    if (probe.regular) detail = ", " + AreaCountText(probe.size);
    // A link another user could have made is not followed.
    if (!LinksMayBeFollowed(dat)) {
        failure.NoteIfFirst(FatalExitCode(Fatal::AreaFile), DescribeFileFailure(dat, EPERM));
        detail += ", a link that is not followed";
    }
    if (probe.lockedByAnother || DirectoryLockedByAnother(dat)) {
        failure.NoteIfFirst(FatalExitCode(Fatal::BoardInUse), InUse(ExpandPath(probe.linuxPath)));
        detail += ", in use by another session";
    }
    std::optional<PlannedWay> planned;
    if (!probe.regular || !probe.writable) {
        failure.NoteIfFirst(FatalExitCode(Fatal::AreaFile),
                            DescribeFileFailure(dat, probe.error != 0 ? probe.error : EACCES));
    } else {
        if (HoldsTooManyAreas(probe.size)) {
            failure.NoteIfFirst(FatalExitCode(Fatal::TooManyAreas), probe.linuxPath + ": " + AreaCountText(probe.size) +
                                                                        ", more than " + std::to_string(kMaxAreas));
        }
        planned = PlanWay(probe, dat);
        detail += WriteWayText(planned->way);
    }
    FileLine(out, "FAREAS.DAT", dat, probe, detail);
    return planned;
}

PlannedWay IndexLine(std::ostream& out) {
    const std::string idx = HostFileName("FAREAS.IDX");
    const FileProbe probe = ProbeBoardFile(idx);
    const PlannedWay planned = PlanWay(probe, idx);
    const std::string way = WriteWayText(planned.way);
    FileLine(out, "FAREAS.IDX", idx, probe, way.empty() ? "; cannot be written back" : way);
    return planned;
}

// The write-back is planned after the copy, as at start-up.
void PlannedWayFailures(const std::optional<PlannedWay>& dat, const PlannedWay& idx, StartFailure& failure) {
    if (dat && dat->way == WriteWay::Impossible) {
        failure.NoteIfFirst(FatalExitCode(Fatal::AreaFile),
                            DescribeFileFailure(HostFileName("FAREAS.DAT"), dat->error));
    }
    if (idx.way == WriteWay::Impossible) {
        failure.NoteIfFirst(FatalExitCode(Fatal::Index), DescribeFileFailure(HostFileName("FAREAS.IDX"), idx.error));
    }
}

// The work copy as the start opens it: made when missing, never through a
// link, a regular file of one name that no other session holds. True when
// it is an earlier session's copy that the start would go on to judge.
bool WorkCopyOpens(const FileProbe& dax, std::string& detail, StartFailure& failure) {
    const auto refuse = [&](int error) {
        failure.NoteIfFirst(FatalExitCode(Fatal::WorkCopy), DescribeFileFailure(kWorkCopyName, error));
    };
    if (!dax.exists) {
        if (dax.error == ENOENT && dax.directoryTakesNewFile) {
            detail = " (the start makes it)";
            // The note of an update that did not finish then names areas
            // the new work copy does not hold: the start ends there.
            if (const std::optional<UnfinishedUpdate> unfinished = FindUnfinishedUpdate()) {
                const UnfinishedUpdateCheck check = CheckUnfinishedUpdate(*unfinished, HostFileName("FAREAS.DAT"), 0, false);
                failure.NoteIfFirst(FatalExitCode(Fatal::WorkCopy), LinuxPathOf(kWorkCopyName) + ": " +
                                                                        UnfinishedUpdateRefusal(check, *unfinished));
            }
        } else {
            detail = " (and cannot be made here)";
            refuse(dax.error == ENOENT ? EACCES : dax.error);
        }
        return false;
    }
    if (dax.symlink) {
        refuse(ELOOP);
    } else if (!dax.regular || !dax.writable) {
        refuse(dax.error != 0 ? dax.error : EACCES);
    } else if (dax.names > 1) {
        detail = ", " + std::to_string(dax.names) + " names (refused: the work copy must be a file of its own)";
        refuse(EMLINK);
    } else if (dax.lockedByAnother) {
        failure.NoteIfFirst(FatalExitCode(Fatal::WorkCopyInUse), InUse(ExpandPath(dax.linuxPath)));
        detail = ", in use by another session";
    } else {
        return true;
    }
    return false;
}

// The start neither keeps nor overwrites the work copy of an update in
// place that did not finish: the session goes on from it (or, for another
// board, leaves it alone).
void UnfinishedUpdateDetail(const FileProbe& dax, const UnfinishedUpdate& unfinished, bool boardKnown,
                            std::string& detail, StartFailure& failure) {
    const std::string board = unfinished.board.empty() ? std::string("a board") : unfinished.board;
    detail += ", the edited areas of an update in place of " + board + " that did not finish (" +
              std::string(kUnfinishedNoteName) +
              "; the old FAREAS.DAT: " + (unfinished.oldCopy.empty() ? std::string("not kept") : unfinished.oldCopy) +
              ")";
    if (!boardKnown) return;
    const UnfinishedUpdateCheck check = CheckUnfinishedUpdate(unfinished, HostFileName("FAREAS.DAT"), dax.size, dax.exists);
    if (check != UnfinishedUpdateCheck::GoesOn) {
        failure.NoteIfFirst(FatalExitCode(Fatal::WorkCopy),
                            ExpandPath(dax.linuxPath) + ": " + UnfinishedUpdateRefusal(check, unfinished));
    }
}

// What the start would do with the work copy of an earlier session,
// judged as the start judges it.
EarlierWorkCopyVerdict JudgeTheWorkCopy() {
    DataFile work;
    if (!OpenForReading(work, kWorkCopyName)) return {};
    const EarlierWorkCopyVerdict verdict = JudgeEarlierWorkCopy(work, HostFileName("FAREAS.DAT"));
    CloseFile(work);
    return verdict;
}

// The rest of the work copy's line for each verdict.
std::string EarlierWorkCopyText(const EarlierWorkCopyVerdict& verdict) {
    const std::string kept = ", holds edits not written back (the start keeps it as FAREAS.DAX.prev: ";
    const std::string began = SessionTimeText(verdict.note.began, std::time(nullptr));
    switch (verdict.what) {
        case EarlierWorkCopy::NothingOfItsOwn: return ", nothing of its own (the start overwrites it)";
        case EarlierWorkCopy::Offered:
            return ", holds edits not written back (the start offers to continue their session of " + began + ")";
        case EarlierWorkCopy::BoardChanged: return kept + "FAREAS.DAT changed since their session began, " + began + ")";
        case EarlierWorkCopy::OtherBoard: return kept + "their session was on " + verdict.note.board + ")";
        case EarlierWorkCopy::NoNote:
            return kept + "without " + std::string(kSessionNoteName) + " it cannot tell whether FAREAS.DAT changed since)";
        case EarlierWorkCopy::NotWhole:
            return kept + "it ends inside a record or holds more than " + std::to_string(kMaxAreas) + " areas)";
    }
    return "";
}

// What the start does with an earlier session's work copy; true when it
// keeps it as FAREAS.DAX.prev.
bool EarlierWorkCopyDetail(const FileProbe& dax, bool boardKnown, std::string& detail, StartFailure& failure) {
    detail = ", from an earlier session, " + AreaCountText(dax.size);
    if (const std::optional<UnfinishedUpdate> unfinished = FindUnfinishedUpdate()) {
        UnfinishedUpdateDetail(dax, *unfinished, boardKnown, detail, failure);
        return false;
    }
    if (!boardKnown) return false;
    const EarlierWorkCopyVerdict verdict = JudgeTheWorkCopy();
    detail += EarlierWorkCopyText(verdict);
    return KeptAsEarlierWorkCopy(verdict.what);
}

void WorkCopyLines(std::ostream& out, StartFailure& failure, bool boardKnown) {
    const FileProbe dax = ProbeBoardFile(kWorkCopyName);
    std::string detail;
    bool keeps = false;
    if (WorkCopyOpens(dax, detail, failure)) keeps = EarlierWorkCopyDetail(dax, boardKnown, detail, failure);
    FileLine(out, "FAREAS.DAX", kWorkCopyName, dax, detail);

    const FileProbe prev = ProbeBoardFile(kEarlierWorkCopyName);
    FileLine(out, "FAREAS.DAX.prev", kEarlierWorkCopyName, prev);
    // The copy kept is written beside its name and renamed into place.
    if (keeps && (!prev.directoryTakesNewFile || prev.directory)) {
        failure.NoteIfFirst(FatalExitCode(Fatal::WorkCopy),
                            DescribeFileFailure(kEarlierWorkCopyName, prev.directory ? EISDIR : EACCES));
    }
}

// Where the write-back keeps the generations of FAREAS.DAT, and how many.
void BackupsLine(std::ostream& out) {
    const BackupPlace place = LookedUpBackupPlace();
    const BackupCount count = OlderBackupsWanted();
    const auto fileName = [place](int n) { return std::filesystem::path(LinuxPathOf(GenerationName(place, n))).filename().string(); };
    std::string line = "backups: " + LinuxPathOf(GenerationName(place, 0));
    if (count.older > 0) {
        line += " and " + std::to_string(count.older) + " older, " + fileName(1) + " to " + fileName(count.older);
    } else {
        line += " alone";
    }
    const std::string given = GetEnvironment("DAXOR_BACKUPS");
    line += count.isRefused ? " (DAXOR_BACKUPS=" + given + " is refused: the default)"
            : given.empty() ? " (the default; DAXOR_BACKUPS sets it)"
                            : " (DAXOR_BACKUPS=" + given + ")";
    if (place == BackupPlace::WorkDirectory) line += ", in the work directory: the data directory takes no new file";
    const std::string head = "backups: " + LinuxPathOf(GenerationName(place, 0));
    PutExplained(out, head, " ", line.substr(head.size() + 1));
}

void CurrentDirectoryLine(std::ostream& out) {
    const std::string onBoard = CurrentBoardDirectory();
    PutExplained(out, "current directory: " + ExpandPath("."), " ",
                 onBoard.empty() ? std::string() : "(" + BoardTextUtf8(onBoard) + " on the board)");
}

// Everything from the data path to the work copy, for a board whose
// CONFIG.VP was read.
void BoardLines(std::ostream& out, StartFailure& failure) {
    DataPathLines(out);
    const std::optional<PlannedWay> datWay = AreaFileLine(out, failure);
    const PlannedWay idxWay = IndexLine(out);
    for (const char* name : {"ARCHIVE.DAT", "FAREAS.BAK"}) {
        const std::string path = HostFileName(name);
        FileLine(out, name, path, ProbeBoardFile(path));
    }
    BackupsLine(out);
    CurrentDirectoryLine(out);
    WorkCopyLines(out, failure, true);
    PlannedWayFailures(datWay, idxWay, failure);
}

void DriveLines(std::ostream& out) {
    const std::string value = GetEnvironment("DAXOR_DRIVES");
    DriveMap drives;
    const std::vector<DriveMapProblem> problems = ParseDriveMap(value, drives);
    bool any = false;
    for (int i = 0; i < 26; ++i) {
        if (drives.root[i].empty()) continue;
        any = true;
        PutLine(out, std::string("drive ") + static_cast<char>('A' + i) + ": " + drives.root[i]);
    }
    if (!any) {
        PutLine(out, std::string("drives: none mapped (DAXOR_DRIVES ") +
                         (value.empty() ? "is empty or not set" : "maps none") + ")");
    }
    const bool skipped = std::any_of(problems.begin(), problems.end(), [](const DriveMapProblem& p) { return !p.overridden; });
    if (skipped) PutExplained(out, "DAXOR_DRIVES:", " ", "entries that are not a letter, \"=\" and an absolute directory are skipped");
    // Each by name: the sysop sees which drive is missing and why.
    for (const DriveMapProblem& problem : problems) {
        const std::string line = DriveMapProblemLine(problem);
        const size_t why = line.find(": ", line.find(" is not used"));
        PutExplained(out, line.substr(0, why), ": ", line.substr(why + 2));
    }
}

}  // namespace

int ShowPaths(std::ostream& out, std::ostream& err) {
    StartFailure failure;
    const BackupCount count = OlderBackupsWanted();
    if (count.isRefused) PutLine(err, "daxor: " + RefusedBackupCountText(count));
    if (ConfigLines(out, failure)) {
        BoardLines(out, failure);
    } else {
        PutLine(out, "data path: unknown without CONFIG.VP");
        PutLine(out, "current directory: " + ExpandPath("."));
        WorkCopyLines(out, failure, false);
    }
    DriveLines(out);
    if (failure.code != 0) PutLine(err, "daxor: " + failure.reason);
    return failure.code;
}
