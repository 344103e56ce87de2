// The board's files read without the session's work copy: the area file
// record by record in large blocks, and the archiver table. Nothing here
// creates, locks or writes a file, so these can look at a board while a
// session runs on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/area_record.h"
#include "platform/files.h"

// An area file open for reading, a block of its records at a time.
struct AreaReader {
    DataFile file;
    std::vector<AreaRecord> block;
    size_t next = 0;        // the next record of block to hand out
    int32_t delivered = 0;  // records handed out so far
    int64_t tailBytes = 0;  // bytes after the last whole record, known at the end
    bool atEnd = false;
};

// Opens the area file at boardPath for reading only; false (errno telling
// why) when it cannot be.
bool OpenAreaReader(AreaReader& reader, std::string_view boardPath);

// The next record, in file order; false at the end of the file, after which
// tailBytes says how much of a record was left over (an area only when
// whole, as for the work copy). The file stays open until CloseAreaReader.
bool NextArea(AreaReader& reader, AreaRecord& rec);

void CloseAreaReader(AreaReader& reader);

// The extensions of the active archivers among the first ten records of
// ARCHIVE.DAT in the data directory, in file order: what the archive
// pick-up lists. A table shorter than ten records gives what it has (a
// half-written last record names no archiver). False, errno telling why,
// when the table cannot be opened.
bool ReadActiveArchivers(std::vector<std::string>& extensions);
