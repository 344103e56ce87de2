// Moving a run of a file's bytes towards its end, inside the file, so that
// a stop at any moment loses nothing: the run is copied from its top down,
// one unit (a record) at a time, each unit landing only on bytes already
// copied to their new place. A kill stops the program between two
// instructions: every unit is then whole at its old place or at its new
// one, and at most the one being copied is torn (a mix of two units that
// are whole elsewhere). The copies go through a shared mapping of the
// file, so that a run of many megabytes costs no system call per unit. A
// mapping is best made once and kept: making one, and the first touch of
// each of its pages, cost more than the copies themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/files.h"

// A part of an open file, mapped for reading and writing for as long as
// the object lives.
struct FileWindow {
    DataFile* file = nullptr;
    void* at = nullptr;  // the mapping; null when there is none
    size_t span = 0;
    int64_t start = 0;  // the file offset the mapping begins at
    uint64_t device = 0;  // which file it maps: a descriptor number may
    uint64_t inode = 0;   // come back for another file once closed
    FileWindow() = default;
    ~FileWindow();
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;
};

// Maps the bytes [from, end) of f, which may reach beyond the file's end
// as it is now: the bytes there can be used once the file has grown over
// them (by a write), and never before. False, nothing mapped, where the
// file system cannot map the file: the caller then writes instead.
bool OpenFileWindow(DataFile& f, int64_t from, int64_t end, FileWindow& window);

// Unmaps the window; nothing for one not mapped.
void CloseFileWindow(FileWindow& window);

// Whether the window maps the file f has open now.
bool WindowMaps(const FileWindow& window, const DataFile& f);

// Moves the bytes [from, from + length) by shift bytes towards the end,
// unit bytes at a time from the top (length a multiple of unit, shift at
// least unit), all inside the window and the file. A failure of the disk under the
// mapping ends the program as an I/O failure on the file, with every unit
// whole but the one being copied.
void ShiftBytesUp(FileWindow& window, int64_t from, int64_t length, int64_t shift, int64_t unit);

// Runs work with the window's bytes at hand, as they lie in the file (base
// + offset is the byte at that offset), under the same guard as a shift: a
// failure of the disk under the mapping ends the program as an I/O
// failure on the file. work copies bytes with CopyInWindow.
void RunInWindow(FileWindow& window, const std::function<void(uint8_t* base)>& work);

// Maps in, ready for writing, the pages of the file's bytes [from, end)
// (inside the window and the file) in one go, before many scattered copies
// touch them one at a time: a fault per page costs more than the copies.
// Where the kernel cannot, the copies fault them in as they go.
void PrepareWindowForWrites(FileWindow& window, int64_t from, int64_t end);

// Copies n bytes from offset from to offset to (apart, inside the window
// and the file): one unit of a move, as a kill would find it cut (the tests'
// stops land its first bytes only).
void CopyInWindow(FileWindow& window, uint8_t* base, int64_t from, int64_t to, size_t n);
