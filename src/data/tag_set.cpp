/*
 * Keeps the tags as single bits in a fixed array and turns away record numbers outside it before
 * they become an index. The bulk operations treat whole bytes at once and go bit by bit only in a
 * byte they share.
 */
#include "data/tag_set.h"

#include <algorithm>
#include <cstring>

uint8_t TagSet[kTagSetBytes];
const uint8_t bitMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {
bool InSet(int32_t n) { return n >= 0 && n < kMaxAreas; }
}  // namespace

bool IsTagged(int32_t n) { return InSet(n) && TestBit(TagBitIndex(n), TagSet[TagByteIndex(n)]); }

void SetTag(int32_t n) {
    if (InSet(n)) TagSet[TagByteIndex(n)] = SetBit(TagBitIndex(n), TagSet[TagByteIndex(n)]);
}

void ClearTag(int32_t n) {
    if (InSet(n)) TagSet[TagByteIndex(n)] = ClearBit(TagBitIndex(n), TagSet[TagByteIndex(n)]);
}

bool AnyTagged() {
    for (uint8_t b : TagSet)
        if (b != 0) return true;
    return false;
}

void TagAll(int32_t count) {
    UntagAll();
    const int32_t n = std::clamp<int32_t>(count, 0, kMaxAreas);
    std::memset(TagSet, 0xFF, static_cast<size_t>(n / 8));
    // For 13 records, byte 0 was filled above and records 8 to 12 follow singly.
    for (int32_t i = n / 8 * 8; i < n; ++i) SetTag(i);
}

void UntagAll() { std::memset(TagSet, 0, sizeof TagSet); }

void ClearTagsFrom(int32_t n) {
    const int32_t from = std::clamp<int32_t>(n, 0, kMaxAreas);
    // The whole bytes above the partial one go at once.
    const int32_t firstWhole = (from + 7) / 8;
    // From 13, firstWhole is 2: records 13 to 15 are cleared here, bytes 2 onwards below.
    for (int32_t i = from; i < firstWhole * 8 && i < kMaxAreas; ++i) ClearTag(i);
    std::memset(TagSet + firstWhole, 0, static_cast<size_t>(kTagSetBytes - firstWhole));
}
