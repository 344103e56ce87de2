// `daxor paths`: where the program would look for the board and what it
// would find there, told before a session is tried. The start-up's checks
// are made here again without their side effects (no file is created,
// locked or changed), in the start-up's order, so that the first one to
// fail gives the exit code the start-up would end with.
#include <cerrno>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/host_config.h"
#include "data/area_file.h"
#include "data/area_record.h"
#include "data/board_config.h"
#include "data/file_copy.h"
#include "data/tag_set.h"
#include "data/write_back.h"
#include "platform/board_path.h"
#include "platform/environment.h"
#include "platform/file_probe.h"
#include "platform/files.h"
#include "platform/shown_text.h"
#include "ui/dialogs.h"

namespace {

constexpr std::string_view kEarlierWorkCopyName = "FAREAS.DAX.prev";

// The first failure, as the start-up would meet it.
struct Outcome {
    int code = 0;
    std::string reason;

    void Fail(int failCode, const std::string& why) {
        if (code != 0) return;
        code = failCode;
        reason = why;
    }
};

std::string Yes(bool yes, const char* what) { return (yes ? std::string() : std::string("not ")) + what; }

// What is at the file's place, in a few words.
std::string State(const FileProbe& p) {
    if (!p.exists) return p.error == ENOENT || p.error == 0 ? "missing" : "missing, " + DescribeFileFailure(p.linuxPath, p.error);
    std::string s;
    if (p.symlink) s = "a symbolic link, ";
    if (p.directory) return s + "a directory, not a file";
    if (!p.regular) return s + (p.size == 0 && p.names == 0 ? "leading nowhere" : "not a regular file");
    s += "exists, " + Yes(p.readable, "readable") + ", " + Yes(p.writable, "writable");
    return s;
}

std::string AreasIn(int64_t bytes) {
    const int64_t records = bytes / static_cast<int64_t>(kAreaRecordSize);
    std::string s = std::to_string(records) + (records == 1 ? " area" : " areas");
    if (bytes % static_cast<int64_t>(kAreaRecordSize) != 0) {
        s += " and " + std::to_string(bytes % static_cast<int64_t>(kAreaRecordSize)) + " bytes more";
    }
    return s;
}

// "LABEL: /linux/path: state", or the board path and why it has no Linux
// path (an unmapped drive).
void FileLine(std::ostream& out, std::string_view label, std::string_view boardPath, const FileProbe& p,
              const std::string& more = {}) {
    const std::string start = std::string(label) + ": ";
    if (p.linuxPath.empty()) {
        PutLine(out, start + DescribeFileFailure(boardPath, ENOENT));
        return;
    }
    PutLine(out, start + ExpandPath(p.linuxPath) + ": " + State(p) + more);
}

void ConfigSearchLines(const std::vector<ConfigLook>& looks, std::ostream& out) {
    // Every search starts in the current directory: a place already found
    // empty is not listed again.
    std::set<std::string> shown;
    for (const ConfigLook& look : looks) {
        if (look.found.empty() && !shown.insert(look.candidate).second) continue;
        std::string line = "CONFIG.VP searched (" + (look.variable.empty() ? "current directory" : look.variable) +
                           "): " + look.candidate + ": ";
        if (look.found.empty()) {
            line += "not there";
        } else if (look.found != look.candidate) {
            line += "found as " + look.found;
        } else {
            line += "found";
        }
        PutLine(out, line);
    }
}

// Reads CONFIG.VP as start-up does; its failures end it as I/O failures.
void ReadTheConfig(Outcome& outcome) {
    DataFile file;
    if (!OpenForReading(file, configPath)) {
        const int error = errno != 0 ? errno : ENOENT;
        outcome.Fail(error, DescribeFileFailure(configPath, error));
        return;
    }
    const size_t got = ReadBytes(file, &configRecord, sizeof configRecord);
    CloseFile(file);
    if (got != sizeof configRecord) {
        outcome.Fail(100, configPath + ": " + std::to_string(got) + " bytes, shorter than the " +
                              std::to_string(sizeof configRecord) + " of a configuration record");
    }
}

std::string InUse(const std::string& linuxPath) {
    return linuxPath + ": in use by another DAXOR session (a lock is held on it)";
}

// Whether the work copy holds edits that no other file holds: what the
// start keeps as FAREAS.DAX.prev before its copy overwrites it.
bool HoldsEditsOfItsOwn(const std::string& dat, int64_t size) {
    if (size == 0) return false;
    DataFile work, board;
    if (!OpenForReading(work, kWorkCopyName)) return false;
    if (!OpenForReading(board, dat)) {
        CloseFile(work);
        return false;
    }
    const bool nothingOwn = BeginsWith(board, work) &&
                            (size == FileSizeBytes(board) || size % static_cast<int64_t>(kAreaRecordSize) != 0);
    CloseFile(work);
    CloseFile(board);
    return !nothingOwn;
}

void WorkCopyLines(std::ostream& out, Outcome& outcome, bool boardKnown) {
    const FileProbe dax = ProbeBoardFile(kWorkCopyName);
    const std::string dat = boardKnown ? HostFileName("FAREAS.DAT") : std::string();
    std::string more;
    bool keeps = false;
    const auto refuse = [&](int error, std::string_view name = kWorkCopyName) {
        outcome.Fail(FatalExitCode(Fatal::WorkCopy), DescribeFileFailure(name, error));
    };
    if (!dax.exists) {
        if (dax.error == ENOENT && dax.directoryTakesNewFile) {
            more = " (the start makes it)";
        } else {
            more = " (and cannot be made here)";
            refuse(dax.error == ENOENT ? EACCES : dax.error);
        }
    } else if (dax.symlink) {
        refuse(ELOOP);
    } else if (!dax.regular || !dax.writable) {
        refuse(dax.error != 0 ? dax.error : EACCES);
    } else if (dax.names > 1) {
        more = ", " + std::to_string(dax.names) + " names (refused: the work copy must be a file of its own)";
        refuse(EMLINK);
    } else if (dax.lockedByAnother) {
        outcome.Fail(FatalExitCode(Fatal::WorkCopyInUse), InUse(ExpandPath(dax.linuxPath)));
        more = ", in use by another session";
    } else {
        more = ", from an earlier session, " + AreasIn(dax.size);
        if (const std::optional<UnfinishedUpdate> unfinished = FindUnfinishedUpdate()) {
            // The start neither keeps nor overwrites it: the session goes on
            // from it (or, for another board, leaves it alone).
            const std::string board = unfinished->board.empty() ? std::string("a board") : unfinished->board;
            more += ", the edited areas of an update in place of " + board + " that did not finish (" +
                    std::string(kUnfinishedNoteName) + "; the old FAREAS.DAT: " +
                    (unfinished->oldCopy.empty() ? std::string("not kept") : unfinished->oldCopy) + ")";
            if (boardKnown && unfinished->board != LinuxPathOf(dat)) {
                outcome.Fail(FatalExitCode(Fatal::WorkCopy), ExpandPath(dax.linuxPath) + ": holds the edited areas of " +
                                                                 board + ", whose update in place did not finish");
            }
        } else if (boardKnown) {
            keeps = HoldsEditsOfItsOwn(dat, dax.size);
            more += keeps ? ", holds edits not written back (the start keeps it as FAREAS.DAX.prev)"
                          : ", nothing of its own (the start overwrites it)";
        }
    }
    FileLine(out, "FAREAS.DAX", kWorkCopyName, dax, more);

    const FileProbe prev = ProbeBoardFile(kEarlierWorkCopyName);
    FileLine(out, "FAREAS.DAX.prev", kEarlierWorkCopyName, prev);
    // The copy kept is written beside its name and renamed into place.
    if (keeps && (!prev.directoryTakesNewFile || prev.directory)) {
        refuse(prev.directory ? EISDIR : EACCES, kEarlierWorkCopyName);
    }
}

// How the write-back would put the file back: beside it and renamed, or
// rewritten in place; "" when neither is possible.
std::string WriteWayOf(const FileProbe& p) {
    if ((!p.exists || p.regular) && p.directoryTakesNewFile) return "; written back through a new file renamed into place";
    if (p.regular && p.writable) return "; written back in place (its directory takes no new file)";
    return "";
}

void DriveLines(std::ostream& out) {
    const std::string value = GetEnvironment("DAXOR_DRIVES");
    DriveMap drives;
    const bool valid = ParseDriveMap(value, drives);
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
    if (!valid) PutLine(out, "DAXOR_DRIVES: entries that are not a letter, \"=\" and an absolute directory are skipped");
}

}  // namespace

int ShowPaths(std::ostream& out, std::ostream& err) {
    Outcome outcome;
    std::vector<ConfigLook> looks;
    configPath = LocateConfig(&looks);
    ConfigSearchLines(looks, out);
    PutLine(out, "CONFIG.VP used: " + (configPath.empty() ? std::string("none") : configPath));
    bool boardKnown = false;
    if (configPath.empty()) {
        outcome.Fail(FatalExitCode(Fatal::Config),
                     "CONFIG.VP: not found in the current directory, nor along VP, BBS or PATH");
    } else {
        ReadTheConfig(outcome);
        boardKnown = outcome.code == 0;
    }

    if (boardKnown) {
        const std::string dataPath = DataPath();
        const std::optional<std::string> mapped = MapBoardPath(dataPath);
        PutLine(out, "data path stored: " + BoardTextUtf8(dataPath));
        PutLine(out, "data path mapped: " + (mapped ? *mapped : DescribeFileFailure(dataPath, ENOENT)));

        const std::string dat = HostFileName("FAREAS.DAT");
        const FileProbe datProbe = ProbeBoardFile(dat);
        std::string datMore;
        if (datProbe.regular) datMore = ", " + AreasIn(datProbe.size);
        // As the start does, before anything else: a link another user
        // could have made is not followed.
        if (!LinksMayBeFollowed(dat)) {
            outcome.Fail(FatalExitCode(Fatal::AreaFile), DescribeFileFailure(dat, EPERM));
            datMore += ", a link that is not followed";
        }
        if (datProbe.lockedByAnother || DirectoryLockedByAnother(dat)) {
            outcome.Fail(FatalExitCode(Fatal::BoardInUse), InUse(ExpandPath(datProbe.linuxPath)));
            datMore += ", in use by another session";
        }
        if (!datProbe.regular || !datProbe.writable) {
            outcome.Fail(FatalExitCode(Fatal::AreaFile), DescribeFileFailure(dat, datProbe.error != 0 ? datProbe.error : EACCES));
        } else {
            if (datProbe.size / static_cast<int64_t>(kAreaRecordSize) > kMaxAreas) {
                outcome.Fail(FatalExitCode(Fatal::TooManyAreas),
                             datProbe.linuxPath + ": " + AreasIn(datProbe.size) + ", more than " +
                                 std::to_string(kMaxAreas));
            }
            datMore += WriteWayOf(datProbe);
        }
        FileLine(out, "FAREAS.DAT", dat, datProbe, datMore);

        const std::string idx = HostFileName("FAREAS.IDX");
        const FileProbe idxProbe = ProbeBoardFile(idx);
        const std::string idxWay = LinksMayBeFollowed(idx) ? WriteWayOf(idxProbe) : std::string();
        FileLine(out, "FAREAS.IDX", idx, idxProbe, idxWay.empty() ? "; cannot be written back" : idxWay);

        const std::string archive = HostFileName("ARCHIVE.DAT");
        FileLine(out, "ARCHIVE.DAT", archive, ProbeBoardFile(archive));
        const std::string bak = HostFileName("FAREAS.BAK");
        FileLine(out, "FAREAS.BAK", bak, ProbeBoardFile(bak));

        std::string here = "current directory: " + ExpandPath(".");
        const std::string onBoard = CurrentBoardDirectory();
        if (!onBoard.empty()) here += " (" + BoardTextUtf8(onBoard) + " on the board)";
        PutLine(out, here);
        WorkCopyLines(out, outcome, true);
        // The write-back is planned after the copy, as at start-up.
        if (idxWay.empty()) {
            const int error = !LinksMayBeFollowed(idx)                  ? EPERM
                              : idxProbe.directory                        ? EISDIR
                              : idxProbe.exists && idxProbe.error != 0 ? idxProbe.error
                                                                        : EACCES;
            outcome.Fail(FatalExitCode(Fatal::Index), DescribeFileFailure(idx, error));
        }
    } else {
        PutLine(out, "data path: unknown without CONFIG.VP");
        PutLine(out, "current directory: " + ExpandPath("."));
        WorkCopyLines(out, outcome, false);
    }
    DriveLines(out);
    if (outcome.code != 0) PutLine(err, "daxor: " + outcome.reason);
    return outcome.code;
}
