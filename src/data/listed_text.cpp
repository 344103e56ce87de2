#include "data/listed_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "data/area_record.h"
#include "platform/shown_text.h"

namespace {

constexpr char32_t kGreekBeta = U'\u03B2';
constexpr uint8_t kSharpS = 0xE1;  // the PC's one character for beta and sharp s
constexpr uint8_t kFirstAscii = 0x20, kLastAscii = 0x7E;

// A well-formed UTF-8 character at s[i]: its code and length; length 0
// where the bytes there form none.
struct Decoded {
    char32_t code = 0;
    size_t length = 0;
};

Decoded DecodeUtf8(std::string_view s, size_t i) {
    const size_t length = WellFormedUtf8Length(s, i);
    if (length == 0) return {};
    constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    auto code = static_cast<char32_t>(static_cast<uint8_t>(s[i]) & kLeadBits[length]);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    return {code, length};
}

// Every character list shows for a byte other than the ASCII ones, with
// its byte, ordered by character: built from the platform's own pictures,
// so that the way back can never disagree with the way there.
using CodeTable = std::vector<std::pair<char32_t, uint8_t>>;

const CodeTable& PictureBytes() {
    static const CodeTable table = [] {
        CodeTable t;
        for (int b = 1; b <= 0xFF; ++b) {
            if (b >= kFirstAscii && b <= kLastAscii) continue;
            const std::string shown = BoardTextUtf8(std::string(1, static_cast<char>(b)));
            const Decoded d = DecodeUtf8(shown, 0);
            if (d.length == shown.size()) t.emplace_back(d.code, static_cast<uint8_t>(b));
        }
        // Typed as the keyboard takes it: the PC's sharp s serves as beta.
        t.emplace_back(kGreekBeta, kSharpS);
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

std::optional<uint8_t> PictureByte(char32_t c) {
    const CodeTable& t = PictureBytes();
    const auto it = std::lower_bound(t.begin(), t.end(), std::pair<char32_t, uint8_t>{c, 0});
    if (it == t.end() || it->first != c) return std::nullopt;
    return it->second;
}

}  // namespace

TextProblem BoardTextFromUtf8(std::string_view utf8, std::string& out, char32_t& offending) {
    out.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        // A run of printable ASCII, the bulk of every list, in one append.
        size_t run = i;
        while (run < utf8.size() && static_cast<uint8_t>(utf8[run]) >= kFirstAscii && static_cast<uint8_t>(utf8[run]) <= kLastAscii) ++run;
        if (run > i) {
            out.append(utf8, i, run - i);
            i = run;
            continue;
        }
        const auto byte = static_cast<uint8_t>(utf8[i]);
        const Decoded d = DecodeUtf8(utf8, i);
        if (d.length == 0) {
            offending = byte;
            return TextProblem::NotUtf8;
        }
        const std::optional<uint8_t> b = PictureByte(d.code);
        if (!b) {
            offending = d.code;
            return TextProblem::NotInCodePage;
        }
        out += static_cast<char>(*b);
        i += d.length;
    }
    return TextProblem::None;
}

bool ListedAsStored(std::string_view listed, std::string_view stored) {
    if (listed.size() != stored.size()) return false;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (listed[i] != stored[i] && !(listed[i] == ' ' && stored[i] == '\0')) return false;
    }
    return true;
}

std::string CharacterName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}
