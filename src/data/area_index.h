// FAREAS.IDX: the board's index from area file names to record numbers,
// written afresh from the work copy after it has been copied back.
#pragma once

#include <cstdint>

#include "data/area_record.h"
#include "data/host_records.h"
#include "platform/files.h"

// Writes dataPath + "FAREAS.IDX" afresh, the way found at start-up, from the
// records of the open AreaFile (the work copy the session edited, never
// reopened by name). Expects the update box the newest window; leaves its
// own progress box on the window stack.
void RebuildIndex(WriteWay way = WriteWay::Replace);

// The records of FAREAS.IDX, byte for byte as RebuildIndex writes them. One
// record is filled again and again, so that the bytes behind a short name
// are those of the longer name before it, as in the board's own index:
// StartIndex makes it the header record ("Sorted", 1); IndexEntry makes it
// the entry of area n and is false, leaving it alone, for an area without a
// file name, which gets none.
void StartIndex(IndexRecord& rec);
bool IndexEntry(IndexRecord& rec, const AreaRecord& area, int32_t n);
