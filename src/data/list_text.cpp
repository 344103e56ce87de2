/*
 * Turns UTF-8 into code page 437 for the list readers and words the reason when a text cannot be
 * turned. Cp437OfUtf8 leaves the decoding to BoardTextFromUtf8 and makes its result and the
 * offending value into a phrase that fits after "it holds". The other functions look at raw bytes,
 * before or without such a conversion.
 */
#include "data/list_text.h"

#include <cstdint>

#include "data/listed_text.h"
#include "platform/shown_text.h"

namespace {

constexpr char kTab = '\t';
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;

// The character's own UTF-8, for a reason that shows it.
std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes 0xE2 0x82 0xAC.
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace

bool IsWellFormedUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = WellFormedUtf8Length(bytes, at);
        // Zero means no character starts here; going on would also leave at where it is and never
        // end.
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::optional<std::string> Cp437OfUtf8(std::string_view utf8, std::string* refused) {
    std::string out;
    char32_t offending = 0;
    // offending holds a raw byte for NotUtf8 but a character's code for NotInCodePage, hence the
    // different wording. What out holds by then is dropped.
    switch (BoardTextFromUtf8(utf8, out, offending)) {
        case TextProblem::None: return out;
        case TextProblem::NotUtf8:
            if (refused) *refused = "the byte " + ByteName(static_cast<char>(offending)) + ", which is not UTF-8";
            return std::nullopt;
        case TextProblem::NotInCodePage:
            if (refused) {
                // A control character is no picture of code page 437.
                *refused = offending < kFirstPrintable || offending == kDelete
                               ? "the control character " + ByteName(static_cast<char>(offending))
                               : "'" + Utf8Of(offending) + "' (" + CharacterName(offending) + "), which code page 437 lacks";
            }
            return std::nullopt;
    }
    return std::nullopt;
}

size_t FirstControl(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // char may be signed, and a byte from 0x80 on would then compare as below 0x20.
        const auto b = static_cast<uint8_t>(text[i]);
        if ((b < kFirstPrintable && text[i] != kTab) || b == kDelete) return i;
    }
    return std::string_view::npos;
}

std::string ByteName(char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<uint8_t>(byte);
    // The high four bits give the first digit, the low four the second: 0x1B gives '1' and 'B'.
    return std::string("0x") + kHex[b >> 4] + kHex[b & 0xF];
}
