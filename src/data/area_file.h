// The work copy FAREAS.DAX, opened as the AreaFile: a headerless sequence
// of 411-byte area records addressed by 0-based record number. Every
// failure of these operations is an unexpected I/O failure that ends the
// program (a read shorter than one record is error 100, a short write 101).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "data/area_record.h"
#include "platform/files.h"

extern DataFile AreaFile;

inline constexpr std::string_view kWorkCopyName = "FAREAS.DAX";

// Opens the work copy, never through a symbolic link, and creates it when
// absent (OpenWorkFile); false, errno telling why, when it cannot be. An
// AreaFile already open is kept: it is not reopened by name.
bool OpenAreaFile();
void CloseAreaFile();

// The number of records (whole records: a partial tail is not an area).
int32_t AreaCount();
void SeekArea(int32_t n);
void ReadArea(AreaRecord& rec);
void WriteArea(const AreaRecord& rec);
// Cuts the file after the current record position.
void TruncateAreaFile();

// Reads record n, or writes rec as record n: a seek and one transfer.
void ReadAreaAt(int32_t n, AreaRecord& rec);
void WriteAreaAt(int32_t n, const AreaRecord& rec);

// count records from record n on, in one transfer each way: a read that
// finds fewer is error 100, a write that puts fewer on the disk 101, as for
// a single record.
void ReadAreasAt(int32_t n, AreaRecord* recs, int32_t count);
void WriteAreasAt(int32_t n, const AreaRecord* recs, int32_t count);

// Moves count records from record n up by shift records in place, within
// the file as it is, from the top down a record at a time (ShiftBytesUp),
// through a mapping of the work copy kept from its first use until the
// AreaFile is closed, large enough for the most records a work copy can
// hold: false, nothing changed, where the file cannot be mapped.
bool ShiftAreasUp(int32_t n, int32_t count, int32_t shift);

// Copies whole records within the file, one pair (from, to) after the
// other, each landing on a slot whose record stands elsewhere already (the
// caller's order sees to it, so that a stop at any moment tears only the
// record being copied): through the work copy's mapping in one go, else a
// read and a write each. Both records of every pair lie within the file.
// after, when given, is told every 512 copies how many are done.
void CopyAreasInOrder(const std::vector<std::pair<int32_t, int32_t>>& copies,
                      const std::function<void(int32_t done)>& after = {});

// bytes bytes of records at byte offset pos, a piece of a block that need
// not begin or end at a record: for writes cut to the file's pages.
void WriteAreaBytesAt(int64_t pos, const void* data, int64_t bytes);
