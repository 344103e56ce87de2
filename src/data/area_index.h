// FAREAS.IDX: the board's index from area file names to record numbers,
// written afresh from the work copy when it is written back.
#pragma once

#include <cstdint>
#include <vector>

#include "data/area_record.h"
#include "data/host_records.h"
#include "data/progress.h"
#include "platform/files.h"

// The records of FAREAS.IDX for the areas of the open AreaFile (the work
// copy the session edited, never reopened by name), read a block of areas
// at a time: the header, then one entry per named area in record order.
std::vector<IndexRecord> IndexOfAreaFile();

// Writes the index into indexFile from its start in one transfer, then
// tells report that `areas` areas are indexed. A write gone short (a full
// disk) is the commit's to find (DataFile::shortWrite).
void WriteIndexRecords(DataFile& indexFile, const std::vector<IndexRecord>& index, int32_t areas,
                       const ProgressReport& report = {});

// The records of FAREAS.IDX, byte for byte as the write-back writes them.
// One record is filled again and again, so that the bytes behind a short
// name are those of the longer name before it, as in the board's own index:
// StartIndex makes it the header record ("Sorted", 1); IndexEntry makes it
// the entry of area n and is false, leaving it alone, for an area without a
// file name, which gets none.
void StartIndex(IndexRecord& rec);
bool IndexEntry(IndexRecord& rec, const AreaRecord& area, int32_t n);
