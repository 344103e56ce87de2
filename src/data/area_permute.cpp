#include "data/area_permute.h"

#include <utility>

#include "data/area_file.h"
#include "data/tag_set.h"
#include "data/undo_history.h"

namespace {

// The copies, cycle by cycle: the cycle's first record into the spare, the
// others each into the slot whose record has just been copied on, and the
// spare into the last slot of the cycle.
std::vector<std::pair<int32_t, int32_t>> CyclesOf(const std::vector<int32_t>& order, int32_t spare) {
    std::vector<std::pair<int32_t, int32_t>> copies;
    std::vector<bool> done(order.size(), false);
    for (int32_t start = 0; start < static_cast<int32_t>(order.size()); ++start) {
        if (done[static_cast<size_t>(start)] || order[static_cast<size_t>(start)] == start) continue;
        copies.push_back({start, spare});
        int32_t at = start;
        while (true) {
            done[static_cast<size_t>(at)] = true;
            const int32_t from = order[static_cast<size_t>(at)];
            if (from == start) {
                copies.push_back({spare, at});
                break;
            }
            copies.push_back({from, at});
            at = from;
        }
    }
    return copies;
}

void MoveTags(const std::vector<int32_t>& order) {
    std::vector<bool> tagged(order.size());
    for (size_t i = 0; i < order.size(); ++i) tagged[i] = IsTagged(order[i]);
    for (size_t i = 0; i < order.size(); ++i) {
        if (tagged[i]) SetTag(static_cast<int32_t>(i));
        else ClearTag(static_cast<int32_t>(i));
    }
}

}  // namespace

void PermuteAreas(const std::vector<int32_t>& order, const std::function<void(int32_t moved)>& after) {
    const auto count = static_cast<int32_t>(order.size());
    const std::vector<std::pair<int32_t, int32_t>> copies = CyclesOf(order, count);
    if (copies.empty()) return;
    NoteRecordPermute(order);
    const int64_t size = FileSizeBytes(AreaFile);
    const int64_t spareAt = static_cast<int64_t>(count) * static_cast<int64_t>(kAreaRecordSize);
    // The bytes after the last whole record make room for the spare, and
    // come back when it goes.
    std::vector<uint8_t> tail(static_cast<size_t>(size - spareAt));
    if (!tail.empty()) ReadBytesAt(AreaFile, tail.data(), tail.size(), spareAt);
    // The spare slot, made before any record is overwritten: a copy of the
    // last area (a second copy of an area is all a stop may find too many).
    AreaRecord last;
    ReadAreasAt(count - 1, &last, 1);
    WriteAreasAt(count, &last, 1);
    CopyAreasInOrder(copies, [&](int32_t done) {
        // Each cycle has one copy more than records it moves.
        if (after) after(std::min(done, count));
    });
    if (!tail.empty()) WriteAreaBytesAt(spareAt, tail.data(), static_cast<int64_t>(tail.size()));
    SeekBytes(AreaFile, size);
    TruncateAtPosition(AreaFile);
    MoveTags(order);
}

std::vector<int32_t> InverseOrder(const std::vector<int32_t>& order) {
    std::vector<int32_t> inverse(order.size());
    for (size_t i = 0; i < order.size(); ++i) inverse[static_cast<size_t>(order[i])] = static_cast<int32_t>(i);
    return inverse;
}
