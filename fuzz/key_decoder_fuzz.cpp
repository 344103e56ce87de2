// The terminal key decoder on any bytes: it never crashes or loops, every
// key it gives is one a PC keyboard can give, and how the bytes are split
// across reads does not change the keys.
//
// Input: a byte with the number of extra (terminfo) sequences (0..3), each
// as a length byte, its bytes and a key byte; a byte seeding the split;
// then the bytes the terminal sends.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/keyboard.h"
#include "terminal/key_decoder.h"

namespace {

// What ReadKey can hand on: a character with its key's scan code, or an
// extended key (character 0) with a scan code; or a pasted character, which
// is never a control character (127 there is the house, pasted as U+2302).
bool IsValidKey(uint16_t code) {
    const uint8_t ch = code & 0xFF;
    const uint8_t scan = code >> 8;
    if (IsPastedKey(code)) return ch >= 0x20;
    if (ch != 0) return code == KeyCodeForChar(ch);
    return scan != 0;
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// Takes keys until the decoder has none; each key takes at least one byte,
// so more keys than bytes fed means the decoder loops.
void Drain(KeyDecoder& d, bool timedOut, size_t bytesFed, std::vector<uint16_t>& keys, const std::string& input) {
    uint16_t code = 0;
    while (NextKey(d, timedOut, code)) {
        FUZZ_CHECK(IsValidKey(code), "invalid key code " + std::to_string(code) + " from " + Hex(input));
        keys.push_back(code);
        FUZZ_CHECK(keys.size() <= bytesFed, "more keys than bytes from " + Hex(input));
    }
}

KeyDecoder MakeDecoder(const std::vector<std::pair<std::string, uint16_t>>& extra) {
    KeyDecoder d;
    for (const auto& [seq, code] : extra) AddKeySequence(d, seq, code);
    return d;
}

// Chunk lengths of 1..8 bytes from a small generator, so that the fuzzer
// controls the split with one byte.
std::vector<size_t> Splits(uint8_t seed, size_t total) {
    std::vector<size_t> out;
    uint32_t state = seed * 2654435761u + 1;
    for (size_t done = 0; done < total;) {
        state = state * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(1 + ((state >> 16) % 8), total - done);
        out.push_back(n);
        done += n;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in{data, size};
    std::vector<std::pair<std::string, uint16_t>> extra;
    const int extraCount = TakeByte(in) % 4;
    for (int i = 0; i < extraCount; ++i) {
        std::string seq = TakeBytes(in, 1 + TakeByte(in) % 6);
        extra.emplace_back(seq, KeyForByte(TakeByte(in)));
    }
    const uint8_t splitSeed = TakeByte(in);
    const std::string bytes = TakeRest(in);

    // All bytes in one read, then the Esc wait running out.
    std::vector<uint16_t> whole;
    {
        KeyDecoder d = MakeDecoder(extra);
        FeedBytes(d, bytes.data(), bytes.size(), 0);
        Drain(d, false, bytes.size(), whole, bytes);
        Drain(d, true, bytes.size(), whole, bytes);
    }

    // The same bytes a few at a time, the wait never running out between
    // reads: a slow link must not change a single key.
    std::vector<uint16_t> split;
    {
        KeyDecoder d = MakeDecoder(extra);
        size_t fed = 0;
        for (size_t n : Splits(splitSeed, bytes.size())) {
            FeedBytes(d, bytes.data() + fed, n, 0);
            fed += n;
            Drain(d, false, fed, split, bytes);
        }
        Drain(d, true, fed, split, bytes);
    }
    FUZZ_CHECK(whole == split, "keys depend on how the bytes were split: " + Hex(bytes));

    // A pause after every read: only the rules above, no comparison, since
    // a pause after an Esc rightly makes it the Esc key. The pauses grow
    // from short to longer than the paste and split-key windows.
    {
        std::vector<uint16_t> paused;
        KeyDecoder d = MakeDecoder(extra);
        size_t fed = 0;
        int64_t ms = 0;
        for (size_t n : Splits(splitSeed, bytes.size())) {
            ms += 1 + static_cast<int64_t>(bytes[fed] & 0x7F) * 64;
            FeedBytes(d, bytes.data() + fed, n, ms);
            fed += n;
            Drain(d, false, fed, paused, bytes);
            Drain(d, true, fed, paused, bytes);
        }
    }

    // Plain typing (printable ASCII only, no terminfo sequences) is one key
    // per byte, each the character's own key.
    bool printable = extra.empty();
    for (unsigned char c : bytes) printable = printable && c >= 0x20 && c < 0x7F;
    if (printable) {
        FUZZ_CHECK(whole.size() == bytes.size(), "printable bytes lost or merged: " + Hex(bytes));
        for (size_t i = 0; i < bytes.size(); ++i) {
            FUZZ_CHECK(whole[i] == KeyCodeForChar(static_cast<uint8_t>(bytes[i])), "wrong key for " + Hex(bytes));
        }
    }
    return 0;
}
