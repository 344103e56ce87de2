// Writing a board file afresh. After any stop (a kill, a crash, a power
// cut), the file is its old contents or its new ones, never half of either:
// the new contents go to a temporary file beside the real target, synced,
// which takes the target's place only when complete, in a single rename.
// Where the directory takes no new file (or the file has further names),
// the file is rewritten in place instead, with its room reserved first;
// what keeps the board safe then is the caller's (a copy kept first, see
// file_backup.h). The probes here find out beforehand which way will work.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"

// Starts a replacement of the file at boardPath. A symbolic link is followed
// to the file it names, so the link stays a link (unless another user could
// have made it: see LinksMayBeFollowed); a target that does not
// exist yet is created as written. False when the target exists but is not
// a regular file, or when the temporary file cannot be created.
bool CreateReplacement(DataFile& f, std::string_view boardPath);

// The written contents complete on disk beside the target, with the
// target's permission bits (and owner and group where the system lets us),
// but not yet in its place: InstallReplacement puts them there. The pending
// frame is shown first: syncing a large file can take seconds. On failure
// the target is untouched and the temporary file gone. False only when the
// disk is full (a short write, or ENOSPC, EDQUOT or EFBIG at the sync or
// close): the sysop's everyday case. Any other failure (EIO...) ends the
// program through IoFailure, naming the file concerned.
// A rewrite in place (StartRewriteInPlace) is cut to the written length and
// synced instead: that is its commit.
bool FinishReplacement(DataFile& f);

// Renames the finished contents onto the target in one step, and syncs
// the directory. Nothing to do for a rewrite in place. Failures as
// FinishReplacement's (the target then untouched).
bool InstallReplacement(DataFile& f);

// Both steps.
bool CommitReplacement(DataFile& f);

// Cuts the file at boardPath (links followed as for a replacement) to
// nothing and syncs it: a file that describes another that is about to
// change. A missing file needs nothing. False, errno telling why.
bool EmptyFile(std::string_view boardPath);

// Closes and removes the temporary file; the target stays byte for byte as
// it was. On a file that is not a replacement (or a rewrite in place, which
// cannot be undone) it only closes.
void DiscardReplacement(DataFile& f);

// Whether a replacement of the file at boardPath could be started: a
// temporary file is created beside it (where links lead) and removed again.
// False, errno telling why, when the directory takes no new file or the
// target is not a regular file.
bool CanReplace(std::string_view boardPath);

// The same for the name itself, never followed through a link: whether a
// new file can go beside it and take its place (a link of that name
// included). False, errno telling why, for a directory of the name or
// something else that is no regular file.
bool CanReplaceName(std::string_view boardPath);

// For a directory in which no file can be created but whose file may be
// written: opens the existing file to be rewritten from its start.
// CommitReplacement then cuts it to the written length and syncs it. Space
// for size bytes is reserved first where the file system can, so that a
// full disk (errno ENOSPC...) is found before a byte is overwritten. False
// when the file cannot be opened for writing or the space is not there.
bool StartRewriteInPlace(DataFile& f, std::string_view boardPath, int64_t size);

// How a board file can be written afresh, found before any editing so that
// a session never makes edits it cannot put back.
enum class WriteWay {
    Replace,     // a temporary file beside it, renamed into place
    InPlace,     // the directory takes no new file (not for want of
                 // room), but the file itself is writable
    Impossible,  // neither (errno telling why)
};
WriteWay FindWriteWay(std::string_view boardPath);

// What the way rests on. FindWriteWay finds it by making a temporary file
// beside the file and removing it again; a look that may change nothing
// (`daxor paths`) has to tell it from what is there.
struct WriteWayFacts {
    bool linksMayBeFollowed = true;  // LinksMayBeFollowed
    bool takesReplacement = false;   // a new file can go beside it, where links lead
    int replaceError = 0;            // errno when not
    bool furtherNames = false;       // the file has hard links besides this name
    bool opensForWriting = false;    // the existing file opens for reading and writing
    int openError = 0;               // errno when not (ENOENT: nothing there)
};

// The way those facts allow, the one rule behind FindWriteWay; for
// Impossible, error tells why.
WriteWay ChooseWriteWay(const WriteWayFacts& facts, int& error);

// The way to write the file now: a file planned to be replaced that has
// further names (hard links) meanwhile is rewritten in place instead, since
// a new file under one name would leave the others with the old contents.
WriteWay WayNow(std::string_view boardPath, WriteWay planned);

// Starts writing the file afresh, the way WayNow gives for the found way:
// CreateReplacement, or StartRewriteInPlace for size bytes. Finished by
// FinishReplacement and InstallReplacement (or CommitReplacement). With
// emptyIfUnfinished, a file rewritten in place is left empty by any end of
// the program (a fatal error, an I/O failure, a signal) before its commit,
// rather than half written: for a file such as FAREAS.IDX, which an empty
// file leaves sound.
bool StartRewrite(DataFile& f, std::string_view boardPath, WriteWay way, int64_t size, bool emptyIfUnfinished = false);

// Whether the user could open the file at boardPath for writing now (a
// missing file counts as yes: it is created). Nothing is changed; false,
// errno telling why, for a read-only file or one that is no regular file.
// A replacement's rename ignores the file's own protection, so the
// write-back asks this first.
bool CanOpenForWriting(std::string_view boardPath);
