// Byte-exact copy of one board file to another, its progress shown in
// 2048-byte steps in the lower progress box.
#pragma once

#include <string_view>

#include "platform/files.h"

// 0 copied; 1 same name, nothing done; 2 source not opened; 3 destination
// not created; 4 a block was written short (full disk).
int CopyFile(std::string_view source, std::string_view destination);

// The copy loop from from's current position to to's, in blocks, the bar
// in the lower progress box going through every 2048-byte step of a block
// once it is written: true when every byte read was written. After a short
// write the bar stops at the end of the step in which the disk filled,
// where a copy step by step would have stopped.
bool CopyBlocks(DataFile& from, DataFile& to);

// The start-up copy: the board file source into the open work copy, which
// keeps its place (and the session's lock on it) instead of being replaced
// under its name: the file is cut to nothing and written from its start,
// with the same progress as CopyFile. 0 copied; 2 source not opened (errno
// telling why), the destination untouched; 4 a block was written short.
int CopyFileInto(std::string_view source, DataFile& destination);

// Whether all of part's bytes are the first bytes of whole (the two files
// are the same when their sizes agree too). Positions are not kept.
bool BeginsWith(DataFile& whole, DataFile& part);
