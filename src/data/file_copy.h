// Byte-exact copy of one board file to another, in blocks, its progress
// told to the caller (see progress.h) in the steps the design's bar takes.
#pragma once

#include <string_view>

#include "data/progress.h"
#include "platform/files.h"

enum class CopyResult {
    Copied = 0,                 // every byte read was written
    SameName = 1,               // source and destination are the same text: nothing done
    SourceNotOpened = 2,        // errno telling why
    DestinationNotCreated = 3,  // errno telling why
    ShortWrite = 4,             // a block was written short (a full disk)
};

// Copies source over destination, written beside it and put in its place
// only when whole. A Begin note first and a Done note last, whatever the
// outcome, as the design's box opens and closes around every copy.
CopyResult CopyFile(std::string_view source, std::string_view destination, const ProgressReport& report = {});

// The copy loop from from's current position to to's, in blocks of 256 KB
// (a multiple of the bar's 2048-byte steps): a Block note after each write
// and an Ended note when the source has no more. True when every byte read
// was written.
bool CopyBlocks(DataFile& from, DataFile& to, const ProgressReport& report = {});

// The start-up copy: the board file source into the open work copy, which
// keeps its place (and the session's lock on it) instead of being replaced
// under its name: the file is cut to nothing and written from its start,
// with the same notes as CopyFile. Copied, SourceNotOpened (errno telling
// why; the destination untouched) or ShortWrite.
CopyResult CopyFileInto(std::string_view source, DataFile& destination, const ProgressReport& report = {});

// Whether all of part's bytes are the first bytes of whole (the two files
// are the same when their sizes agree too). Positions are not kept.
bool BeginsWith(DataFile& whole, DataFile& part);
