// What the board's files are like, found without changing any of them:
// nothing is created, written or locked, so that a look at the board can be
// taken while a session runs on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct FileProbe {
    std::string linuxPath;  // "" when the board path's drive is not mapped
    bool exists = false;    // something is there (a link counts, even a broken one)
    bool symlink = false;
    bool regular = false;   // a regular file, where links lead
    bool directory = false;
    int64_t size = 0;
    uint64_t names = 0;     // hard links of the file
    bool readable = false;  // opens for reading
    bool writable = false;  // opens for reading and writing
    int error = 0;          // why it did not open (ENOENT: nothing there), else 0
    // A new file can be created in the directory the file is in (where
    // links lead): what a replacement of the file needs.
    bool directoryTakesNewFile = false;
    // An advisory lock of another process is on the file.
    bool lockedByAnother = false;
};

FileProbe ProbeBoardFile(std::string_view boardPath);

// Whether a process holds an advisory lock on the directory that holds
// the file (where links lead): a session locks its board's directory too.
bool DirectoryLockedByAnother(std::string_view boardPath);
