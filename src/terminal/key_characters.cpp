// The codes and characters of the input decoder: the DOS codes of the
// named keys with their modifiers, xterm's modifier parameter, UTF-8 and
// its code page 437 equivalents, and the Alt and Ctrl forms of characters.
#include <array>
#include <unordered_map>

#include "terminal/cp437.h"
#include "terminal/key_codes.h"
#include "terminal/key_decoder_internal.h"

namespace {

// Scan codes: plain, with Shift, with Ctrl, with Alt. Where DOS gives a
// modified key the same code as the plain one (Shift+arrows) or none, a code
// from the unused range 0xB0..0xBB stands in, so that a modified key is never
// taken for the plain one.
struct NamedScans {
    uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<NamedScans, kNamedCount> kNamedScans = {{
    {0x48, 0xB0, 0x8D, 0x98},  // Up
    {0x50, 0xB1, 0x91, 0xA0},  // Down
    {0x4B, 0xB2, 0x73, 0x9B},  // Left
    {0x4D, 0xB3, 0x74, 0x9D},  // Right
    {0x47, 0xB4, 0x77, 0x97},  // Home
    {0x4F, 0xB5, 0x75, 0x9F},  // End
    {0x49, 0xB6, 0x84, 0x99},  // PgUp
    {0x51, 0xB7, 0x76, 0xA1},  // PgDn
    {0x52, 0xB8, 0x92, 0xA2},  // Ins
    {0x53, 0xB9, 0x93, 0xA3},  // Del
    {0x4C, 0xBA, 0x8F, 0xBB},  // keypad 5
    {0x0F, 0x0F, 0x94, 0xA5},  // Shift+Tab (Ctrl+Tab, Alt+Tab)
    {0x3B, 0x54, 0x5E, 0x68},  // F1
    {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C},
    {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E},
    {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
    {0xFF, 0xFF, 0xFF, 0xFF},  // others
}};

}  // namespace

uint16_t NamedKeyCode(int named, int mods) {
    const NamedScans& n = kNamedScans[named];
    uint8_t scan = (mods & kCtrl) ? n.ctrl : (mods & kAlt) ? n.alt : (mods & kShift) ? n.shift : n.plain;
    return static_cast<uint16_t>(scan << 8);
}

int ModsFromParam(int m) {
    if (m <= 1) return 0;
    int bits = m - 1;
    int mods = 0;
    if (bits & 1) mods |= kShift;
    if (bits & 4) mods |= kCtrl;
    if (bits & ~5) mods |= kAlt;
    return mods;
}

uint8_t UnicodeToCp437(char32_t cp) {
    static const std::unordered_map<char32_t, uint8_t> table = [] {
        std::unordered_map<char32_t, uint8_t> t;
        for (int b = 0x80; b <= 0xFF; ++b) t.emplace(Cp437ToUnicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b));
        t.emplace(U'\u03B2', 0xE1);  // Greek beta: the PC's 0xE1 serves as beta and sharp s
        // The house is the character 127 of the PC's Ctrl+Backspace, which
        // the byte 0x7F (Backspace from a terminal) never gives.
        t.emplace(U'\u2302', 0x7F);
        return t;
    }();
    auto it = table.find(cp);
    return it == table.end() ? 0 : it->second;
}

Utf8Char ReadUtf8(const std::string& s, size_t pos) {
    uint8_t b = ByteAt(s, pos);
    size_t n;
    char32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 2;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 3;
        cp = b & 0x07;
    } else {
        return {Utf8Char::Bad, 1, 0};
    }
    for (size_t i = 1; i <= n; ++i) {
        if (pos + i >= s.size()) return {Utf8Char::Incomplete, 0, 0};
        uint8_t c = ByteAt(s, pos + i);
        if ((c & 0xC0) != 0x80) return {Utf8Char::Bad, 1, 0};
        if (i == 1) {
            // Overlong forms, surrogates and code points past U+10FFFF.
            if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0) || (b == 0xF0 && c < 0x90) ||
                (b == 0xF4 && c >= 0x90)) {
                return {Utf8Char::Bad, 1, 0};
            }
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return {Utf8Char::Char, n + 1, cp};
}

uint16_t AltKeyCode(uint8_t c) {
    switch (c) {
        case '1': return key::F1;   // the documented stand-ins for F1 and F10,
        case '0': return key::F10;  // which terminal emulators often keep to themselves
        case 0x7F:
        case 0x08: return 0x0E00;   // Alt+Backspace
        case '\r':
        case '\n': return 0x1C00;   // Alt+Enter
        case '\t': return 0xA500;   // Alt+Tab
        default: break;
    }
    if (c >= 1 && c <= 26) {
        // Ctrl+Alt+letter: as Alt+letter.
        return static_cast<uint16_t>(AltScanCode(static_cast<uint8_t>('a' + c - 1)) << 8);
    }
    if (c < 0x20 || c >= 0x80) return kIgnoredKey;
    uint8_t scan = AltScanCode(c);
    return scan ? static_cast<uint16_t>(scan << 8) : kIgnoredKey;
}

uint16_t TypedCharacter(char32_t cp) {
    if (cp >= 0x80 && cp < 0xA0) return AltKeyCode(static_cast<uint8_t>(cp - 0x80));
    uint8_t b = UnicodeToCp437(cp);
    return b ? KeyCodeForChar(b) : key::Untypeable;
}

uint16_t CodeForCharWithMods(long c, int mods) {
    if (c < 0 || c > 0x10FFFF) return kIgnoredKey;
    if (mods & kAlt) {
        if (c == '1') return key::F1;
        if (c == '0') return key::F10;
        uint8_t scan = c < 0x80 ? AltScanCode(static_cast<uint8_t>(c)) : 0;
        return scan ? static_cast<uint16_t>(scan << 8) : kIgnoredKey;
    }
    if (mods & kCtrl) {
        if (c >= 'a' && c <= 'z') return KeyCodeForChar(static_cast<uint8_t>(c - 'a' + 1));
        if (c >= 'A' && c <= 'Z') return KeyCodeForChar(static_cast<uint8_t>(c - 'A' + 1));
        return kIgnoredKey;
    }
    switch (c) {
        case 13: return key::Enter;
        case 27: return key::Esc;
        case 9: return (mods & kShift) ? NamedKeyCode(kBackTab, 0) : key::Tab;
        case 8:
        case 127: return key::Backspace;
        default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
        if ((mods & kShift) && c >= 'a' && c <= 'z') c -= 0x20;
        return KeyCodeForChar(static_cast<uint8_t>(c));
    }
    if (c >= 0x80) return TypedCharacter(static_cast<char32_t>(c));
    return kIgnoredKey;
}
