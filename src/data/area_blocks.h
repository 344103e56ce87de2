// Moving runs of records inside the work copy many at a time: one read and
// one write per block instead of two transfers per record, which on a disk
// mounted for synchronous writes is the difference between a moment and
// minutes.
#pragma once

#include <cstdint>
#include <functional>

// Records per transfer: 512 of 411 bytes, about 200 KB, enough that the
// system calls no longer count and small enough to stay in the CPU caches.
inline constexpr int32_t kAreaBlockRecords = 512;

// Moves the records [from, from + count) so that they start at record to,
// each taking its tag bit along; the file grows when they end beyond its
// last record. Records the run leaves behind keep their bytes and tags.
// Blocks go in the direction that never overwrites a record before it has
// been read (from the top for a move up, from the bottom for a move down),
// each block one read and one write. The records that land beyond the end
// of the file are written before any record is overwritten, so that a full
// disk stops the move with every record still in the file. afterBlock,
// when given, is told after each write how many records stand in their new
// places.
void MoveAreas(int32_t from, int32_t count, int32_t to, const std::function<void(int32_t moved)>& afterBlock = {});
