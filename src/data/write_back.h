// The write-back at the end of a session: FAREAS.DAT and FAREAS.IDX written
// afresh from the work copy the session has open. Its promise: after a stop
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
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/progress.h"
#include "platform/file_replace.h"
#include "platform/files.h"

// How the two files are to be written, found at start-up.
struct WriteBackPlan {
    WriteWay areaFileWay = WriteWay::Replace;
    WriteWay indexWay = WriteWay::Replace;
    // Where the replaced FAREAS.DAT is kept when a new file can go beside
    // it: FAREAS.BAK of the data directory; "" when none can.
    std::string backupName;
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
};

// Writes the AreaFile back over FAREAS.DAT and FAREAS.IDX, telling report
// how far it got: FAREAS.DAT's copy begins, goes block by block and is done
// (also when it fails); the index begins and is written (and is never done:
// whatever the caller shows for it stays until the caller closes it). Every
// failure but the outcomes here ends the program as an unexpected I/O
// failure, naming the file.
WriteBackOutcome WriteBackBoard(const WriteBackPlan& plan, const ProgressReport& report = {});

// The note in the work directory while a rewrite in place is unfinished.
inline constexpr std::string_view kUnfinishedNoteName = "FAREAS.DAX.unfinished";

// What the note in the current directory says: the Linux paths of the
// FAREAS.DAT whose update in place did not finish ("" when the note names
// none) and of the copy of its old contents ("" for none).
struct UnfinishedUpdate {
    std::string board;
    std::string oldCopy;
};
std::optional<UnfinishedUpdate> FindUnfinishedUpdate();
