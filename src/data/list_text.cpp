#include "data/list_text.h"

#include <cstdint>
#include <unordered_map>

#include "platform/shown_text.h"

namespace {

constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
constexpr char kTab = '\t';
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;

bool InRange(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

// The character at text[at] and its length in bytes; kNotUtf8 and 1 for a
// byte that starts no well-formed character (Unicode's table of
// well-formed sequences: no overlong form, surrogate or code past U+10FFFF).
char32_t DecodeAt(std::string_view text, size_t at, size_t& length) {
    const auto byte = [&](size_t k) { return at + k < text.size() ? static_cast<uint8_t>(text[at + k]) : 0; };
    const uint8_t lead = byte(0);
    length = 1;
    if (lead < 0x80) return lead;
    uint8_t low = 0x80, high = 0xBF;
    size_t n = 0;
    char32_t code = 0;
    if (InRange(lead, 0xC2, 0xDF)) {
        n = 2, code = lead & 0x1F;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        n = 3, code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        n = 4, code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return kNotUtf8;
    }
    for (size_t k = 1; k < n; ++k) {
        const uint8_t next = byte(k);
        if (!InRange(next, k == 1 ? low : 0x80, k == 1 ? high : 0xBF)) return kNotUtf8;
        code = (code << 6) | (next & 0x3F);
    }
    length = n;
    return code;
}

// Each picture of a byte back to the byte. Byte 0 shows as a blank, which
// is the blank's own picture, so it has no way back.
const std::unordered_map<char32_t, char>& BytesByPicture() {
    static const std::unordered_map<char32_t, char> table = [] {
        std::unordered_map<char32_t, char> t;
        for (int b = 1; b <= 0xFF; ++b) {
            const std::string picture = BoardTextUtf8(std::string(1, static_cast<char>(b)));
            size_t length = 0;
            t.emplace(DecodeAt(picture, 0, length), static_cast<char>(b));
        }
        return t;
    }();
    return table;
}

std::string CodePointName(char32_t code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    for (char32_t c = code; c != 0 || digits.size() < 4; c >>= 4) digits.insert(digits.begin(), kHex[c & 0xF]);
    return "U+" + digits;
}

}  // namespace

bool IsWellFormedUtf8(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        size_t length = 0;
        if (DecodeAt(bytes, at, length) == kNotUtf8) return false;
        at += length;
    }
    return true;
}

std::optional<std::string> Cp437OfUtf8(std::string_view utf8, std::string* refused) {
    const auto& table = BytesByPicture();
    std::string out;
    out.reserve(utf8.size());
    size_t at = 0;
    while (at < utf8.size()) {
        size_t length = 0;
        const char32_t code = DecodeAt(utf8, at, length);
        if (code == kNotUtf8) {
            if (refused) *refused = "the byte " + ByteName(utf8[at]) + ", which is not UTF-8";
            return std::nullopt;
        }
        if (code < kFirstPrintable || code == kDelete) {
            if (refused) *refused = "the control character " + ByteName(static_cast<char>(code));
            return std::nullopt;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (const auto it = table.find(code); it != table.end()) {
            out += it->second;
        } else {
            if (refused) *refused = "'" + std::string(utf8.substr(at, length)) + "' (" + CodePointName(code) + "), which code page 437 lacks";
            return std::nullopt;
        }
        at += length;
    }
    return out;
}

size_t FirstControl(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if ((b < kFirstPrintable && text[i] != kTab) || b == kDelete) return i;
    }
    return std::string_view::npos;
}

std::string ByteName(char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<uint8_t>(byte);
    return std::string("0x") + kHex[b >> 4] + kHex[b & 0xF];
}
