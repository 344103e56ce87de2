// The input decoder: turns the bytes a terminal sends into PC key codes.
// Pure: bytes go in, key codes come out; the back end does the reading and
// the waiting for a lone Esc.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "terminal/mouse_event.h"

// The code delivered for a key the program has no use for and DOS has no
// code of its own for (F13 and up, Alt with a punctuation character, ...):
// an extended key (character 0) whose scan code the program never tests.
// Keys such as Shift+arrows get codes of their own from the same unused
// range (0xB0..0xBB), so that no modified key ever reads as the plain key.
constexpr uint16_t kIgnoredKey = 0xFF00;

// Where the decoder stands inside a control sequence that grew too long
// and is being thrown away up to its end (see kMaxSequence in
// key_sequences.cpp).
enum class Discard : uint8_t {
    None,
    CsiParameters,        // parameters so far; "$" does not end it
    CsiParametersDollar,  // parameters so far; "$" would be rxvt's final byte
    CsiIntermediates,
    Ss3Parameters,
};

// What a lone Esc that was given up on may still be the start of, when the
// rest of its sequence comes late (see NextKey).
enum class Tail : uint8_t {
    None,
    AfterEsc,  // Esc went out as the Esc key
    AfterCsi,  // Esc [ went out as Alt+[
    AfterSs3,  // Esc O went out as Alt+O
};

// How long after the last byte the rest of a sequence whose Esc was given up
// on still counts as that rest: well above the gaps a loaded link puts into
// one key, well below the pause after which a person types "[" or "O" on
// purpose.
constexpr int64_t kTailWindowMs = 500;

// A paste arrives as one burst. Bytes that resume after a pause this long
// inside one come after a lost end mark: the paste is over.
constexpr int64_t kPasteIdleMs = 5000;

struct KeyDecoder {
    std::string pending;                                  // bytes not yet decoded
    std::vector<std::pair<std::string, uint16_t>> extra;  // sequences terminfo names
    Discard discard = Discard::None;
    bool inPaste = false;      // between the marks of a bracketed paste
    Tail tail = Tail::None;
    int64_t tailUntilMs = 0;   // bytes that arrive later are not the tail
    int64_t lastByteMs = 0;    // when the last bytes arrived
    // One report for each key::Mouse NextKey has given, oldest first, in
    // the terminal's own cells; whoever takes the codes takes these.
    std::deque<MouseEvent> mice;
};

// Adds a sequence (for example from terminfo's kf1) that decodes to code.
void AddKeySequence(KeyDecoder& d, const std::string& sequence, uint16_t code);

// nowMs is the back end's steady clock, in milliseconds, when the bytes were
// read: the decoder keeps no clock of its own, and the time tells the tail of
// a split sequence from keys a person types later.
void FeedBytes(KeyDecoder& d, const char* bytes, size_t count, int64_t nowMs);

// Takes the next complete key off the front of the pending bytes. When the
// bytes so far are the beginning of a longer sequence it returns false and
// waits for more, unless escTimedOut is set: then the pending Esc (and what
// follows it) is decoded as it stands, so a lone Esc becomes the Esc key.
// Two partial forms no person types as one key stay pending even then, until
// the byte that ends them arrives: a control sequence already past its
// introducer (Esc [ 1 ; 5 ...) and a UTF-8 character cut short; so a
// sequence split by a slow link never leaks its tail as typed characters.
//
// A link slower still splits a key before its introducer: Esc, then after
// the wait "[B". The Esc has gone out as the Esc key by then (nothing can
// call it back), but what follows it within kTailWindowMs and can continue
// the sequence ("[" or "O" and the rest up to the final byte) is dropped, so
// that the tail never types "[" and "B". Later bytes are keys again.
//
// The terminal's answers to the start-up question (Esc P 1 $ r ... Esc \ and
// Esc [ ? ... c) give nothing when they come too late to be waited for.
//
// A bracketed paste (Esc [ 200 ~ ... Esc [ 201 ~) gives its printable
// characters as PastedKey codes and drops its control characters and line
// breaks; the marks themselves give nothing.
//
// Bytes that are not UTF-8 are 8-bit meta keys (Alt with the byte's low
// seven bits), so Alt+1 and Alt+0 from a terminal that sets the high bit are
// F1 and F10; so are the C1 characters U+0080..U+009F, which no one types
// as text. The UTF-8 of "±" and "°" stays text: code page 437 has both.
// A well-formed character that code page 437 lacks gives key::Untypeable.
//
// A mouse report gives key::Mouse with the report appended to d.mice: the
// SGR form (Esc [ < b ; x ; y M or m) and the X10 form (Esc [ M and three
// bytes). Reports of what the program has no use for (buttons past the
// third, the horizontal wheel, motion with no button held) give nothing.
bool NextKey(KeyDecoder& d, bool escTimedOut, uint16_t& code);
