#include "data/tag_set.h"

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

void TagAll() { std::memset(TagSet, 0xFF, sizeof TagSet); }
void UntagAll() { std::memset(TagSet, 0, sizeof TagSet); }
