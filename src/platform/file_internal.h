// What the units of the file layer (files, file_replace, file_backup,
// pending_files) share among themselves. Nothing outside src/platform/
// includes it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

// ---- files.cpp ----

// Keeps fd when it is a regular file, back in blocking mode; closes it
// otherwise (errno EISDIR for a directory, EACCES for a device or a pipe).
bool KeepIfRegular(int fd);

// Starts f afresh for boardPath and gives the Linux path to open; none
// (errno telling why) for a refused name or an unmapped drive.
std::optional<std::string> PathToOpen(DataFile& f, std::string_view boardPath);

// ENOSPC, EDQUOT, EFBIG.
bool IsFullDisk(int error);

// The directory a path lies in ("." for a bare name).
std::string DirectoryOf(const std::string& path);

// Follows symbolic links from path to the file they finally name, which may
// not exist yet (a dangling link is followed too, so that it stays a link).
// A link another user could have made is not followed (EPERM); untrusted,
// when given, then receives its name.
std::optional<std::string> FollowLinks(std::string path, std::string* untrusted = nullptr);

// The file a board path finally names, links followed; "" when none can be.
std::string Resolved(std::string_view boardPath);

// Notes, for the write afresh of forPath, that bytes were needed in the
// directory of target for the new file boardName (error: the full disk),
// for DescribeFileFailure; ForgetSpaceNote drops the note.
void NoteSpaceNeeded(const std::string& forPath, const std::string& target, std::string_view boardName,
                     int64_t bytes, int error);
void ForgetSpaceNote();

// The target's owner, group and permission bits on the new file fd.
bool TakeOverAttributes(int fd, const std::string& target);

// fsync of the directory after a rename into it; a real error is an I/O
// failure on name.
void SyncDirectory(const std::string& dir, const std::string& name);

// fsync and rename, through the tests' fault seam.
int SyncFile(int fd, const std::string& target);
int RenameInto(const std::string& from, const std::string& target);

// ---- pending_files.cpp ----

// A temporary file's name noted before the file is made, forgotten once it
// is gone or has taken its target's place.
void NotePending(const std::string& tempPath);
void ForgetPending(const std::string& tempPath);

// A file rewritten in place that the way out must empty rather than leave
// half written, until its rewrite is committed.
void NoteStaleDescription(const std::string& path);
void ForgetStaleDescription(const std::string& path);

// A hidden name for a new file beside target (".NAME.daxor-XXXXXX").
std::string TempNameBeside(const std::string& target);

// A new file beside target, already noted as pending: its name is noted
// before the file is made, so that a signal arriving between the two still
// finds it. -1, errno telling why, when none can be made.
int CreateTemporaryBeside(const std::string& target, mode_t mode, std::string& tempPath);
