#include "data/area_blocks.h"

#include <algorithm>
#include <memory>

#include "data/area_file.h"
#include "data/tag_set.h"

void MoveAreas(int32_t from, int32_t count, int32_t to, const std::function<void(int32_t moved)>& afterBlock) {
    if (count <= 0 || from == to) return;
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
        // on records already moved or just read; moving down, the mirror.
        const int32_t offset = up ? count - moved - n : moved;
        ReadAreasAt(from + offset, block.get(), n);
        WriteAreasAt(to + offset, block.get(), n);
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
