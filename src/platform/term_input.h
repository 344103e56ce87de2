// The input decoder: turns the bytes a terminal sends into PC key codes.
// Pure: bytes go in, key codes come out; the back end does the reading and
// the waiting for a lone Esc.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The code delivered for a key the program has no use for and DOS has no
// code of its own for (F13 and up, Alt with a punctuation character, ...):
// an extended key (character 0) whose scan code the program never tests.
// Keys such as Shift+arrows get codes of their own from the same unused
// range (0xB0..0xBB), so that no modified key ever reads as the plain key.
constexpr uint16_t kIgnoredKey = 0xFF00;

// Where the decoder stands inside a control sequence that grew too long
// and is being thrown away up to its end (see kMaxSequence in the .cpp).
enum class Discard : uint8_t {
    None,
    CsiParameters,        // parameters so far; "$" does not end it
    CsiParametersDollar,  // parameters so far; "$" would be rxvt's final byte
    CsiIntermediates,
    Ss3Parameters,
};

struct KeyDecoder {
    std::string pending;                                  // bytes not yet decoded
    std::vector<std::pair<std::string, uint16_t>> extra;  // sequences terminfo names
    Discard discard = Discard::None;
};

// Adds a sequence (for example from terminfo's kf1) that decodes to code.
void AddKeySequence(KeyDecoder& d, const std::string& sequence, uint16_t code);

void FeedBytes(KeyDecoder& d, const char* bytes, size_t count);

// Takes the next complete key off the front of the pending bytes. When the
// bytes so far are the beginning of a longer sequence it returns false and
// waits for more, unless escTimedOut is set: then the pending Esc (and what
// follows it) is decoded as it stands, so a lone Esc becomes the Esc key.
// Two partial forms no person types as one key stay pending even then, until
// the byte that ends them arrives: a control sequence already past its
// introducer (Esc [ 1 ; 5 ...) and a UTF-8 character cut short; so a
// sequence split by a slow link never leaks its tail as typed characters.
bool NextKey(KeyDecoder& d, bool escTimedOut, uint16_t& code);
