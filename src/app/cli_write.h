// The commands that write the board from the command line (import, apply,
// sort, restore). Each holds the board exactly as a session does, builds
// the board's new areas in full from what it read, and only then writes
// FAREAS.DAT through the session's own write-back (the backups first, the
// atomic replace or the rewrite in place, a fresh FAREAS.IDX), every
// failure told as the session tells it. All or nothing: input it cannot
// take is reported and nothing is written. It never touches a session's
// work copy.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "data/area_record.h"
#include "ui/dialogs.h"

// Exit code of a command that found input it cannot take (a line of a
// list file, a field too long): nothing written.
inline constexpr int kInputRefused = 1;

// Prints "daxor: " and line on err and returns code.
int Refuse(std::ostream& err, int code, const std::string& line);

// A file the session would halt on, with the session's code and line.
int FileRefused(std::ostream& err, Fatal kind, std::string_view file, int error);

// The board and this directory's work copy, locked as a session locks
// them (the work copy only when there is one: none is made), until the
// command ends. 0, or the session's code for a board or work copy another
// session holds; boardLocked tells whether the board's lock is this
// command's own (none on a file system that cannot lock).
int LockAsASession(std::ostream& err, bool& boardLocked);

// No other session can be writing the board's files while it is locked:
// what a killed one left beside them goes.
void RemoveWhatAKilledOneLeft();

// A note of an update in place that did not finish (FAREAS.DAX.unfinished)
// stops every command that would write the board: its areas are where the
// note says. 0 when there is none, else kInputRefused with the line on err.
int RefuseOverAnUnfinishedUpdate(std::ostream& err);

// The write-back's failures, told as the session tells them once its
// terminal is back (with the line of an update in place that stopped).
struct WriteBackOutcome;
int WriteBackFailed(const WriteBackOutcome& outcome, std::ostream& err);

// What a writing command made of the board.
struct BoardEdit {
    std::vector<AreaRecord> areas;   // the new board, in order
    // One per area added, removed or changed: fields separated by tabs,
    // each made fit for a terminal already (BoardTextUtf8, ShownText).
    std::vector<std::string> lines;
    std::string summary;             // the last line, with the counts
    // The new board is the present one: nothing is written, not even
    // FAREAS.IDX, and no backup is moved.
    bool unchanged = false;
};

struct WriteOptions {
    bool dryRun = false;  // print what would be done, write nothing
    bool quiet = false;   // print only errors
};

// Builds the edit from the board's present areas; 0, or an exit code after
// it has told err why (kInputRefused for input it cannot take). The frame
// reads the present areas no more: the builder may change them, or take
// them for the new board (std::move) rather than copy a whole board; their
// storage has room for as many areas as a board holds, so that areas put
// in among them move none elsewhere.
using EditBuilder = std::function<int(std::vector<AreaRecord>& present, BoardEdit& edit, std::ostream& err)>;

// The whole of a writing command: the configuration, the locks, the present
// areas of FAREAS.DAT (the bytes after its last whole record are kept
// after the new areas), the edit, and, unless a dry run, the write-back of
// the new areas (none for an edit that leaves the board unchanged). The
// edit's lines and summary go to out (with a dry run too) unless quiet.
// Returns the exit code: 0; kInputRefused; 205 for more areas than a
// board holds; 206 for a board another session holds; the session's
// codes for a write-back that fails.
int WriteBoardEdit(const WriteOptions& options, const EditBuilder& build, std::ostream& out, std::ostream& err);

// "12\tFILENAME\tC:\FILES\PATH\": an area's line in the command's report,
// its record number, file name and files path.
std::string AreaLine(std::string_view what, int32_t record, const AreaRecord& area);
