/*
 * Makes text fit for a terminal in one pass from left to right. ShownText turns the single-byte
 * controls into pictures, then lets WellFormedUtf8Length decide how many bytes the next character
 * takes, and so what is written and how far to move. BoardTextUtf8 skips that pass and converts
 * directly.
 */
#include "platform/shown_text.h"

#include <cstdint>

#include "terminal/cp437.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Reading 0 past the end makes a character cut short fail the continuation range, so callers need
// no length checks.
uint8_t ByteAt(std::string_view s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; }

bool InRange(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

// U+0080..U+009F: controls to a terminal that reads 8-bit C1 codes in
// UTF-8 (CSI as U+009B, say).
bool IsC1Control(std::string_view s, size_t i) { return ByteAt(s, i) == 0xC2 && ByteAt(s, i + 1) < 0xA0; }

}  // namespace

std::string ShownText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t byte = ByteAt(text, i);
        // Tested first, because WellFormedUtf8Length accepts every byte below 0x80, controls
        // included.
        if (byte < 0x20 || byte == 0x7F) {
            out += Cp437ToUtf8(byte);
            ++i;
            continue;
        }
        const size_t length = WellFormedUtf8Length(text, i);
        if (length == 0) {
            out += kReplacement;
            // Only one byte is skipped, so a good character after a broken lead survives: E2 41
            // gives U+FFFD, then "A".
            ++i;
        } else if (length == 2 && IsC1Control(text, i)) {
            out += kReplacement;
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string BoardTextUtf8(std::string_view text) { return Cp437TextToUtf8(text); }

size_t WellFormedUtf8Length(std::string_view s, size_t i) {
    const uint8_t lead = ByteAt(s, i);
    // Past the end this also gives 1, so the caller must keep i inside s.
    if (lead < 0x80) return 1;
    // The second byte's range depends on the lead; it rules out overlong
    // forms, surrogates and codes beyond U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    size_t length = 0;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Continuation bytes, C0, C1 and F5 upwards start no character.
        return 0;
    }
    if (!InRange(ByteAt(s, i + 1), low, high)) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (!InRange(ByteAt(s, i + k), 0x80, 0xBF)) return 0;
    }
    return length;
}
