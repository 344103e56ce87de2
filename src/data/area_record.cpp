/*
 * Fills in new area records and takes colour codes out of text. ReadColorCode alone decides how
 * long a code is and how much of it shows; AppendWithoutColors goes through a text with it,
 * copying the plain runs between codes, and StripColors does the same into a fresh string.
 */
#include "data/area_record.h"

#include <algorithm>

void MakeNewArea(AreaRecord& rec, std::string_view defaultAreaPath) {
    Assign(rec.description, kNewAreaDescription);
    Assign(rec.fileName, "");
    Assign(rec.listHeader, "");
    Assign(rec.filesPath, defaultAreaPath);
    Assign(rec.fbPath, defaultAreaPath);
    Assign(rec.archiveType, "");
    Assign(rec.sysopAcs, "s255xL");
    Assign(rec.listAcs, "^");
    Assign(rec.namesAcs, "^");
    Assign(rec.uploadAcs, "^");
    Assign(rec.downloadAcs, "^");
    rec.scanType = 0;
    Assign(rec.cdLabel, "");
    SetWord(rec.hostWord1, 0);
    SetWord(rec.hostWord2, 0);
    rec.areaFlags = 0;
}

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Only for characters IsHexDigit accepts: others fall through to the last line and give a
// meaningless number.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

}  // namespace

ColorCode ReadColorCode(std::string_view text, size_t at) {
    // at must lie inside the text, or the unsigned subtraction wraps around.
    const size_t digits = std::min<size_t>(2, text.size() - at - 1);
    ColorCode code{1 + digits, 0, digits > 0, 0};
    int value = 0;
    for (size_t k = 1; k <= digits; ++k) {
        if (!IsHexDigit(text[at + k])) code.valid = false;
        else value = value * 16 + HexValue(text[at + k]);
    }
    // `0E gives 14 and a lone `7 at the end gives 7; a backquote with nothing after it is invalid,
    // with length and shown both 1.
    if (code.valid) code.attr = static_cast<uint8_t>(value);
    else code.shown = std::min<size_t>(2, code.length);
    return code;
}

void AppendWithoutColors(std::string_view text, HostCodes hostCodes, std::string& out) {
    const std::string_view codeStarts = hostCodes == HostCodes::Drop ? std::string_view("`\x03") : "`";
    size_t i = 0;
    while (i < text.size()) {
        // The characters up to the next code go over as they are.
        const size_t code = std::min(text.find_first_of(codeStarts, i), text.size());
        out.append(text.substr(i, code - i));
        i = code;
        if (i == text.size()) break;
        if (text[i] == '`') {
            const ColorCode color = ReadColorCode(text, i);
            out.append(text.substr(i, color.shown));
            i += color.length;
        } else {
            // May step one past the end when the host's code is the last byte; the loop's test
            // then stops before the text is touched.
            i += 2;  // the host's code and its one character
        }
    }
}

std::string StripColors(std::string_view text, HostCodes hostCodes) {
    std::string result;
    AppendWithoutColors(text, hostCodes, result);
    return result;
}
