// Whether text can go to a terminal without acting on it: well-formed
// UTF-8 with no control character (C0, DEL or C1) in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The code points of s when it is well-formed UTF-8 (no overlong form, no
// surrogate, nothing beyond U+10FFFF); nullopt when it is not.
inline std::optional<std::vector<char32_t>> DecodeStrictly(const std::string& s) {
    std::vector<char32_t> codes;
    size_t i = 0;
    while (i < s.size()) {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        const unsigned char lead = b(i);
        const size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                                                        : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return std::nullopt;
        char32_t c = len == 1 ? lead : lead & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            if ((b(i + k) & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (b(i + k) & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
        codes.push_back(c);
        i += len;
    }
    return codes;
}

// Success when the text is well-formed UTF-8 without a control; the line
// breaks between lines count as controls too, so a text of several lines
// is asked line by line.
inline ::testing::AssertionResult Showable(const std::string& text) {
    const auto codes = DecodeStrictly(text);
    if (!codes) return ::testing::AssertionFailure() << "not well-formed UTF-8: " << ::testing::PrintToString(text);
    for (const char32_t c : *codes) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return ::testing::AssertionFailure() << "control " << code << " in " << ::testing::PrintToString(text);
        }
    }
    return ::testing::AssertionSuccess();
}
