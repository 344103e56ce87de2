// One DAXOR session per board and per work copy. Two sessions on the same
// work copy would throw one session's edits away unseen: the second start
// copies the board over the first one's work, and the first one's write-back
// then puts that fresh copy on the board. So a session holds exclusive
// advisory locks (flock) for as long as it runs, and a second one finds
// them taken. The locks are on the files themselves: the board's data
// directory may be one the sysop cannot write, so no lock file can go there.
#pragma once

#include <string_view>

#include "platform/files.h"

enum class LockOutcome {
    Taken,      // held by this session until ReleaseSessionLocks
    InUse,      // another session holds it
    NotLocked,  // nothing to lock (the file is missing or no regular file:
                // the copy reports that), or a file system without locks
};

// Locks the board whose area file boardPath names: the file itself, opened
// for reading only and without waiting, and the directory the file lies in
// (where links lead). The write-back puts a new file under the name, and
// from then until the session ends a lock on the old file alone would let
// a second session in; the directory stays the same.
LockOutcome LockBoard(std::string_view boardPath);

// Locks the open work copy for as long as the session runs, through a
// descriptor of its own that shares f's open file.
LockOutcome LockWorkFile(const DataFile& f);

// Gives every lock of the session up. The way out of the program calls it,
// and so does each start of the headless back end, whose programs run one
// after the other in one process.
void ReleaseSessionLocks();
