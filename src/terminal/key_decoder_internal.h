// What the units of the input decoder share among themselves: the codes
// and characters (key_characters.cpp), the escape sequences
// (key_sequences.cpp) and the byte queue (key_decoder.cpp). Nothing outside
// them includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/key_decoder.h"
#include "terminal/mouse_event.h"

inline constexpr uint8_t kEsc = 0x1B;

// Modifier bits as the decoder keeps them.
inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;

// The keys that have DOS codes with and without modifiers.
enum Named : int {
    kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
    kCenter,   // keypad 5 without Num Lock
    kBackTab,  // Shift+Tab
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
    kFOther,   // F13 and up, Help, Do, ...: nothing on a PC keyboard
    kNamedCount
};

// ---- key_characters.cpp ----

// The code of a named key with modifiers: its DOS scan code, or one of the
// stand-ins from 0xB0..0xBB where DOS has none of its own.
uint16_t NamedKeyCode(int named, int mods);

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8); kitty
// adds Super, Hyper, ... above. Everything but Shift and Ctrl counts as Alt:
// some modifier, never none.
int ModsFromParam(int m);

// Unicode to code page 437, for the bytes 0x80..0xFF and the house 0x7F (the
// characters below are ASCII, or the PC's graphics for control bytes, which
// are not typed).
uint8_t UnicodeToCp437(char32_t cp);

// The byte at i, as the number it is.
inline uint8_t ByteAt(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }

// A UTF-8 character at pos: its code point and length, or Bad when the byte
// at pos does not begin a well-formed character.
struct Utf8Char {
    enum Kind { Incomplete, Bad, Char } kind;
    size_t len;
    char32_t cp;
};

Utf8Char ReadUtf8(const std::string& s, size_t pos);

// Alt with the key that sends c (Esc c, or c with the high bit set).
uint16_t AltKeyCode(uint8_t c);

// A character typed as UTF-8. The C1 controls U+0080..U+009F are nobody's
// text: they are what a terminal that sets the high bit for Alt sends for
// Alt with a control key, encoded as UTF-8.
uint16_t TypedCharacter(char32_t cp);

// A key given as a character code with modifiers (xterm's modifyOtherKeys
// "CSI 27;m;c~", kitty's "CSI c;m u"). Terminals send these only when asked,
// which this program never does; decoded all the same, so that a terminal
// that sends them anyway types the right characters.
uint16_t CodeForCharWithMods(long c, int mods);

// What one look at the front of the queue found.
struct Decoded {
    enum Kind { Incomplete, Key, Drop, PasteStart } kind = Drop;
    size_t len = 0;      // bytes taken (Key, Drop)
    uint16_t code = 0;   // Key; 0 means "take the bytes but deliver nothing"
    int named = -1;      // Key from a named-key sequence: which key ...
    int mods = 0;        // ... with which modifiers (for Esc-prefixed Alt forms)
    Discard discard = Discard::None;  // Drop of an overlong sequence's start: how to go on
    MouseEvent mouse{};  // Key with code key::Mouse: the report
};

inline Decoded MakeIncomplete() { return Decoded{Decoded::Incomplete, 0, 0, -1, 0}; }
inline Decoded MakeDrop(size_t len) { return Decoded{Decoded::Drop, len, 0, -1, 0}; }
inline Decoded MakeKey(size_t len, uint16_t code) { return Decoded{Decoded::Key, len, code, -1, 0}; }
inline Decoded MakeNamed(size_t len, int named, int mods) {
    return Decoded{Decoded::Key, len, NamedKeyCode(named, mods), named, mods};
}
inline Decoded MakeOverlong(size_t len, Discard rest) { return Decoded{Decoded::Drop, len, 0, -1, 0, rest}; }
inline Decoded MakePasteStart(size_t len) { return Decoded{Decoded::PasteStart, len, 0, -1, 0}; }
inline Decoded MakeMouse(size_t len, const MouseEvent& e) {
    return Decoded{Decoded::Key, len, key::Mouse, -1, 0, Discard::None, e};
}

// ---- key_sequences.cpp ----

// The key (or what else) an Esc at pos begins: s[pos] is the Esc.
Decoded ParseEsc(const std::string& s, size_t pos, bool timedOut);

// The built-in decoding of whatever starts at the front.
Decoded ParseFront(const std::string& s, bool timedOut);
