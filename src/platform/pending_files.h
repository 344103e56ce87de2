// The temporary files of writes in progress, noted before they are made,
// so that every way out of the program (a fatal error, an I/O failure, a
// fatal signal) removes them, and a later start removes what a kill left.
// After any end, no file of ours stays beside the board's own.
#pragma once

#include <string_view>

// Removes the temporary files of replacements still in progress, and
// empties the files being rewritten in place that an unfinished rewrite
// would leave half written (StartRewrite's emptyIfUnfinished); the way out of the program calls it so that an early end
// leaves none behind, and so do the fatal-signal handlers: it is
// async-signal-safe (unlink, open, ftruncate, fsync and close only).
void RemovePendingReplacements();

// Removes the temporary files (".NAME.daxor-" and six letters or digits)
// that a replacement of the file boardPath names leaves beside it, or beside
// the file its links lead to, when the session is killed: regular files of
// exactly that name only. The caller holds the locks that keep every other
// session away from the file.
void RemoveStaleTemporaries(std::string_view boardPath);
