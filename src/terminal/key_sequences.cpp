// The escape sequences of the input decoder: ECMA-48 CSI "Esc [", SS3
// "Esc O", the Linux console's "Esc [ [", rxvt's own endings, the mouse
// reports and status reports no key sends, and Alt as an Esc in front of a
// key; with the characters and control bytes that start no sequence.
#include <algorithm>
#include <optional>
#include <vector>

#include "terminal/key_codes.h"
#include "terminal/key_decoder_internal.h"

namespace {

// Bytes from 0x80 up at the front, outside an Esc sequence: a character, or
// a byte that is no UTF-8 at all. A terminal sends those for Alt with the
// high bit set (xterm without metaSendsEscape in an 8-bit locale: Alt+1 is
// the byte 0xB1); since the screen is written as UTF-8 the terminal cannot
// be one whose text is 8-bit.
Decoded ParseHighByte(const std::string& s, size_t pos) {
    Utf8Char u = ReadUtf8(s, pos);
    if (u.kind == Utf8Char::Incomplete) return MakeIncomplete();
    if (u.kind == Utf8Char::Bad) return MakeKey(1, AltKeyCode(static_cast<uint8_t>(ByteAt(s, pos) & 0x7F)));
    return MakeKey(u.len, TypedCharacter(u.cp));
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
Decoded ParseLinuxConsoleFKey(const std::string& s, size_t pos) {
    const size_t i = pos + 3;
    if (i >= s.size()) return MakeIncomplete();
    const uint8_t c = ByteAt(s, i);
    if (c >= 'A' && c <= 'E') return MakeNamed(4, kF1 + (c - 'A'), 0);
    if (c >= 0x40 && c <= 0x7E) return MakeDrop(4);
    return MakeDrop(3);
}

// The event a report's button number stands for (xterm's encoding, the same
// in the X10 and the SGR forms): the button in the low two bits, Shift 4,
// Alt 8, Ctrl 16, motion 32, the wheel 64, the buttons past the third 128.
// release is the SGR form's final "m"; in the X10 form a release is button
// 3, which does not say which button went up. False for what the program
// has no use for.
bool MouseFromButton(long cb, bool release, MouseEvent& e) {
    if (cb < 0 || cb >= 128) return false;
    const int low = static_cast<int>(cb & 3);
    e.mods = (cb & 4 ? kMouseShift : 0) | (cb & 8 ? kMouseAlt : 0) | (cb & 16 ? kMouseCtrl : 0);
    if (cb & 64) {
        if (low > 1 || release) return false;  // the horizontal wheel
        e.kind = low == 0 ? MouseKind::WheelUp : MouseKind::WheelDown;
        e.button = MouseButton::None;
        return true;
    }
    e.button = static_cast<MouseButton>(low);
    if (cb & 32) {
        e.kind = MouseKind::Drag;
        return low != 3;  // motion with no button held
    }
    if (release || low == 3) {
        e.kind = MouseKind::Release;
        return true;
    }
    e.kind = MouseKind::Press;
    return true;
}

// Esc [ M at pos: an X10 or normal mouse report, from a terminal that does
// not know the SGR form. Three raw bytes follow (button, column and row,
// each plus 32, up to 0xFF), whatever they look like. Taken as characters,
// the button would be a Space.
Decoded ParseMouseReport(const std::string& s, size_t pos) {
    constexpr size_t kReportLen = 6;  // Esc [ M and the three bytes
    if (s.size() < pos + kReportLen) return MakeIncomplete();
    MouseEvent e;
    const int col = ByteAt(s, pos + 4) - 32, row = ByteAt(s, pos + 5) - 32;
    if (col < 1 || row < 1 || !MouseFromButton(ByteAt(s, pos + 3) - 32, false, e)) return MakeDrop(kReportLen);
    e.col = col;
    e.row = row;
    return MakeMouse(kReportLen, e);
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
std::optional<Decoded> FrameCsi(const std::string& s, size_t pos, CsiFrame& frame) {
    const size_t i = pos + 2;
    const bool privateMarker = ByteAt(s, i) >= 0x3C && ByteAt(s, i) <= 0x3F;
    size_t j = i;
    while (j < s.size() && ByteAt(s, j) >= 0x30 && ByteAt(s, j) <= 0x3F) ++j;
    frame.paramStart = i;
    frame.paramEnd = j;
    const bool dollarEnds = !privateMarker && frame.paramEnd > frame.paramStart;
    if (j < s.size() && ByteAt(s, j) == '$' && dollarEnds) {
        frame.final = '$';
    } else {
        while (j < s.size() && ByteAt(s, j) >= 0x20 && ByteAt(s, j) <= 0x2F) ++j;
        if (j >= s.size()) {
            if (j - pos > kMaxSequence) {
                return MakeOverlong(j - pos, j > frame.paramEnd ? Discard::CsiIntermediates
                                             : dollarEnds       ? Discard::CsiParametersDollar
                                                                : Discard::CsiParameters);
            }
            return MakeIncomplete();
        }
        const uint8_t c = ByteAt(s, j);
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
        const uint8_t c = ByteAt(s, k);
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
std::optional<Decoded> EditingCommandKey(uint8_t final, const std::vector<long>& params, size_t len) {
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
Decoded TildeKey(uint8_t final, const std::vector<long>& params, size_t len) {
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
Decoded LetterKey(int named, const std::vector<long>& params, size_t len) {
    long m = params.size() >= 2 ? Param(params, 1, 1) : Param(params, 0, 1);
    if (named == kBackTab && params.size() < 2) m = 1;
    return MakeNamed(len, named, ModsFromParam(static_cast<int>(m)));
}

// The key a whole control sequence stands for, by its final byte.
Decoded CsiKey(uint8_t final, const std::vector<long>& params, size_t len) {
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

// Esc [ < at pos: an SGR mouse report, "Esc [ < b ; x ; y M" for a press,
// a drag or a wheel notch and "... m" for a release. Framed as any private
// sequence, so that one cut short waits and garbage goes whole.
Decoded ParseSgrMouse(const std::string& s, size_t pos) {
    CsiFrame frame;
    const std::optional<Decoded> framed = FrameCsi(s, pos, frame);
    if (!framed || framed->kind != Decoded::Drop) return framed ? *framed : MakeDrop(frame.len);
    const bool ends = (frame.final == 'M' || frame.final == 'm') && framed->len == frame.paramEnd + 1 - pos;
    std::vector<long> params;
    frame.paramStart += 1;  // past the "<"
    if (!ends || !ReadCsiParameters(s, frame, params) || params.size() != 3) return *framed;
    MouseEvent e;
    if (params[1] < 1 || params[2] < 1 || !MouseFromButton(params[0], frame.final == 'm', e)) return *framed;
    e.col = static_cast<int>(params[1]);
    e.row = static_cast<int>(params[2]);
    return MakeMouse(framed->len, e);
}

// Esc [ ... at pos (s[pos+1] is '[').
Decoded ParseCsi(const std::string& s, size_t pos, bool timedOut) {
    const size_t i = pos + 2;
    if (i >= s.size()) {
        // "Esc [" and nothing more: Alt+[ when nothing followed in time.
        return timedOut ? MakeKey(2, static_cast<uint16_t>(AltScanCode('[') << 8)) : MakeIncomplete();
    }
    if (ByteAt(s, i) == '[') return ParseLinuxConsoleFKey(s, pos);
    if (ByteAt(s, i) == 'M') return ParseMouseReport(s, pos);
    if (ByteAt(s, i) == '<') return ParseSgrMouse(s, pos);
    CsiFrame frame;
    if (const std::optional<Decoded> notAKey = FrameCsi(s, pos, frame)) return *notAKey;
    std::vector<long> params;
    if (!ReadCsiParameters(s, frame, params)) return MakeDrop(frame.len);
    if (const std::optional<Decoded> command = EditingCommandKey(frame.final, params, frame.len)) return *command;
    return CsiKey(frame.final, params, frame.len);
}

// Esc O ... at pos (s[pos+1] is 'O').
Decoded ParseSs3(const std::string& s, size_t pos, bool timedOut) {
    size_t i = pos + 2;
    if (i >= s.size()) {
        return timedOut ? MakeKey(2, static_cast<uint16_t>(AltScanCode('O') << 8)) : MakeIncomplete();
    }
    // Some terminals put a modifier in: Esc O 5 A, Esc O 1 ; 5 P.
    size_t j = i;
    long last = -1;
    long cur = -1;
    while (j < s.size() && ((ByteAt(s, j) >= '0' && ByteAt(s, j) <= '9') || ByteAt(s, j) == ';')) {
        if (ByteAt(s, j) == ';') {
            last = cur;
            cur = -1;
        } else {
            cur = std::min<long>((cur < 0 ? 0 : cur) * 10 + (ByteAt(s, j) - '0'), 0x7FFFFFF);
        }
        ++j;
    }
    if (j >= s.size()) {
        if (j - pos > kMaxSequence) return MakeOverlong(j - pos, Discard::Ss3Parameters);
        return MakeIncomplete();
    }
    if (cur >= 0) last = cur;
    uint8_t c = ByteAt(s, j);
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
Decoded ParseStatusReport(const std::string& s, size_t pos, bool timedOut) {
    const Decoded altP = MakeKey(2, AltKeyCode('P'));
    size_t i = pos + 2;
    while (i < s.size() && ByteAt(s, i) >= '0' && ByteAt(s, i) <= '9' && i - pos < 6) ++i;
    for (const char want : {'$', 'r'}) {
        if (i >= s.size()) return timedOut ? altP : MakeIncomplete();
        if (ByteAt(s, i) != static_cast<uint8_t>(want)) return altP;
        ++i;
    }
    for (; i < s.size(); ++i) {
        const uint8_t c = ByteAt(s, i);
        if (c == kEsc) {
            if (i + 1 >= s.size()) break;
            // Without its terminator the report ends here; the Esc is the
            // start of whatever follows.
            return ByteAt(s, i + 1) == '\\' ? MakeDrop(i + 2 - pos) : MakeDrop(i - pos);
        }
        if (c < 0x20 || c > 0x7E || i - pos > kMaxSequence) return MakeDrop(i - pos);
    }
    // A report cut short: no person types one, so it waits for its end, and
    // goes unseen once the Esc wait is over.
    return timedOut ? MakeDrop(s.size() - pos) : MakeIncomplete();
}

}  // namespace

Decoded ParseEsc(const std::string& s, size_t pos, bool timedOut) {
    if (pos + 1 >= s.size()) return timedOut ? MakeKey(1, key::Esc) : MakeIncomplete();
    uint8_t c = ByteAt(s, pos + 1);
    if (c == '[') return ParseCsi(s, pos, timedOut);
    if (c == 'O') return ParseSs3(s, pos, timedOut);
    if (c == 'P') return ParseStatusReport(s, pos, timedOut);
    if (c == kEsc) {
        // Esc Esc [ A and the like: Alt with a named key (rxvt, and xterm
        // without modifier parameters). Esc Esc on its own is two Escs.
        if (pos + 2 >= s.size()) return timedOut ? MakeKey(1, key::Esc) : MakeIncomplete();
        uint8_t d = ByteAt(s, pos + 2);
        if (d != '[' && d != 'O') return MakeKey(1, key::Esc);
        Decoded inner = ParseEsc(s, pos + 1, timedOut);
        if (inner.kind == Decoded::Incomplete) return inner;
        if (inner.kind == Decoded::PasteStart) return MakeKey(1, key::Esc);  // the paste is not Alt's
        if (inner.kind == Decoded::Drop) return MakeOverlong(inner.len + 1, inner.discard);
        if (inner.code == key::Mouse) return MakeDrop(inner.len + 1);  // no terminal sends Alt with one
        if (inner.named >= 0) return MakeNamed(inner.len + 1, inner.named, inner.mods | kAlt);
        if (inner.len > 2) return MakeKey(inner.len + 1, kIgnoredKey);  // Alt with a keypad character
        return MakeKey(1, key::Esc);  // Esc, then Alt+[ or Alt+O
    }
    // Alt with a key: Esc followed at once by the key's byte.
    if (c >= 0x80) {
        Utf8Char u = ReadUtf8(s, pos + 1);
        if (u.kind == Utf8Char::Incomplete) return MakeIncomplete();
        if (u.kind == Utf8Char::Bad) return MakeKey(1, key::Esc);
        return MakeKey(u.len + 1, kIgnoredKey);
    }
    return MakeKey(2, AltKeyCode(c));
}

Decoded ParseFront(const std::string& s, bool timedOut) {
    uint8_t b = ByteAt(s, 0);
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
