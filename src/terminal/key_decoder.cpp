// The input decoder. Terminals send a key as a character, a control byte, a
// UTF-8 sequence, or an escape sequence of one of several families (ECMA-48
// CSI "Esc [", SS3 "Esc O", the Linux console's "Esc [ [", rxvt's own
// endings); Alt arrives as an Esc in front of the key. Everything is decoded
// from the front of a byte queue, so sequences split across reads and
// several keys in one read come out the same.
#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "terminal/cp437.h"
#include "terminal/key_codes.h"

namespace {

constexpr uint8_t kEsc = 0x1B;

// Modifier bits as the decoder keeps them.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// The keys that have DOS codes with and without modifiers.
enum Named : int {
    kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
    kCenter,   // keypad 5 without Num Lock
    kBackTab,  // Shift+Tab
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
    kFOther,   // F13 and up, Help, Do, ...: nothing on a PC keyboard
    kNamedCount
};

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

uint16_t Compose(int named, int mods) {
    const NamedScans& n = kNamedScans[named];
    uint8_t scan = (mods & kCtrl) ? n.ctrl : (mods & kAlt) ? n.alt : (mods & kShift) ? n.shift : n.plain;
    return static_cast<uint16_t>(scan << 8);
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8); kitty
// adds Super, Hyper, ... above. Everything but Shift and Ctrl counts as Alt:
// some modifier, never none.
int ModsFromParam(int m) {
    if (m <= 1) return 0;
    int bits = m - 1;
    int mods = 0;
    if (bits & 1) mods |= kShift;
    if (bits & 4) mods |= kCtrl;
    if (bits & ~5) mods |= kAlt;
    return mods;
}

// What one look at the front of the queue found.
struct Result {
    enum Kind { Incomplete, Key, Drop, PasteStart } kind = Drop;
    size_t len = 0;      // bytes taken (Key, Drop)
    uint16_t code = 0;   // Key; 0 means "take the bytes but deliver nothing"
    int named = -1;      // Key from a named-key sequence: which key ...
    int mods = 0;        // ... with which modifiers (for Esc-prefixed Alt forms)
    Discard discard = Discard::None;  // Drop of an overlong sequence's start: how to go on
};

Result MakeIncomplete() { return Result{Result::Incomplete, 0, 0, -1, 0}; }
Result MakeDrop(size_t len) { return Result{Result::Drop, len, 0, -1, 0}; }
Result MakeKey(size_t len, uint16_t code) { return Result{Result::Key, len, code, -1, 0}; }
Result MakeNamed(size_t len, int named, int mods) {
    return Result{Result::Key, len, Compose(named, mods), named, mods};
}
Result MakeOverlong(size_t len, Discard rest) { return Result{Result::Drop, len, 0, -1, 0, rest}; }
Result MakePasteStart(size_t len) { return Result{Result::PasteStart, len, 0, -1, 0}; }

// Unicode to code page 437, for the bytes 0x80..0xFF and the house 0x7F (the
// characters below are ASCII, or the PC's graphics for control bytes, which
// are not typed).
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

uint8_t At(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }

// A UTF-8 character at pos: its code point and length, or Bad when the byte
// at pos does not begin a well-formed character.
struct Utf8 {
    enum Kind { Incomplete, Bad, Char } kind;
    size_t len;
    char32_t cp;
};

Utf8 ReadUtf8(const std::string& s, size_t pos) {
    uint8_t b = At(s, pos);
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
        return {Utf8::Bad, 1, 0};
    }
    for (size_t i = 1; i <= n; ++i) {
        if (pos + i >= s.size()) return {Utf8::Incomplete, 0, 0};
        uint8_t c = At(s, pos + i);
        if ((c & 0xC0) != 0x80) return {Utf8::Bad, 1, 0};
        if (i == 1) {
            // Overlong forms, surrogates and code points past U+10FFFF.
            if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0) || (b == 0xF0 && c < 0x90) ||
                (b == 0xF4 && c >= 0x90)) {
                return {Utf8::Bad, 1, 0};
            }
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return {Utf8::Char, n + 1, cp};
}

// Alt with the key that sends c (Esc c, or c with the high bit set).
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

// A character typed as UTF-8. The C1 controls U+0080..U+009F are nobody's
// text: they are what a terminal that sets the high bit for Alt sends for
// Alt with a control key, encoded as UTF-8.
uint16_t TypedCharacter(char32_t cp) {
    if (cp >= 0x80 && cp < 0xA0) return AltKeyCode(static_cast<uint8_t>(cp - 0x80));
    uint8_t b = UnicodeToCp437(cp);
    return b ? KeyCodeForChar(b) : key::Untypeable;
}

// Bytes from 0x80 up at the front, outside an Esc sequence: a character, or
// a byte that is no UTF-8 at all. A terminal sends those for Alt with the
// high bit set (xterm without metaSendsEscape in an 8-bit locale: Alt+1 is
// the byte 0xB1); since the screen is written as UTF-8 the terminal cannot
// be one whose text is 8-bit.
Result ParseHighByte(const std::string& s, size_t pos) {
    Utf8 u = ReadUtf8(s, pos);
    if (u.kind == Utf8::Incomplete) return MakeIncomplete();
    if (u.kind == Utf8::Bad) return MakeKey(1, AltKeyCode(static_cast<uint8_t>(At(s, pos) & 0x7F)));
    return MakeKey(u.len, TypedCharacter(u.cp));
}

// A key given as a character code with modifiers (xterm's modifyOtherKeys
// "CSI 27;m;c~", kitty's "CSI c;m u"). Terminals send these only when asked,
// which this program never does; decoded all the same, so that a terminal
// that sends them anyway types the right characters.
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
        case 9: return (mods & kShift) ? Compose(kBackTab, 0) : key::Tab;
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

// The number a "~"-ended sequence names.
int NamedForTilde(int n) {
    switch (n) {
        case 1: case 7: return kHome;
        case 2: return kIns;
        case 3: return kDel;
        case 4: case 8: return kEnd;
        case 5: return kPgUp;
        case 6: return kPgDn;
        case 11: case 12: case 13: case 14: case 15: return kF1 + (n - 11);
        case 17: case 18: case 19: case 20: case 21: return kF6 + (n - 17);
        case 23: return kF11;
        case 24: return kF12;
        case 25: case 26: case 28: case 29: case 31: case 32: case 33: case 34: return kFOther;
        default: return -1;
    }
}

// The longest a sequence may grow without its final byte before it counts
// as garbage. Garbage goes whole, up to and including its final byte, and
// the same way whether it came in one read or many: bytes already here are
// dropped and the decoder keeps dropping what belongs to the sequence as it
// arrives (KeyDecoder::discard), so no part of it is ever typed. Only a
// pause (the Esc wait running out with nothing more) ends it early, so that
// the key a person types after a stream of junk is not taken for its end.
constexpr size_t kMaxSequence = 48;

// Esc [ [ at pos: the Linux console's F1..F5, Esc [ [ A .. Esc [ [ E.
Result ParseLinuxConsoleFKey(const std::string& s, size_t pos) {
    const size_t i = pos + 3;
    if (i >= s.size()) return MakeIncomplete();
    const uint8_t c = At(s, i);
    if (c >= 'A' && c <= 'E') return MakeNamed(4, kF1 + (c - 'A'), 0);
    if (c >= 0x40 && c <= 0x7E) return MakeDrop(4);
    return MakeDrop(3);
}

// Esc [ M at pos: an X10 or normal mouse report, left on by an earlier
// program. Three raw bytes follow (button, column and row, each plus 32, up
// to 0xFF), whatever they look like. Taken as characters, the button would
// be a Space.
Result ParseMouseReport(const std::string& s, size_t pos) {
    constexpr size_t kReportLen = 6;  // Esc [ M and the three bytes
    if (s.size() < pos + kReportLen) return MakeIncomplete();
    return MakeDrop(kReportLen);
}

// Where the parts of a control sequence lie.
struct CsiFrame {
    size_t paramStart = 0;  // the parameter bytes are [paramStart, paramEnd)
    size_t paramEnd = 0;
    uint8_t final = 0;
    size_t len = 0;         // from the Esc to the final byte, both included
};

// ECMA-48: private marker and parameters 0x30..0x3F, intermediates
// 0x20..0x2F, final byte 0x40..0x7E. rxvt ends Shift+key forms with "$",
// formally an intermediate; right after the parameters it is taken as
// final (terminals send no genuine "$" sequences unasked). Fills frame for
// a sequence that may be a key; otherwise gives what the bytes are: the
// start of one still to come, or bytes to drop (garbage, replies and
// the like).
std::optional<Result> FrameCsi(const std::string& s, size_t pos, CsiFrame& frame) {
    const size_t i = pos + 2;
    const bool privateMarker = At(s, i) >= 0x3C && At(s, i) <= 0x3F;
    size_t j = i;
    while (j < s.size() && At(s, j) >= 0x30 && At(s, j) <= 0x3F) ++j;
    frame.paramStart = i;
    frame.paramEnd = j;
    const bool dollarEnds = !privateMarker && frame.paramEnd > frame.paramStart;
    if (j < s.size() && At(s, j) == '$' && dollarEnds) {
        frame.final = '$';
    } else {
        while (j < s.size() && At(s, j) >= 0x20 && At(s, j) <= 0x2F) ++j;
        if (j >= s.size()) {
            if (j - pos > kMaxSequence) {
                return MakeOverlong(j - pos, j > frame.paramEnd ? Discard::CsiIntermediates
                                             : dollarEnds       ? Discard::CsiParametersDollar
                                                                : Discard::CsiParameters);
            }
            return MakeIncomplete();
        }
        const uint8_t c = At(s, j);
        if (c < 0x40 || c > 0x7E) return MakeDrop(j - pos);  // malformed: the bytes before c go
        frame.final = c;
        if (j > frame.paramEnd || privateMarker) return MakeDrop(j + 1 - pos);  // replies and the like
    }
    frame.len = j + 1 - pos;
    if (j - pos > kMaxSequence) return MakeDrop(frame.len);
    return std::nullopt;
}

// The parameters: numbers separated by ";", -1 for one left out,
// sub-parameters after ":" ignored. False for a byte that has no place
// among them (a marker past the first byte).
bool ReadCsiParameters(const std::string& s, const CsiFrame& frame, std::vector<long>& params) {
    long cur = -1;
    bool sub = false;
    for (size_t k = frame.paramStart; k < frame.paramEnd; ++k) {
        const uint8_t c = At(s, k);
        if (c == ';') {
            params.push_back(cur);
            cur = -1;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9') {
            if (!sub) cur = std::min<long>((cur < 0 ? 0 : cur) * 10 + (c - '0'), 0x7FFFFFF);
        } else {
            return false;
        }
    }
    if (frame.paramEnd > frame.paramStart) params.push_back(cur);
    return true;
}

// Parameter k, or dflt when it is not there or left out.
long Param(const std::vector<long>& params, size_t k, long dflt) {
    return k < params.size() && params[k] >= 0 ? params[k] : dflt;
}

// xterm's modifier parameter k, as modifier bits.
int ModsAt(const std::vector<long>& params, size_t k) { return ModsFromParam(static_cast<int>(Param(params, k, 1))); }

// st and the PC consoles in their normal keypad mode (before smkx) send
// some keys as the editing commands the key stands for: Insert as "set
// insert mode", Delete as "delete character", Shift+Home as "erase
// display". Only the forms without a second meaning on input are taken;
// st's Ctrl+Delete, CSI M, is the start of a mouse report.
std::optional<Result> EditingCommandKey(uint8_t final, const std::vector<long>& params, size_t len) {
    if (params.empty()) {
        switch (final) {
            case 'P': return MakeNamed(len, kDel, 0);
            case 'L': return MakeNamed(len, kIns, kCtrl);
            case 'K': return MakeNamed(len, kEnd, kShift);
            case 'J': return MakeNamed(len, kEnd, kCtrl);
            default: break;
        }
    } else if (params.size() == 1) {
        const long p0 = params[0];
        if (final == 'h' && p0 == 4) return MakeNamed(len, kIns, 0);
        if (final == 'l' && p0 == 4) return MakeNamed(len, kIns, kShift);
        if (final == 'K' && p0 == 2) return MakeNamed(len, kDel, kShift);
        if (final == 'J' && p0 == 2) return MakeNamed(len, kHome, kShift);
    }
    return std::nullopt;
}

// The keys that end in "~" (rxvt's "^", "$" and "@" forms carry their
// modifiers in the final byte instead), xterm's modifyOtherKeys form
// "CSI 27;m;c~", and the start mark of a paste.
Result TildeKey(uint8_t final, const std::vector<long>& params, size_t len) {
    const long n = Param(params, 0, -1);
    if (final == '~' && n == 27 && params.size() >= 3) {
        return MakeKey(len, CodeForCharWithMods(Param(params, 2, -1), ModsAt(params, 1)));
    }
    if (final == '~' && n == 200 && params.size() == 1) return MakePasteStart(len);
    const int named = NamedForTilde(static_cast<int>(n));
    if (named < 0) return MakeDrop(len);  // a paste's end mark out of a paste, unknown numbers
    const int mods = final == '^' ? kCtrl : final == '$' ? kShift : final == '@' ? (kCtrl | kShift) : ModsAt(params, 1);
    return MakeNamed(len, named, mods);
}

// The key a letter-ended sequence names: arrows, Home, End, keypad 5,
// F1..F4, Shift+Tab; -1 for none.
int NamedForLetter(uint8_t final) {
    switch (final) {
        case 'A': return kUp;
        case 'B': return kDown;
        case 'C': return kRight;
        case 'D': return kLeft;
        case 'H': return kHome;
        case 'F': return kEnd;
        case 'E': case 'G': return kCenter;
        case 'P': case 'Q': case 'R': case 'S': return kF1 + (final - 'P');
        case 'Z': return kBackTab;
        default: return -1;
    }
}

// "CSI 1;m X" carries the modifier second; a lone number above 1 (older
// terminals' "CSI 5 A") is taken as the modifier. Shift+Tab is Shift+Tab
// with a lone number too.
Result LetterKey(int named, const std::vector<long>& params, size_t len) {
    long m = params.size() >= 2 ? Param(params, 1, 1) : Param(params, 0, 1);
    if (named == kBackTab && params.size() < 2) m = 1;
    return MakeNamed(len, named, ModsFromParam(static_cast<int>(m)));
}

// The key a whole control sequence stands for, by its final byte.
Result CsiKey(uint8_t final, const std::vector<long>& params, size_t len) {
    switch (final) {
        case 'a': return MakeNamed(len, kUp, kShift);  // rxvt's Shift+arrows
        case 'b': return MakeNamed(len, kDown, kShift);
        case 'c': return MakeNamed(len, kRight, kShift);
        case 'd': return MakeNamed(len, kLeft, kShift);
        case '~': case '^': case '$': case '@': return TildeKey(final, params, len);
        case 'u':
            if (params.empty()) return MakeDrop(len);
            return MakeKey(len, CodeForCharWithMods(Param(params, 0, -1), ModsAt(params, 1)));
        default: break;
    }
    const int named = NamedForLetter(final);
    if (named < 0) return MakeDrop(len);  // focus reports, mouse, anything unknown
    return LetterKey(named, params, len);
}

// Esc [ ... at pos (s[pos+1] is '[').
Result ParseCsi(const std::string& s, size_t pos, bool timedOut) {
    const size_t i = pos + 2;
    if (i >= s.size()) {
        // "Esc [" and nothing more: Alt+[ when nothing followed in time.
        return timedOut ? MakeKey(2, static_cast<uint16_t>(AltScanCode('[') << 8)) : MakeIncomplete();
    }
    if (At(s, i) == '[') return ParseLinuxConsoleFKey(s, pos);
    if (At(s, i) == 'M') return ParseMouseReport(s, pos);
    CsiFrame frame;
    if (const std::optional<Result> notAKey = FrameCsi(s, pos, frame)) return *notAKey;
    std::vector<long> params;
    if (!ReadCsiParameters(s, frame, params)) return MakeDrop(frame.len);
    if (const std::optional<Result> command = EditingCommandKey(frame.final, params, frame.len)) return *command;
    return CsiKey(frame.final, params, frame.len);
}

// Esc O ... at pos (s[pos+1] is 'O').
Result ParseSs3(const std::string& s, size_t pos, bool timedOut) {
    size_t i = pos + 2;
    if (i >= s.size()) {
        return timedOut ? MakeKey(2, static_cast<uint16_t>(AltScanCode('O') << 8)) : MakeIncomplete();
    }
    // Some terminals put a modifier in: Esc O 5 A, Esc O 1 ; 5 P.
    size_t j = i;
    long last = -1;
    long cur = -1;
    while (j < s.size() && ((At(s, j) >= '0' && At(s, j) <= '9') || At(s, j) == ';')) {
        if (At(s, j) == ';') {
            last = cur;
            cur = -1;
        } else {
            cur = std::min<long>((cur < 0 ? 0 : cur) * 10 + (At(s, j) - '0'), 0x7FFFFFF);
        }
        ++j;
    }
    if (j >= s.size()) {
        if (j - pos > kMaxSequence) return MakeOverlong(j - pos, Discard::Ss3Parameters);
        return MakeIncomplete();
    }
    if (cur >= 0) last = cur;
    uint8_t c = At(s, j);
    if (c < 0x40 || c > 0x7E) return MakeDrop(j - pos);
    size_t len = j + 1 - pos;
    if (j - pos > kMaxSequence) return MakeDrop(len);
    int mods = ModsFromParam(static_cast<int>(last));
    switch (c) {
        case 'A': return MakeNamed(len, kUp, mods);
        case 'B': return MakeNamed(len, kDown, mods);
        case 'C': return MakeNamed(len, kRight, mods);
        case 'D': return MakeNamed(len, kLeft, mods);
        case 'H': return MakeNamed(len, kHome, mods);
        case 'F': return MakeNamed(len, kEnd, mods);
        case 'E': return MakeNamed(len, kCenter, mods);
        case 'P': case 'Q': case 'R': case 'S': return MakeNamed(len, kF1 + (c - 'P'), mods);
        case 'a': return MakeNamed(len, kUp, kCtrl);  // rxvt's Ctrl+arrows
        case 'b': return MakeNamed(len, kDown, kCtrl);
        case 'c': return MakeNamed(len, kRight, kCtrl);
        case 'd': return MakeNamed(len, kLeft, kCtrl);
        case 'M': return MakeKey(len, key::Enter);  // keypad Enter
        case 'X': return MakeKey(len, KeyCodeForChar('='));
        default: break;
    }
    // The application keypad: Esc O j .. Esc O y are * + , - . / 0 .. 9.
    if (c >= 'j' && c <= 'y') return MakeKey(len, KeyCodeForChar(static_cast<uint8_t>("*+,-./0123456789"[c - 'j'])));
    return MakeDrop(len);
}

// Esc P at pos: the answer to the start-up question for the cursor style
// ("Esc P 1 $ r 2 SP q Esc \") when it comes after the program stopped
// waiting for it, dropped whole; anything else is Alt+P.
Result ParseStatusReport(const std::string& s, size_t pos, bool timedOut) {
    const Result altP = MakeKey(2, AltKeyCode('P'));
    size_t i = pos + 2;
    while (i < s.size() && At(s, i) >= '0' && At(s, i) <= '9' && i - pos < 6) ++i;
    for (const char want : {'$', 'r'}) {
        if (i >= s.size()) return timedOut ? altP : MakeIncomplete();
        if (At(s, i) != static_cast<uint8_t>(want)) return altP;
        ++i;
    }
    for (; i < s.size(); ++i) {
        const uint8_t c = At(s, i);
        if (c == kEsc) {
            if (i + 1 >= s.size()) break;
            // Without its terminator the report ends here; the Esc is the
            // start of whatever follows.
            return At(s, i + 1) == '\\' ? MakeDrop(i + 2 - pos) : MakeDrop(i - pos);
        }
        if (c < 0x20 || c > 0x7E || i - pos > kMaxSequence) return MakeDrop(i - pos);
    }
    // A report cut short: no person types one, so it waits for its end, and
    // goes unseen once the Esc wait is over.
    return timedOut ? MakeDrop(s.size() - pos) : MakeIncomplete();
}

Result ParseEsc(const std::string& s, size_t pos, bool timedOut) {
    if (pos + 1 >= s.size()) return timedOut ? MakeKey(1, key::Esc) : MakeIncomplete();
    uint8_t c = At(s, pos + 1);
    if (c == '[') return ParseCsi(s, pos, timedOut);
    if (c == 'O') return ParseSs3(s, pos, timedOut);
    if (c == 'P') return ParseStatusReport(s, pos, timedOut);
    if (c == kEsc) {
        // Esc Esc [ A and the like: Alt with a named key (rxvt, and xterm
        // without modifier parameters). Esc Esc on its own is two Escs.
        if (pos + 2 >= s.size()) return timedOut ? MakeKey(1, key::Esc) : MakeIncomplete();
        uint8_t d = At(s, pos + 2);
        if (d != '[' && d != 'O') return MakeKey(1, key::Esc);
        Result inner = ParseEsc(s, pos + 1, timedOut);
        if (inner.kind == Result::Incomplete) return inner;
        if (inner.kind == Result::PasteStart) return MakeKey(1, key::Esc);  // the paste is not Alt's
        if (inner.kind == Result::Drop) return MakeOverlong(inner.len + 1, inner.discard);
        if (inner.named >= 0) return MakeNamed(inner.len + 1, inner.named, inner.mods | kAlt);
        if (inner.len > 2) return MakeKey(inner.len + 1, kIgnoredKey);  // Alt with a keypad character
        return MakeKey(1, key::Esc);  // Esc, then Alt+[ or Alt+O
    }
    // Alt with a key: Esc followed at once by the key's byte.
    if (c >= 0x80) {
        Utf8 u = ReadUtf8(s, pos + 1);
        if (u.kind == Utf8::Incomplete) return MakeIncomplete();
        if (u.kind == Utf8::Bad) return MakeKey(1, key::Esc);
        return MakeKey(u.len + 1, kIgnoredKey);
    }
    return MakeKey(2, AltKeyCode(c));
}

// The built-in decoding of whatever starts at the front.
Result ParseFront(const std::string& s, bool timedOut) {
    uint8_t b = At(s, 0);
    if (b == kEsc) return ParseEsc(s, 0, timedOut);
    switch (b) {
        case '\r':
        case '\n': return MakeKey(1, key::Enter);
        case '\t': return MakeKey(1, key::Tab);
        case 0x08:
        case 0x7F: return MakeKey(1, key::Backspace);
        default: break;
    }
    if (b < 0x80) return MakeKey(1, KeyCodeForChar(b));
    return ParseHighByte(s, 0);
}

}  // namespace

void AddKeySequence(KeyDecoder& d, const std::string& sequence, uint16_t code) {
    if (sequence.empty()) return;
    for (auto& e : d.extra) {
        if (e.first == sequence) {
            e.second = code;
            return;
        }
    }
    d.extra.emplace_back(sequence, code);
}

namespace {

std::string_view TailIntroducer(Tail t) {
    switch (t) {
        case Tail::AfterCsi: return "\x1b[";
        case Tail::AfterSs3: return "\x1bO";
        default: return "\x1b";
    }
}

// The bytes at the front as the rest of the sequence whose start went out
// as a key (see NextKey), decoded as if that start were still there.
Result ParseTail(const KeyDecoder& d) {
    std::string joined(TailIntroducer(d.tail));
    joined += d.pending;
    return ParseEsc(joined, 0, false);
}

}  // namespace

void FeedBytes(KeyDecoder& d, const char* bytes, size_t count, int64_t nowMs) {
    if (d.tail != Tail::None) {
        if (nowMs > d.tailUntilMs) {
            // Too late to be the rest of that key. A tail begun in time and
            // not ended goes; these bytes are keys of their own.
            if (!d.pending.empty() && ParseTail(d).kind == Result::Incomplete) d.pending.clear();
            if (d.pending.empty()) d.tail = Tail::None;
        } else {
            d.tailUntilMs = nowMs + kTailWindowMs;
        }
    }
    if (d.inPaste && nowMs - d.lastByteMs > kPasteIdleMs) d.inPaste = false;
    d.lastByteMs = nowMs;
    d.pending.append(bytes, count);
}

namespace {

// Drops the bytes of an overlong sequence as they come, by the rules that
// would have ended it had it come whole (ParseCsi, ParseSs3). False while
// the sequence goes on past the bytes at hand.
bool DiscardRest(KeyDecoder& d) {
    std::string& s = d.pending;
    size_t i = 0;
    auto within = [&](uint8_t lo, uint8_t hi) { return i < s.size() && At(s, i) >= lo && At(s, i) <= hi; };
    switch (d.discard) {
        case Discard::None:
            return true;
        case Discard::CsiParameters:
        case Discard::CsiParametersDollar:
            while (within(0x30, 0x3F)) ++i;
            if (i < s.size() && d.discard == Discard::CsiParametersDollar && At(s, i) == '$') {
                s.erase(0, i + 1);
                d.discard = Discard::None;
                return true;
            }
            if (i >= s.size()) break;
            d.discard = Discard::CsiIntermediates;
            [[fallthrough]];
        case Discard::CsiIntermediates:
        case Discard::Ss3Parameters:
            if (d.discard == Discard::Ss3Parameters) {
                while (i < s.size() && ((At(s, i) >= '0' && At(s, i) <= '9') || At(s, i) == ';')) ++i;
            } else {
                while (within(0x20, 0x2F)) ++i;
            }
            if (i >= s.size()) break;
            // A final byte ends the sequence and goes with it; any other
            // byte ends it too and is a key of its own.
            if (within(0x40, 0x7E)) ++i;
            s.erase(0, i);
            d.discard = Discard::None;
            return true;
    }
    s.clear();
    return false;
}

}  // namespace

namespace {

// The next character of a paste. False when the paste needs more bytes, or
// when its end mark has been taken (inPaste is then false).
bool NextPasted(KeyDecoder& d, uint16_t& code) {
    static constexpr std::string_view kEndMark = "\x1b[201~";
    std::string& s = d.pending;
    while (!s.empty()) {
        const uint8_t b = At(s, 0);
        if (b == kEsc) {
            const size_t n = std::min(s.size(), kEndMark.size());
            if (std::string_view(s).substr(0, n) == kEndMark.substr(0, n)) {
                if (n < kEndMark.size()) return false;  // the rest of the mark is on its way
                s.erase(0, n);
                d.inPaste = false;
                return false;
            }
            s.erase(0, 1);  // an Esc inside the text is a control character like the others
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            s.erase(0, 1);  // line breaks, tabs and other controls never act as keys
            continue;
        }
        if (b < 0x80) {
            s.erase(0, 1);
            code = PastedKey(b);
            return true;
        }
        Utf8 u = ReadUtf8(s, 0);
        if (u.kind == Utf8::Incomplete) return false;
        s.erase(0, u.len);
        if (u.kind == Utf8::Bad || u.cp < 0xA0) continue;  // no character, or a C1 control
        uint8_t c = UnicodeToCp437(u.cp);
        code = c ? PastedKey(c) : key::Untypeable;
        return true;
    }
    return false;
}

// Drops the rest of a sequence whose start was given up on. False while
// that rest may go on past the bytes at hand.
bool DropTail(KeyDecoder& d) {
    std::string& s = d.pending;
    if (d.tail == Tail::None || s.empty()) return true;
    if (d.tail == Tail::AfterEsc && s[0] != '[' && s[0] != 'O') {
        d.tail = Tail::None;
        return true;
    }
    Result r = ParseTail(d);
    if (r.kind == Result::Incomplete) return false;
    const size_t introducer = TailIntroducer(d.tail).size();
    d.tail = Tail::None;
    s.erase(0, std::max(r.len, introducer) - introducer);
    if (r.kind == Result::PasteStart) d.inPaste = true;
    d.discard = r.discard;
    return true;
}

}  // namespace

bool NextKey(KeyDecoder& d, bool escTimedOut, uint16_t& code) {
    std::string& s = d.pending;
    for (;;) {
        if (!DiscardRest(d)) {
            if (escTimedOut) d.discard = Discard::None;
            return false;
        }
        if (d.inPaste) {
            if (NextPasted(d, code)) return true;
            if (d.inPaste) return false;
            continue;
        }
        if (!DropTail(d)) return false;
        if (d.inPaste || d.discard != Discard::None) continue;
        if (s.empty()) return false;

        // Sequences terminfo names: the longest that matches, unless the
        // bytes may still become a longer one.
        size_t bestLen = 0;
        uint16_t bestCode = 0;
        bool prefixOfLonger = false;
        for (const auto& [seq, c] : d.extra) {
            if (seq.size() <= s.size()) {
                if (seq.size() > bestLen && s.compare(0, seq.size(), seq) == 0) {
                    bestLen = seq.size();
                    bestCode = c;
                }
            } else if (seq.compare(0, s.size(), s) == 0) {
                prefixOfLonger = true;
            }
        }
        Result r = ParseFront(s, escTimedOut);
        if (prefixOfLonger && !escTimedOut) return false;
        if (bestLen > 0) {
            if (r.kind == Result::Incomplete) {
                if (!escTimedOut) return false;
                r = MakeKey(bestLen, bestCode);
            } else if (r.len <= bestLen) {
                r = MakeKey(bestLen, bestCode);
            }
        }
        if (r.kind == Result::Incomplete) return false;
        if (escTimedOut && r.kind == Result::Key && r.len == s.size()) {
            // The wait ran out on a sequence's start: what comes next may
            // be its rest.
            Tail t = s == "\x1b" ? Tail::AfterEsc : s == "\x1b[" ? Tail::AfterCsi : s == "\x1bO" ? Tail::AfterSs3
                                                                                             : Tail::None;
            if (t != Tail::None) {
                d.tail = t;
                d.tailUntilMs = d.lastByteMs + kTailWindowMs;
            }
        }
        s.erase(0, std::max<size_t>(r.len, 1));
        if (r.kind == Result::PasteStart) {
            d.inPaste = true;
            continue;
        }
        if (r.discard != Discard::None) {
            d.discard = r.discard;
            continue;
        }
        if (r.kind == Result::Key && r.code != 0) {
            code = r.code;
            return true;
        }
    }
}
