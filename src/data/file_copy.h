// Byte-exact copy of one board file to another, its progress shown in
// 2048-byte steps in the lower progress box.
#pragma once

#include <string_view>

#include "platform/files.h"

// 0 copied; 1 same name, nothing done; 2 source not opened; 3 destination
// not created; 4 a block was written short (full disk).
int CopyFile(std::string_view source, std::string_view destination);

// The write-back: the open work copy, read from its start through the very
// descriptor the session edited (never reopened by name, which another
// program could have put a different file under), to the board file at
// destination, written the way found at start-up (in place where the file
// has further names). With a backup name, the replaced file is kept under
// it. describedBy, the file that describes destination, is left empty by
// any end of the program between destination's change and its own
// rewrite (see StartRewrite). Results as CopyFile's (3: destination not
// created or opened, 4: full disk, with the old destination whole unless it
// was rewritten in place); any other failure ends the program as an
// unexpected I/O failure. The source stays open.
int CopyBack(DataFile& source, std::string_view destination, WriteWay way, std::string_view backup,
             std::string_view describedBy = {});

// The start-up copy: the board file source into the open work copy, which
// keeps its place (and the session's lock on it) instead of being replaced
// under its name: the file is cut to nothing and written from its start,
// with the same progress as CopyFile. 0 copied; 2 source not opened (errno
// telling why), the destination untouched; 4 a block was written short.
int CopyFileInto(std::string_view source, DataFile& destination);

// Whether all of part's bytes are the first bytes of whole (the two files
// are the same when their sizes agree too). Positions are not kept.
bool BeginsWith(DataFile& whole, DataFile& part);
