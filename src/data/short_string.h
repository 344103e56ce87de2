// Length-prefixed strings as the board stores them: a length byte, then a
// fixed number of character bytes of which only the first `length` mean
// anything. The bytes behind the length belong to whoever wrote them last
// and are never cleared, so that an unedited record goes back unchanged.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <size_t N>
struct ShortString {
    uint8_t length;
    uint8_t chars[N];
};

// The text as the program shows and edits it. A length byte beyond the
// field's capacity (damaged or foreign data) is read as the capacity, so
// nothing outside the field is ever taken.
template <size_t N>
std::string Text(const ShortString<N>& s) {
    return std::string(reinterpret_cast<const char*>(s.chars), std::min<size_t>(s.length, N));
}

// Stores at most N characters; the bytes behind the new length stay.
template <size_t N>
void Assign(ShortString<N>& s, std::string_view text) {
    const size_t n = std::min(text.size(), N);
    std::memcpy(s.chars, text.data(), n);
    s.length = static_cast<uint8_t>(n);
}

template <size_t N>
bool IsEmpty(const ShortString<N>& s) {
    return s.length == 0;
}

// Little-endian 16-bit words stored as their two bytes, so that the record
// layout is the same on every machine.
struct Word16 {
    uint8_t bytes[2];
};

inline uint16_t GetWord(const Word16& w) { return static_cast<uint16_t>(w.bytes[0] | (w.bytes[1] << 8)); }
inline void SetWord(Word16& w, uint16_t v) {
    w.bytes[0] = static_cast<uint8_t>(v & 0xFF);
    w.bytes[1] = static_cast<uint8_t>(v >> 8);
}
