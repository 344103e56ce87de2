// The tags: one bit per record number 0..31999, in memory only. Tags belong
// to record positions, so every operation that moves records moves their
// bits along.
#pragma once

#include <cstdint>

constexpr int kTagSetBytes = 4000;
// The set holds this many records, and so does the area index's 16-bit
// numbering: the program edits no larger area file.
constexpr int32_t kMaxAreas = 32000;

extern uint8_t TagSet[kTagSetBytes];
extern const uint8_t bitMasks[8];

// The lowest record of each group of eight takes the most significant bit.
inline int TagByteIndex(int32_t n) { return n / 8; }
inline int TagBitIndex(int32_t n) { return 7 - n % 8; }

inline bool TestBit(int b, uint8_t v) { return ((v >> b) & 1) != 0; }
inline uint8_t SetBit(int b, uint8_t v) { return static_cast<uint8_t>(v | bitMasks[b]); }
inline uint8_t ClearBit(int b, uint8_t v) { return static_cast<uint8_t>(v & ~bitMasks[b]); }

// Record numbers outside the set are never tagged and cannot be.
bool IsTagged(int32_t n);
void SetTag(int32_t n);
void ClearTag(int32_t n);
bool AnyTagged();

// Record `to` takes the tag of record `from`: the bit moves with its record.
inline void CarryTag(int32_t from, int32_t to) {
    if (IsTagged(from)) SetTag(to);
    else ClearTag(to);
}

// Tags exactly the records 0 .. count - 1. A bit beyond the last record
// would count as a tag that no row shows, and a deletion would then take
// it for one and delete nothing.
void TagAll(int32_t count);
void UntagAll();
// Clears the bits of the record numbers from n on, which name no record
// once the file has n records.
void ClearTagsFrom(int32_t n);
