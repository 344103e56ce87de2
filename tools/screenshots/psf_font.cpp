/*
 * Turns a PC Screen Font into 256 glyph bitmaps in code page 437 order. LoadPsfFont inflates the
 * file and passes the bytes to ParsePsfFont, which lets ReadHeader fill and check a Layout, lets
 * ReadTable map characters to glyph numbers, and copies one glyph for each code. ReadHeader has to
 * run first, because the later steps index the bytes by the offsets and sizes it accepted. Ink
 * then reads the finished bitmaps one pixel at a time.
 */
#include "screenshots/psf_font.h"

#include <zlib.h>

#include <map>

#include "terminal/cp437.h"

namespace {

// Little-endian; the caller makes sure that four bytes exist at this offset. The top byte is
// widened to unsigned first, since 0x80 or more shifted by 24 does not fit an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// One UTF-8 character of a version-2 table; false on a malformed one.
bool DecodeUtf8(const std::vector<uint8_t>& b, size_t& at, size_t end, char32_t& out) {
    const uint8_t lead = b[at];
    // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
    // cannot start a character, such as 0x80.
    int more = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || at + more >= end) return false;
    // The mask keeps the lead's payload bits. For 0xE2 0x96 0x88, more is 2 and the mask 0x0F,
    // leaving 2; the next bytes extend it to 0x96 and then 0x2588.
    out = more == 0 ? lead : lead & (0x3F >> more);
    for (int i = 1; i <= more; ++i) {
        if ((b[at + i] & 0xC0) != 0x80) return false;
        out = (out << 6) | (b[at + i] & 0x3F);
    }
    at += more + 1;
    return true;
}

// Both header versions reduced to one form, so that the later code rarely asks which it was. The
// Unicode table, if present, begins right after the last glyph.
struct Layout {
    size_t glyphsAt = 0;
    uint32_t count = 0;
    uint32_t glyphBytes = 0;
    int width = 0;
    int height = 0;
    bool version2 = false;
    bool hasTable = false;
};

bool ReadHeader(const std::vector<uint8_t>& b, Layout& l, std::string& error) {
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        l.glyphsAt = 4;
        l.count = (b[2] & 0x01) ? 512 : 256;
        l.hasTable = (b[2] & 0x06) != 0;
        // Version 1 glyphs are 8 pixels wide, one byte a row, so the height is also the glyph's
        // size in bytes.
        l.width = 8;
        l.height = b[3];
        l.glyphBytes = b[3];
    } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {
        l.version2 = true;
        l.glyphsAt = Le32(b, 8);
        l.hasTable = (Le32(b, 12) & 1) != 0;
        l.count = Le32(b, 16);
        l.glyphBytes = Le32(b, 20);
        l.height = static_cast<int>(Le32(b, 24));
        l.width = static_cast<int>(Le32(b, 28));
        if (l.width < 1 || l.width > 32 || l.height > 64 ||
            static_cast<uint64_t>((l.width + 7) / 8) * l.height != l.glyphBytes) {
            error = "the glyph size in its header does not add up";
            return false;
        }
    } else {
        error = "not a PC Screen Font";
        return false;
    }
    // Catches a version 1 height of 0, and a version 2 header whose height and glyph size are both
    // 0, which passes the test above.
    if (l.height < 1 || l.height > 64) {
        error = "a glyph height of " + std::to_string(l.height) + " rows";
        return false;
    }
    if (l.count < 256) {
        error = "fewer than 256 glyphs";
        return false;
    }
    // Computed in 64 bits, so that a huge count cannot wrap round and seem to fit.
    if (l.glyphsAt + static_cast<uint64_t>(l.count) * l.glyphBytes > b.size()) {
        error = "the file ends inside its glyphs";
        return false;
    }
    return true;
}

// Which glyph each character of the table is drawn with. Sequences (a
// character with combining marks, after the separator) name no single
// character and are passed over.
bool ReadTable(const std::vector<uint8_t>& b, const Layout& l, std::map<char32_t, uint32_t>& glyphOf,
               std::string& error) {
    // Version 1 keeps 16-bit characters, version 2 UTF-8 with byte markers.
    const uint32_t endOfGlyph = l.version2 ? 0xFF : 0xFFFF;
    const uint32_t sequencesStart = l.version2 ? 0xFE : 0xFFFE;
    size_t at = l.glyphsAt + static_cast<size_t>(l.count) * l.glyphBytes;
    for (uint32_t g = 0; g < l.count; ++g) {
        bool inSequences = false;
        for (;;) {
            // A version 1 entry needs two bytes, so at + 1 must lie inside the file. Version 2
            // needs one here, and DecodeUtf8 checks the rest.
            if (at + (l.version2 ? 0 : 1) >= b.size()) {
                error = "the file ends inside its Unicode table";
                return false;
            }
            uint32_t marker = l.version2 ? b[at] : b[at] | (b[at + 1] << 8);
            if (marker == endOfGlyph || marker == sequencesStart) {
                at += l.version2 ? 1 : 2;
                if (marker == endOfGlyph) break;
                inSequences = true;
                continue;
            }
            char32_t c = marker;
            if (!l.version2) {
                at += 2;
            } else if (!DecodeUtf8(b, at, b.size(), c)) {
                error = "a malformed character in its Unicode table";
                return false;
            }
            // emplace keeps the first entry, so a character listed under two glyphs is drawn with
            // the lower-numbered one.
            if (!inSequences) glyphOf.emplace(c, g);
        }
    }
    return true;
}

}  // namespace

bool Ink(const Cp437Font& font, uint8_t ch, int x, int y) {
    // With 16 rows of one byte, row 3 of character 65 is byte 65 * 16 + 3 = 1043. In a wider font,
    // x = 10 falls in the row's second byte, shifted by 5. Nothing is range-checked, so x and y
    // must lie inside the glyph.
    const size_t row = (static_cast<size_t>(ch) * font.height + y) * font.rowBytes;
    return (font.bits[row + x / 8] >> (7 - x % 8)) & 1;
}

bool ParsePsfFont(const std::vector<uint8_t>& bytes, Cp437Font& font, std::string& error) {
    Layout l;
    if (!ReadHeader(bytes, l, error)) return false;
    std::map<char32_t, uint32_t> glyphOf;
    if (l.hasTable && !ReadTable(bytes, l, glyphOf, error)) return false;
    font.width = l.width;
    font.height = l.height;
    font.rowBytes = (l.width + 7) / 8;
    font.bits.assign(256 * l.glyphBytes, 0);
    for (int ch = 0; ch < 256; ++ch) {
        // Without a table the map is empty and this default stands. It is a valid glyph because
        // ReadHeader refuses fonts with fewer than 256.
        uint32_t g = static_cast<uint32_t>(ch);
        if (const auto it = glyphOf.find(Cp437ToUnicode(static_cast<uint8_t>(ch))); it != glyphOf.end()) g = it->second;
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(l.glyphsAt + static_cast<size_t>(g) * l.glyphBytes);
        std::copy(from, from + l.glyphBytes, font.bits.begin() + static_cast<std::ptrdiff_t>(ch * l.glyphBytes));
    }
    return true;
}

bool LoadPsfFont(const std::string& path, Cp437Font& font, std::string& error) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    int n = 0;
    // A console font is a few kilobytes; a file that inflates past a few
    // megabytes is no font and is not read to its end.
    while ((n = gzread(in, chunk, sizeof chunk)) > 0 && bytes.size() < (8u << 20)) bytes.insert(bytes.end(), chunk, chunk + n);
    // gzread returns 0 at the end and a negative number on an error. Stopping at the size limit
    // leaves n positive, and the bytes gathered so far go to the parser.
    const bool failed = n < 0;
    gzclose(in);
    if (failed) {
        error = path + ": cannot be read (damaged compression)";
        return false;
    }
    if (!ParsePsfFont(bytes, font, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
