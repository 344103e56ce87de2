// The key codes of a US PC keyboard: which scan code goes with which
// character, and which scan code a key gives with Alt held.
#include "terminal/key_codes.h"

namespace {

// Scan code of the key that types each printable ASCII character (with or
// without Shift), 0x20..0x7E.
constexpr uint8_t kPrintableScan[95] = {
    0x39,  // ' '
    0x02,  // '!'
    0x28,  // '"'
    0x04,  // '#'
    0x05,  // '$'
    0x06,  // '%'
    0x08,  // '&'
    0x28,  // '\''
    0x0A,  // '('
    0x0B,  // ')'
    0x09,  // '*'
    0x0D,  // '+'
    0x33,  // ','
    0x0C,  // '-'
    0x34,  // '.'
    0x35,  // '/'
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,  // '0'..'9'
    0x27,  // ':'
    0x27,  // ';'
    0x33,  // '<'
    0x0D,  // '='
    0x34,  // '>'
    0x35,  // '?'
    0x03,  // '@'
    // 'A'..'Z'
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    0x1A,  // '['
    0x2B,  // '\\'
    0x1B,  // ']'
    0x07,  // '^'
    0x0C,  // '_'
    0x29,  // '`'
    // 'a'..'z'
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    0x1A,  // '{'
    0x2B,  // '|'
    0x1B,  // '}'
    0x29,  // '~'
};

constexpr uint16_t Code(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

}  // namespace

uint16_t KeyCodeForChar(uint8_t ch) {
    switch (ch) {
        case 0: return 0x0300;     // Ctrl+@ (Ctrl+2): the BIOS gives it as an extended key
        case 8: return key::Backspace;
        case 9: return key::Tab;
        case 13: return key::Enter;
        case 27: return key::Esc;
        case 28: return Code(0x2B, ch);  // Ctrl+Backslash
        case 29: return Code(0x1B, ch);  // Ctrl+]
        case 30: return Code(0x07, ch);  // Ctrl+^ (Ctrl+6)
        case 31: return Code(0x0C, ch);  // Ctrl+_ (Ctrl+-)
        case 127: return Code(0x0E, ch); // Ctrl+Backspace
        default: break;
    }
    if (ch >= 1 && ch <= 26) return Code(kPrintableScan['a' - 0x20 + ch - 1], ch);  // Ctrl+letter
    if (ch >= 0x20 && ch <= 0x7E) return Code(kPrintableScan[ch - 0x20], ch);
    // 0x80..0xFF: typed as Alt+numpad digits on a PC, which gives scan code 0
    // with the character. The character byte is not 0, so it is a plain
    // character and never mistaken for an extended key.
    return ch;
}

uint8_t AltScanCode(uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') return kPrintableScan[ch - 0x20];
    if (ch >= 'a' && ch <= 'z') return kPrintableScan[ch - 0x20];
    if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(0x78 + (ch - '1'));
    if (ch == '0') return 0x81;
    // The rest of the typewriter keys, as an enhanced (101-key) keyboard's
    // BIOS reports them with Alt.
    switch (ch) {
        case '-': return 0x82;
        case '=': return 0x83;
        case '[': return 0x1A;
        case ']': return 0x1B;
        case ';': return 0x27;
        case '\'': return 0x28;
        case '`': return 0x29;
        case '\\': return 0x2B;
        case ',': return 0x33;
        case '.': return 0x34;
        case '/': return 0x35;
        default: return 0;
    }
}
