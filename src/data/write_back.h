// The write-back at the end of a session: FAREAS.DAT and FAREAS.IDX written
// afresh from the work copy the session has open (or, for `daxor restore`,
// from a kept generation opened for reading). Its promise: after a stop
// at any moment (a kill, a crash, a power cut), the two files are both as
// they were, or the new FAREAS.DAT with its new index or an empty one, or
// the old FAREAS.DAT with an empty index. An index never describes another
// FAREAS.DAT than the one beside it, and an empty index is a state the
// board lives with until the next write-back.
//
// Where a file must be rewritten in place (a data directory that takes no
// new file, a file with hard links), a synced copy of the old FAREAS.DAT is
// kept before its first byte is overwritten, and a note in the work
// directory (kUnfinishedNoteName) tells the next start that the update did
// not finish, until it has.
//
// The old FAREAS.DAT is kept as the newest of the backup generations
// (backup_generations.h), the older ones moved on first. A source whose
// bytes are FAREAS.DAT's already replaces nothing and moves no
// generation: a session opened only to look must not push yesterday's
// board out of the backups. Its index is written afresh all the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/backup_generations.h"
#include "data/progress.h"
#include "platform/file_replace.h"
#include "platform/files.h"

// How the two files are to be written, found at start-up.
struct WriteBackPlan {
    WriteWay areaFileWay = WriteWay::Replace;
    WriteWay indexWay = WriteWay::Replace;
    // Where the replaced FAREAS.DAT is kept when a new file can go beside
    // it: FAREAS.BAK of the data directory, with the older generations
    // beside it; "" when none can, and the generations are in the work
    // directory.
    std::string backupName;
    // Generations kept besides FAREAS.BAK.
    int olderBackups = kDefaultOlderBackups;
    // For a restore: the board path of the file whose areas are written
    // back, and its generation (-1 for a file that is none). A session's
    // areas are its work copy: "" and -1.
    std::string restoredFrom;
    int sourceGeneration = -1;
    // The Linux path of the copy of the old FAREAS.DAT that an unfinished
    // update in place kept, when this session finishes it: the FAREAS.DAT
    // now on the board is damaged, and no copy of it may take that one's
    // place. "" otherwise.
    std::string earlierOldCopy;
};

enum class WriteBackResult {
    Done,
    AreaFileNotWritten,  // FAREAS.DAT could not be opened or created (errno)
    IndexNotWritten,     // FAREAS.IDX could not be opened or created (errno)
    FullDisk,            // the file named ran out of room (errno)
};

struct WriteBackOutcome {
    WriteBackResult result = WriteBackResult::Done;
    std::string file;  // the board path of the file concerned
    int error = 0;
    // Once done: whether FAREAS.DAT was written (not when it held the
    // source's bytes already), and the Linux path of the copy of the old
    // one that was kept ("" for none).
    bool areaFileWritten = false;
    std::string keptAs{};
    // A restore's source, where it is now that the generations moved on
    // ("" for one that is gone: FAREAS.DAT holds its areas).
    std::string restoredFromNow{};
};

// The two files' ways, as the start finds them before any editing, with
// the backups' place and count; when a file can be written neither way,
// failed is set: the board path of the file (FAREAS.DAT first) and errno.
struct FoundPlan {
    WriteBackPlan plan;
    std::string failed;
    bool indexFailed = false;
    int error = 0;
};
FoundPlan FindWriteBackPlan();

// Writes source (the session's AreaFile, or a file opened for reading)
// back over FAREAS.DAT and FAREAS.IDX, telling report how far it got:
// FAREAS.DAT's copy begins, goes block by block and is done (also when it
// fails; where FAREAS.DAT holds the source's bytes already, its bar runs
// to the end without a copy); the index begins and is written (and is
// never done: whatever the caller shows for it stays until the caller
// closes it). Every failure but the outcomes here ends the program as an
// unexpected I/O failure, naming the file. source's position is not kept.
WriteBackOutcome WriteBackBoard(const WriteBackPlan& plan, DataFile& source, const ProgressReport& report = {});

// Whether FAREAS.DAT holds exactly source's bytes (false when it cannot
// be read).
bool BoardAlreadyHolds(DataFile& source);

// The note in the work directory while a rewrite in place is unfinished.
inline constexpr std::string_view kUnfinishedNoteName = "FAREAS.DAX.unfinished";

// What the note in the current directory says: the Linux paths of the
// FAREAS.DAT whose update in place did not finish and whose edited areas
// the work copy holds ("" when the note names none) and of the copy of
// its old contents ("" for none). The note of a restore names the board
// and the file it was restoring apart: the work copy holds none of those
// areas, so no session may go on from it (board is "").
struct UnfinishedUpdate {
    std::string board;
    std::string oldCopy;
    std::string restoredBoard{};
    std::string restoredFrom{};
};
std::optional<UnfinishedUpdate> FindUnfinishedUpdate();
