// Any 411 bytes as an area record, through the functions the browser and
// the editors read and change records with: every text stays inside its
// field whatever its length byte says, StripColors only ever drops codes
// and counts exactly the cells WriteColored fills, storing a text touches
// nothing but its own field, a new area keeps the host's bytes, and both
// editor panels draw such a record.
//
// Input: the record (short inputs are padded with zeros), a word for the
// global change editor's marks, then a text to store and to strip.
#include <cstring>
#include <string>

#include "data/area_record.h"
#include "data/session_state.h"
#include "editors/area_editor.h"
#include "editors/global_change.h"
#include "editors/path_fields.h"
#include "fuzz_support.h"
#include "platform/screen.h"
#include "ui/screen_primitives.h"

namespace {

template <size_t N>
void CheckText(const ShortString<N>& s, const char* field) {
    const std::string text = Text(s);
    FUZZ_CHECK(text.size() == std::min<size_t>(s.length, N), std::string(field) + ": text length off its length byte");
    FUZZ_CHECK(std::memcmp(text.data(), s.chars, text.size()) == 0, std::string(field) + ": text not the field's bytes");
}

// Storing a text: the field reads back as its first N characters, the
// bytes behind the new length and every other byte of the record stay.
template <size_t N>
void CheckAssign(const AreaRecord& original, ShortString<N> AreaRecord::*field, const std::string& text) {
    AreaRecord rec = original;
    Assign(rec.*field, text);
    const size_t n = std::min(text.size(), N);
    FUZZ_CHECK(Text(rec.*field) == text.substr(0, n), "stored text does not read back");
    const auto* before = reinterpret_cast<const uint8_t*>(&original);
    const auto* after = reinterpret_cast<const uint8_t*>(&rec);
    const size_t start = reinterpret_cast<const uint8_t*>(&(rec.*field)) - after;
    for (size_t i = 0; i < sizeof rec; ++i) {
        if (i >= start && i < start + 1 + n) continue;  // the length byte and the characters stored
        FUZZ_CHECK(before[i] == after[i], "storing a text changed byte " + std::to_string(i));
    }
}

template <size_t N>
void CheckTailKept(const ShortString<N>& before, const ShortString<N>& after, const char* field) {
    for (size_t i = std::min<size_t>(after.length, N); i < N; ++i) {
        FUZZ_CHECK(before.chars[i] == after.chars[i], std::string(field) + ": a byte behind the length changed");
    }
}

void CheckStripColors(const std::string& text) {
    for (const HostCodes host : {HostCodes::Drop, HostCodes::Shown}) {
        const std::string stripped = StripColors(text, host);
        FUZZ_CHECK(stripped.size() <= text.size(), "StripColors made the text longer");
        // A byte 3 is left only as the character an invalid colour code
        // shows after its backquote.
        for (size_t i = 0; host == HostCodes::Drop && i < stripped.size(); ++i) {
            FUZZ_CHECK(stripped[i] != '\x03' || (i > 0 && stripped[i - 1] == '`'),
                       "StripColors left a host code's introducer");
        }
        // Only whole characters are dropped: the result is a subsequence.
        size_t j = 0;
        for (size_t i = 0; i < text.size() && j < stripped.size(); ++i) {
            if (text[i] == stripped[j]) ++j;
        }
        FUZZ_CHECK(j == stripped.size(), "StripColors produced characters not in the text");
    }
}

// What WriteColored puts on the screen is what StripColors says it shows,
// cell for cell, and the blanks after it are apart from the text's codes.
void CheckWriteColoredAgrees(const std::string& whole) {
    // The cursor output takes 7, 8, 10 and 13 as the bell, a step back, a
    // line feed and a return rather than as cells; those are left out here.
    std::string text = whole.substr(0, 70);
    for (char& c : text)
        if (c == 7 || c == 8 || c == 10 || c == 13) c = 'x';
    const std::string shown = StripColors(text, HostCodes::Shown);
    textAttr = 0x07;
    GotoXY(1, 24);
    WriteColored(text, 3);
    std::string cells;
    for (size_t col = 1; col <= shown.size() + 3; ++col)
        cells += static_cast<char>(screenMemory[((24 - 1) * 80 + col - 1) * 2]);
    FUZZ_CHECK(cells == shown + "   ", "WriteColored showed other cells than StripColors counts");
    FUZZ_CHECK(WhereX() == static_cast<int>(shown.size()) + 4, "WriteColored left the cursor elsewhere");
    FUZZ_CHECK(textAttr == 0x07, "WriteColored changed textAttr");
}

// A text of plain characters with colour codes and host codes mixed in,
// built from the bytes: StripColors must give back exactly the plain ones.
void CheckCodesDropped(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string text;
    std::string plain;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b % 5 == 0) {
            text += '`';
            text += hex[(b >> 4) & 15];
            text += hex[(b >> 1) & 15];
        } else if (b % 5 == 1) {
            text += '\x03';
            text += static_cast<char>(b / 5);
        } else {
            const char c = (b == '`' || b == 3) ? 'x' : static_cast<char>(b);
            text += c;
            plain += c;
        }
    }
    FUZZ_CHECK(StripColors(text) == plain, "StripColors kept part of a code or dropped a character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in{data, size};
    AreaRecord rec;
    std::memset(&rec, 0, sizeof rec);
    const std::string raw = TakeBytes(in, sizeof rec);
    std::memcpy(&rec, raw.data(), raw.size());
    const uint16_t marks = TakeWord(in);
    const std::string text = TakeRest(in);

    CheckText(rec.description, "description");
    CheckText(rec.fileName, "fileName");
    CheckText(rec.listHeader, "listHeader");
    CheckText(rec.filesPath, "filesPath");
    CheckText(rec.archiveType, "archiveType");
    CheckText(rec.sysopAcs, "sysopAcs");
    CheckText(rec.listAcs, "listAcs");
    CheckText(rec.namesAcs, "namesAcs");
    CheckText(rec.uploadAcs, "uploadAcs");
    CheckText(rec.downloadAcs, "downloadAcs");
    CheckText(rec.cdLabel, "cdLabel");
    CheckText(rec.fbPath, "fbPath");

    CheckStripColors(Text(rec.description));
    CheckStripColors(text);
    CheckCodesDropped(text);
    InitScreen();
    CheckWriteColoredAgrees(Text(rec.description));
    CheckWriteColoredAgrees(text);

    CheckAssign(rec, &AreaRecord::description, text);
    CheckAssign(rec, &AreaRecord::fileName, text);
    CheckAssign(rec, &AreaRecord::archiveType, text);
    CheckAssign(rec, &AreaRecord::cdLabel, text);
    CheckAssign(rec, &AreaRecord::fbPath, text);

    AreaRecord fresh = rec;
    MakeNewArea(fresh, text);
    FUZZ_CHECK(fresh.hostByte == rec.hostByte, "a new area lost hostByte");
    FUZZ_CHECK(std::memcmp(fresh.hostTail, rec.hostTail, sizeof rec.hostTail) == 0, "a new area lost hostTail");
    FUZZ_CHECK(Text(fresh.filesPath) == text.substr(0, 40) && Text(fresh.fbPath) == text.substr(0, 40),
               "a new area's paths are not the default path's first 40 characters");
    FUZZ_CHECK(StripColors(Text(fresh.description)) == "<< New added area >>", "a new area's description");
    CheckTailKept(rec.description, fresh.description, "new description");
    CheckTailKept(rec.filesPath, fresh.filesPath, "new filesPath");
    CheckTailKept(rec.sysopAcs, fresh.sysopAcs, "new sysopAcs");
    CheckTailKept(rec.listAcs, fresh.listAcs, "new listAcs");
    CheckTailKept(rec.cdLabel, fresh.cdLabel, "new cdLabel");
    CheckTailKept(rec.fbPath, fresh.fbPath, "new fbPath");

    for (const ShortString<40>* path : {&rec.filesPath, &rec.fbPath}) {
        const std::string normal = NormalizePath(Text(*path), true);
        FUZZ_CHECK(normal.size() <= 40, "a normalised path is longer than its field");
        FUZZ_CHECK(!Text(*path).empty() || normal.empty(), "an empty path did not stay empty");
    }

    // Both panels, with the record's damaged lengths and codes as they are.
    InitScreen();
    editRecord = rec;
    globalMask = marks;
    DrawAreaFields();
    std::string shown;
    for (int col = 27; col < 27 + 8; ++col) shown += static_cast<char>(screenMemory[((7 - 1) * 80 + col - 1) * 2]);
    std::string expected = Text(rec.fileName);
    expected.resize(8, ' ');
    FUZZ_CHECK(shown == expected, "the file name shown is not the field's text");
    DrawGlobalFields();
    GotoXY(1, 24);
    WriteColored(Text(rec.description));
    globalMask = 0;
    return 0;
}
