#include "data/area_blocks.h"

#include <algorithm>
#include <memory>

#include "data/area_file.h"
#include "data/tag_set.h"
#include "data/undo_history.h"

namespace {

int64_t RecordBytes(int32_t records) { return static_cast<int64_t>(records) * static_cast<int64_t>(kAreaRecordSize); }

// Writes the records of block, which belong at record to, so that a stop at
// any moment loses none of the records they overwrite, which move up by
// shift records: where the system cannot shift them in place through a
// mapping (ShiftBytesUp), the writes themselves keep the order. A kill
// stops a write only between two pages of the file, the lower pages
// already new and the higher still old; so a write whose destination
// reaches no further up than the source it overwrites would still need, or
// that lies within one page, is whole or absent for the records it
// replaces. Written from the top down in such pieces, every piece
// overwrites only records that already stand in their new places above it
// (or inside the piece itself), and at most the one record the stop cuts
// through is torn: a mix of two records intact elsewhere.
void WriteMovedUp(const AreaRecord* block, int32_t count, int32_t to) {
    const int64_t start = RecordBytes(to);
    const int64_t end = start + RecordBytes(count);
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    for (int64_t pieceEnd = end; pieceEnd > start;) {
        const int64_t pieceStart = std::max(start, (pieceEnd - 1) / kFilePageBytes * kFilePageBytes);
        WriteAreaBytesAt(pieceStart, bytes + (pieceStart - start), pieceEnd - pieceStart);
        pieceEnd = pieceStart;
    }
}

// Moves count records from record from up to record to, within the file.
// A run that lands wholly beyond its own source is one write; one that
// overlaps it is shifted record by record from the top down through the
// work copy's mapping, or written in page pieces where there is none.
void MoveBlockUp(AreaRecord* block, int32_t from, int32_t count, int32_t to) {
    if (to - from >= count) {
        ReadAreasAt(from, block, count);
        WriteAreasAt(to, block, count);
        return;
    }
    if (ShiftAreasUp(from, count, to - from)) return;
    ReadAreasAt(from, block, count);
    WriteMovedUp(block, count, to);
}

}  // namespace

void MoveAreas(int32_t from, int32_t count, int32_t to, const std::function<void(int32_t moved)>& afterBlock) {
    if (count <= 0 || from == to) return;
    NoteRecordMove(from, count, to);
    // Every record of it is read before it is written: no need to clear it.
    const auto block = std::make_unique_for_overwrite<AreaRecord[]>(static_cast<size_t>(std::min(count, kAreaBlockRecords)));
    const bool up = to > from;
    // The writes that grow the file are the ones a full disk cuts short, so
    // the records that land beyond its end go first and on their own: when
    // such a write fails, no record has been overwritten yet.
    int32_t beyond = up ? std::clamp(to + count - AreaCount(), 0, count) : 0;
    int32_t moved = 0;
    while (moved < count) {
        int32_t n = std::min(count - moved, kAreaBlockRecords);
        if (beyond > 0) {
            n = std::min(n, beyond);
            beyond -= n;
        }
        // Moving up, the highest records go first and each block lands only
        // on records already moved or just read; moving down, the mirror,
        // where the system's own order of a write (from its low end up)
        // already overwrites only records moved before.
        const int32_t offset = up ? count - moved - n : moved;
        if (up) {
            MoveBlockUp(block.get(), from + offset, n, to + offset);
        } else {
            ReadAreasAt(from + offset, block.get(), n);
            WriteAreasAt(to + offset, block.get(), n);
        }
        // The bits follow in the same order, for the same reason.
        if (up) {
            for (int32_t i = n - 1; i >= 0; --i) CarryTag(from + offset + i, to + offset + i);
        } else {
            for (int32_t i = 0; i < n; ++i) CarryTag(from + offset + i, to + offset + i);
        }
        moved += n;
        if (afterBlock) afterBlock(moved);
    }
}
