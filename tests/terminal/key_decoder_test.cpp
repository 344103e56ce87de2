#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace {

using Keys = std::vector<uint16_t>;

// Bytes arriving at ms on the back end's clock; by default together with the
// bytes before them.
void Feed(KeyDecoder& d, const std::string& bytes, int64_t ms = -1) {
    FeedBytes(d, bytes.data(), bytes.size(), ms < 0 ? d.lastByteMs : ms);
}

// Takes every key that is complete without waiting.
void Drain(KeyDecoder& d, bool timedOut, Keys& out) {
    uint16_t code = 0;
    while (NextKey(d, timedOut, code)) out.push_back(code);
}

// All bytes at once, then what the Esc wait would give.
Keys Decode(const std::string& bytes, KeyDecoder d = {}) {
    Keys out;
    Feed(d, bytes);
    Drain(d, false, out);
    Drain(d, true, out);
    return out;
}

// One byte per read, decoding after each.
Keys DecodeSplit(const std::string& bytes, KeyDecoder d = {}) {
    Keys out;
    for (char c : bytes) {
        Feed(d, std::string(1, c));
        Drain(d, false, out);
    }
    Drain(d, true, out);
    return out;
}

std::string Hex(const Keys& keys) {
    std::string s;
    char buf[8];
    for (uint16_t k : keys) {
        std::snprintf(buf, sizeof buf, "%04X ", k);
        s += buf;
    }
    return s;
}

struct Case {
    const char* bytes;
    uint16_t code;
};

void ExpectTable(const char* terminal, const std::vector<Case>& table) {
    for (const Case& c : table) {
        std::string bytes = c.bytes;
        EXPECT_EQ(Hex(Decode(bytes)), Hex({c.code})) << terminal << ": " << testing::PrintToString(bytes);
        EXPECT_EQ(Hex(DecodeSplit(bytes)), Hex({c.code})) << terminal << " split: " << testing::PrintToString(bytes);
    }
}

TEST(TermInput, XtermKeys) {
    ExpectTable("xterm", {
                             {"\x1b[A", key::Up},     {"\x1b[B", key::Down},   {"\x1b[C", key::Right},
                             {"\x1b[D", key::Left},   {"\x1bOA", key::Up},     {"\x1bOB", key::Down},
                             {"\x1bOC", key::Right},  {"\x1bOD", key::Left},   {"\x1b[H", key::Home},
                             {"\x1b[F", key::End},    {"\x1bOH", key::Home},   {"\x1bOF", key::End},
                             {"\x1b[2~", key::Ins},   {"\x1b[3~", key::Del},   {"\x1b[5~", key::PgUp},
                             {"\x1b[6~", key::PgDn},  {"\x1bOP", key::F1},     {"\x1bOQ", 0x3C00},
                             {"\x1bOR", 0x3D00},      {"\x1bOS", 0x3E00},      {"\x1b[15~", 0x3F00},
                             {"\x1b[17~", 0x4000},    {"\x1b[18~", 0x4100},    {"\x1b[19~", 0x4200},
                             {"\x1b[20~", 0x4300},    {"\x1b[21~", key::F10},  {"\x7f", key::Backspace},
                             {"\r", key::Enter},      {"\n", key::Enter},      {"\t", key::Tab},
                             {"\x1b[Z", 0x0F00},      {"\x1b[23~", 0x8500},    {"\x1b[24~", 0x8600},
                             {"\x1bOM", key::Enter},  {"\x1bOk", 0x0D2B},      {"\x1bOm", 0x0C2D},
                         });
}

TEST(TermInput, Vt220Keys) {
    ExpectTable("vt220", {
                             {"\x1b[1~", key::Home},  // Find
                             {"\x1b[4~", key::End},   // Select
                             {"\x1b[2~", key::Ins},
                             {"\x1b[3~", key::Del},
                             {"\x1b[5~", key::PgUp},
                             {"\x1b[6~", key::PgDn},
                             {"\x1bOP", key::F1},
                             {"\x1b[21~", key::F10},
                             {"\x08", key::Backspace},
                             {"\x1b[A", key::Up},
                             {"\x1b[28~", kIgnoredKey},  // Help
                             {"\x1b[29~", kIgnoredKey},  // Do
                         });
}

TEST(TermInput, RxvtKeys) {
    ExpectTable("rxvt", {
                            {"\x1b[7~", key::Home},  {"\x1b[8~", key::End},   {"\x1b[11~", key::F1},
                            {"\x1b[12~", 0x3C00},    {"\x1b[13~", 0x3D00},    {"\x1b[14~", 0x3E00},
                            {"\x1b[15~", 0x3F00},    {"\x1b[a", 0xB000},      {"\x1b[b", 0xB100},
                            {"\x1b[c", 0xB300},      {"\x1b[d", 0xB200},      {"\x1bOa", 0x8D00},
                            {"\x1bOb", 0x9100},      {"\x1bOc", 0x7400},      {"\x1bOd", 0x7300},
                            {"\x1b[2^", 0x9200},     {"\x1b[3$", 0xB900},     {"\x1b[11^", 0x5E00},
                            {"\x1b[7^", 0x7700},     {"\x1b[8^", 0x7500},     {"\x1b[5^", 0x8400},
                            {"\x1b[6^", 0x7600},     {"\x1b[2@", 0x9200},     {"\x1b\x1b[A", 0x9800},
                            {"\x1b\x1b[D", 0x9B00},  {"\x1b\x1bOP", 0x6800},  {"\x1b\x1b[21~", 0x7100},
                        });
}

TEST(TermInput, LinuxConsoleKeys) {
    ExpectTable("linux", {
                             {"\x1b[[A", key::F1},   {"\x1b[[B", 0x3C00},    {"\x1b[[C", 0x3D00},
                             {"\x1b[[D", 0x3E00},    {"\x1b[[E", 0x3F00},    {"\x1b[17~", 0x4000},
                             {"\x1b[21~", key::F10}, {"\x1b[1~", key::Home}, {"\x1b[4~", key::End},
                             {"\x1b[2~", key::Ins},  {"\x1b[3~", key::Del},  {"\x1b[G", 0x4C00},
                             {"\x1b[A", key::Up},    {"\x7f", key::Backspace},
                         });
}

TEST(TermInput, TmuxAndScreenKeys) {
    ExpectTable("tmux/screen", {
                                   {"\x1b[1~", key::Home},  {"\x1b[4~", key::End},   {"\x1bOA", key::Up},
                                   {"\x1bOP", key::F1},     {"\x1b[1;5D", 0x7300},   {"\x1b[1;5C", 0x7400},
                                   {"\x1b[1;5A", 0x8D00},   {"\x1b[1;5B", 0x9100},   {"\x1b[1;5H", 0x7700},
                                   {"\x1b[1;5F", 0x7500},   {"\x1b[5;5~", 0x8400},   {"\x1b[6;5~", 0x7600},
                                   {"\x1b[2;5~", 0x9200},   {"\x1b[3;5~", 0x9300},   {"\x1b[1;2A", 0xB000},
                                   {"\x1b[1;3B", 0xA000},   {"\x1b[1;3D", 0x9B00},   {"\x1b[1;2P", 0x5400},
                                   {"\x1b[1;5P", 0x5E00},   {"\x1b[1;3P", 0x6800},   {"\x1b[1;2S", 0x5700},
                                   {"\x1b[15;2~", 0x5800},  {"\x1b[21;2~", 0x5D00},  {"\x1b[21;5~", 0x6700},
                                   {"\x1b[21;3~", 0x7100},  {"\x1b[15;5~", 0x6200},  {"\x1b[1;6A", 0x8D00},
                                   {"\x1b[1;9A", 0x9800},   {"\x1bO5A", 0x8D00},     {"\x1bO1;2P", 0x5400},
                                   {"\x1b[1;1A", key::Up},  {"\x1b[3;1~", key::Del},
                               });
}

// st in both keypad modes: before smkx (or after rmkx) some keys come as
// the editing commands they stand for; after smkx as terminfo lists them.
// Its Ctrl+Delete in normal mode, CSI M, cannot be told from a mouse report
// and is left to that.
TEST(TermInput, StKeysInBothKeypadModes) {
    ExpectTable("st normal mode", {
                                      {"\x1b[4h", key::Ins},   {"\x1b[P", key::Del},    {"\x1b[4l", 0xB800},
                                      {"\x1b[L", 0x9200},      {"\x1b[2K", 0xB900},     {"\x1b[H", key::Home},
                                      {"\x1b[2J", 0xB400},     {"\x1b[4~", key::End},   {"\x1b[K", 0xB500},
                                      {"\x1b[J", 0x7500},      {"\x1b[A", key::Up},     {"\x1b[5~", key::PgUp},
                                  });
    ExpectTable("st keypad transmit", {
                                          {"\x1b[2~", key::Ins},  {"\x1b[3~", key::Del},  {"\x1b[2;2~", 0xB800},
                                          {"\x1b[2;5~", 0x9200},  {"\x1b[3;2~", 0xB900},  {"\x1b[3;5~", 0x9300},
                                          {"\x1b[1~", key::Home}, {"\x1b[1;2H", 0xB400},  {"\x1b[1;2F", 0xB500},
                                          {"\x1b[1;5F", 0x7500},  {"\x1bOA", key::Up},    {"\x1b[6~", key::PgDn},
                                      });
    // Other modes and erasures are no keys; the F1 forms with a parameter stay F1.
    for (const char* seq : {"\x1b[2h", "\x1b[4;20h", "\x1b[3K", "\x1b[1J", "\x1b[3L"}) {
        EXPECT_EQ(Hex(Decode(std::string(seq) + "a")), Hex({0x1E61})) << testing::PrintToString(std::string(seq));
    }
    EXPECT_EQ(Hex(Decode("\x1b[1;2P")), Hex({0x5400}));
}

TEST(TermInput, ModifiedKeysAreNeverThePlainKeys) {
    struct Plain {
        std::string prefix, suffix;
        uint16_t code;
    };
    const std::vector<Plain> keys = {
        {"\x1b[1;", "A", key::Up},    {"\x1b[1;", "B", key::Down}, {"\x1b[1;", "C", key::Right},
        {"\x1b[1;", "D", key::Left},  {"\x1b[1;", "H", key::Home}, {"\x1b[1;", "F", key::End},
        {"\x1b[1;", "P", key::F1},    {"\x1b[2;", "~", key::Ins},  {"\x1b[3;", "~", key::Del},
        {"\x1b[5;", "~", key::PgUp},  {"\x1b[6;", "~", key::PgDn}, {"\x1b[21;", "~", key::F10},
        {"\x1b[1;", "~", key::Home},  {"\x1b[4;", "~", key::End},  {"\x1bO", "A", key::Up},
    };
    for (const Plain& k : keys) {
        for (int m = 2; m <= 16; ++m) {
            std::string bytes = k.prefix + std::to_string(m) + k.suffix;
            Keys got = Decode(bytes);
            ASSERT_EQ(got.size(), 1u) << testing::PrintToString(bytes);
            EXPECT_NE(got[0], k.code) << testing::PrintToString(bytes);
            EXPECT_EQ(got[0] & 0xFF, 0) << "still an extended key: " << testing::PrintToString(bytes);
            EXPECT_NE(got[0], key::Esc);
        }
    }
    // Shift+Tab is not Tab, Alt+Enter is not Enter, Alt+Backspace not Backspace.
    EXPECT_EQ(Hex(Decode("\x1b[Z")), Hex({0x0F00}));
    EXPECT_EQ(Hex(Decode("\x1b\r")), Hex({0x1C00}));
    EXPECT_EQ(Hex(Decode("\x1b\x7f")), Hex({0x0E00}));
}

TEST(TermInput, PrintableAndControlCharacters) {
    EXPECT_EQ(Hex(Decode("nN1! +-a")), Hex({0x316E, 0x314E, 0x0231, 0x0221, 0x3920, 0x0D2B, 0x0C2D, 0x1E61}));
    EXPECT_EQ(Hex(Decode("\x19")), Hex({key::CtrlY}));
    EXPECT_EQ(Hex(Decode("\x01")), Hex({0x1E01}));
    EXPECT_EQ(Hex(Decode(std::string(1, '\0'))), Hex({0x0300}));
}

TEST(TermInput, SplitFeedingGivesTheSameKeys) {
    const std::string mixed =
        "ab\x1b[A\x1bOP\x1b[1;5D\x1b[21~\xc3\xa9\x1b[[A\x1b[3$\x1bx\x1b\x1b[B\r\x7f\x1b[15;2~Z\x1b[?1;2c9";
    Keys whole = Decode(mixed);
    EXPECT_EQ(Hex(whole), Hex({0x1E61, 0x3062, key::Up, key::F1, 0x7300, key::F10, 0x0082, key::F1, 0xB900,
                               0x2D00, 0xA000, key::Enter, key::Backspace, 0x5800, 0x2C5A, 0x0A39}));
    EXPECT_EQ(Hex(DecodeSplit(mixed)), Hex(whole));
    // Split at every point into two reads.
    for (size_t cut = 1; cut < mixed.size(); ++cut) {
        KeyDecoder d;
        Keys out;
        Feed(d, mixed.substr(0, cut));
        Drain(d, false, out);
        Feed(d, mixed.substr(cut));
        Drain(d, false, out);
        Drain(d, true, out);
        EXPECT_EQ(Hex(out), Hex(whole)) << "cut at " << cut;
    }
}

TEST(TermInput, SeveralKeysInOneFeed) {
    EXPECT_EQ(Hex(Decode("\x1b[A\x1b[A\x1b[B")), Hex({key::Up, key::Up, key::Down}));
    EXPECT_EQ(Hex(Decode("Hello\r")), Hex({0x2348, 0x1265, 0x266C, 0x266C, 0x186F, key::Enter}));
    // A complete Esc sequence followed by a lone Esc: the sequence comes at
    // once, the Esc only after the wait.
    KeyDecoder d;
    Feed(d, "\x1b[B\x1b");
    Keys out;
    Drain(d, false, out);
    EXPECT_EQ(Hex(out), Hex({key::Down}));
    Drain(d, true, out);
    EXPECT_EQ(Hex(out), Hex({key::Down, key::Esc}));
}

TEST(TermInput, LoneEscOnlyAfterTheWait) {
    KeyDecoder d;
    Feed(d, "\x1b");
    uint16_t code = 0;
    EXPECT_FALSE(NextKey(d, false, code));
    EXPECT_EQ(d.pending, "\x1b");
    EXPECT_TRUE(NextKey(d, true, code));
    EXPECT_EQ(code, key::Esc);
    EXPECT_TRUE(d.pending.empty());
    EXPECT_FALSE(NextKey(d, true, code));

    // Sequence prefixes wait too.
    for (const char* prefix : {"\x1b[", "\x1bO", "\x1b[1", "\x1b[1;5", "\x1b[[", "\x1b\x1b", "\x1b\x1b["}) {
        KeyDecoder p;
        Feed(p, prefix);
        EXPECT_FALSE(NextKey(p, false, code)) << testing::PrintToString(std::string(prefix));
    }
    // Two Escs in one read are two Escs.
    EXPECT_EQ(Hex(Decode("\x1b\x1b")), Hex({key::Esc, key::Esc}));
    // Esc with nothing after the introducer yet, when the wait is over: Alt+[ / Alt+O.
    EXPECT_EQ(Hex(Decode("\x1b[")), Hex({0x1A00}));
    EXPECT_EQ(Hex(Decode("\x1bO")), Hex({0x1800}));
}

TEST(TermInput, SequencePastItsIntroducerWaitsForItsEnd) {
    // A slow link cut Ctrl+Left after the modifier: nothing leaks, even
    // after the Esc wait, and the rest completes the key.
    KeyDecoder d;
    Feed(d, "\x1b[1;5");
    uint16_t code = 0;
    EXPECT_FALSE(NextKey(d, false, code));
    EXPECT_FALSE(NextKey(d, true, code));
    Feed(d, "D");
    EXPECT_TRUE(NextKey(d, false, code));
    EXPECT_EQ(code, 0x7300);
    // A control byte ends a broken sequence; the byte is a key of its own.
    EXPECT_EQ(Hex(Decode("\x1b[1\r")), Hex({key::Enter}));
    EXPECT_EQ(Hex(Decode("\x1b[12\x1b[A")), Hex({key::Up}));
}

TEST(TermInput, AltKeys) {
    EXPECT_EQ(Hex(Decode("\x1bx")), Hex({0x2D00}));
    EXPECT_EQ(Hex(Decode("\x1bX")), Hex({0x2D00}));
    EXPECT_EQ(Hex(Decode("\x1bn")), Hex({0x3100}));  // not the N key: Confirm takes it as Yes
    EXPECT_EQ(Hex(Decode("\x1b" "1")), Hex({key::F1}));
    EXPECT_EQ(Hex(Decode("\x1b" "0")), Hex({key::F10}));
    EXPECT_EQ(Hex(Decode("\x1b" "2")), Hex({0x7900}));
    EXPECT_EQ(Hex(Decode("\x1b" "9")), Hex({0x8000}));
    EXPECT_EQ(Hex(Decode("\x1b-")), Hex({0x8200}));
    EXPECT_EQ(Hex(Decode("\x1b!")), Hex({kIgnoredKey}));
    EXPECT_EQ(Hex(Decode("\x1b\t")), Hex({0xA500}));
    EXPECT_EQ(Hex(Decode("\x1b\x19")), Hex({0x1500}));  // Ctrl+Alt+Y
    EXPECT_EQ(Hex(Decode("\x1b\xc3\xa9")), Hex({kIgnoredKey}));
    // Alt+Shift+P is not taken for the start of a terminal's report.
    EXPECT_EQ(Hex(Decode("\x1bPx")), Hex({0x1900, 0x2D78}));
    EXPECT_EQ(Hex(Decode("\x1bP1x")), Hex({0x1900, 0x0231, 0x2D78}));
    EXPECT_EQ(Hex(Decode("\x1bP1$x")), Hex({0x1900, 0x0231, 0x0524, 0x2D78}));
    // Every Alt key is an extended key: the program never sees a character.
    for (int c = 0x20; c < 0x7F; ++c) {
        if (c == '[' || c == 'O') continue;
        std::string bytes = {'\x1b', static_cast<char>(c)};
        Keys got = Decode(bytes);
        ASSERT_EQ(got.size(), 1u) << c;
        EXPECT_EQ(got[0] & 0xFF, 0) << c;
    }
}

TEST(TermInput, UnknownSequencesAreSwallowed) {
    for (const char* seq : {"\x1b[99~", "\x1b[?1;2c", "\x1b[201~", "\x1b[I", "\x1b[O", "\x1b[1;5X",
                            "\x1b[>0;95;0c", "\x1bOz", "\x1b[[Z", "\x1b[2 q", "\x1b[1;2;3;4;5;6m",
                            // the cursor style the program asked for at start, come too late
                            "\x1bP1$r2 q\x1b\\", "\x1bP0$r\x1b\\", "\x1bP1$r\x1b\\"}) {
        std::string bytes = std::string(seq) + "a";
        EXPECT_EQ(Hex(Decode(bytes)), Hex({0x1E61})) << testing::PrintToString(bytes);
        EXPECT_EQ(Hex(DecodeSplit(bytes)), Hex({0x1E61})) << testing::PrintToString(bytes);
    }
    // Parameters that never end are dropped once they are long.
    KeyDecoder d;
    std::string longOne = "\x1b[" + std::string(100, '1');
    Feed(d, longOne);
    Keys out;
    Drain(d, true, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.pending.empty());
    Feed(d, "x");
    Drain(d, false, out);
    EXPECT_EQ(Hex(out), Hex({0x2D78}));

    // An overlong sequence goes whole, up to its final byte, the same in one
    // read as one byte at a time; a byte that cannot be part of it ends it
    // and is a key of its own.
    const std::string params(60, '1');
    const std::string inter(30, '!');
    const struct {
        std::string bytes;
        Keys keys;
    } overlong[] = {
        {"\x1b[" + params + "Ax", {0x2D78}},
        {"\x1b[" + params + "$x", {0x2D78}},                // rxvt's "$" final
        {"\x1b[?" + params + "$Ax", {0x2D78}},              // "$" only an intermediate here
        {"\x1b[" + params + inter + "~x", {0x2D78}},
        {"\x1b[" + params + "\r", {key::Enter}},
        {"\x1b[" + inter + inter + "5u", {0x0635, 0x1675}},   // a parameter after intermediates
        {"\x1bO" + params + "Px", {0x2D78}},
        {"\x1b\x1b[" + params + "Bx", {0x2D78}},
    };
    for (const auto& c : overlong) {
        EXPECT_EQ(Hex(Decode(c.bytes)), Hex(c.keys)) << testing::PrintToString(c.bytes);
        EXPECT_EQ(Hex(DecodeSplit(c.bytes)), Hex(c.keys)) << "split: " << testing::PrintToString(c.bytes);
    }
}

TEST(TermInput, Utf8BecomesCodePage437) {
    EXPECT_EQ(Hex(Decode("\xc3\xa9")), Hex({0x0082}));               // é
    EXPECT_EQ(Hex(Decode("\xc3\xbc\xc3\x9f")), Hex({0x0081, 0x00E1}));  // ü ß
    EXPECT_EQ(Hex(Decode("\xe2\x96\x91")), Hex({0x00B0}));           // ░
    EXPECT_EQ(Hex(DecodeSplit("\xc3\xa9")), Hex({0x0082}));
    // The house is the character 127, never the Backspace that the byte
    // 0x7F is.
    EXPECT_EQ(Hex(Decode("\xe2\x8c\x82\x7f")), Hex({KeyCodeForChar(0x7F), key::Backspace}));
    EXPECT_EQ(Hex(DecodeSplit("\xe2\x8c\x82")), Hex({KeyCodeForChar(0x7F)}));
    EXPECT_EQ(Hex(Decode("\x1b[8962u")), Hex({KeyCodeForChar(0x7F)}));  // as kitty sends it
    EXPECT_EQ(Hex(Decode("\x1b[200~\xe2\x8c\x82\x7f\x1b[201~")), Hex({PastedKey(0x7F)}));
    // Not in code page 437: a key of its own that a field refuses with a beep.
    EXPECT_EQ(Hex(Decode("\xe2\x82\xac" "a")), Hex({key::Untypeable, 0x1E61}));      // €
    EXPECT_EQ(Hex(Decode("\xf0\x9f\x98\x80" "a")), Hex({key::Untypeable, 0x1E61}));  // an emoji
    EXPECT_EQ(Hex(Decode("\x1b[8364u")), Hex({key::Untypeable}));                       // € as kitty sends it
    // Bytes that are no UTF-8 are 8-bit meta keys (Alt with the low seven
    // bits), never characters.
    EXPECT_EQ(Hex(Decode("\xa9\xff\xc0\x80" "a")), Hex({kIgnoredKey, 0x0E00, kIgnoredKey, kIgnoredKey, 0x1E61}));
    EXPECT_EQ(Hex(Decode("\xc3" "a")), Hex({0x2E00, 0x1E61}));
    // A cut-short character waits even after the Esc wait.
    KeyDecoder d;
    Feed(d, "\xc3");
    uint16_t code = 0;
    EXPECT_FALSE(NextKey(d, true, code));
    Feed(d, "\xa9");
    EXPECT_TRUE(NextKey(d, false, code));
    EXPECT_EQ(code, 0x0082);
}

// Byte strings and the keys they give, in one read and one byte per read.
struct Sequence {
    std::string bytes;
    Keys keys;
};

void ExpectSequences(const char* what, const std::vector<Sequence>& table) {
    for (const Sequence& c : table) {
        EXPECT_EQ(Hex(Decode(c.bytes)), Hex(c.keys)) << what << ": " << testing::PrintToString(c.bytes);
        EXPECT_EQ(Hex(DecodeSplit(c.bytes)), Hex(c.keys)) << what << " split: " << testing::PrintToString(c.bytes);
    }
}

// Bytes as the back end reads them, at ms on its clock.
struct Arrival {
    std::string bytes;
    int64_t ms;
};

// What the back end hands on with an Esc wait of waitMs: after each read the
// keys that are complete, and when the next read is more than the wait away
// (or none comes), what the end of the wait gives.
Keys Arrive(const std::vector<Arrival>& arrivals, int64_t waitMs) {
    KeyDecoder d;
    Keys out;
    for (size_t i = 0; i < arrivals.size(); ++i) {
        Feed(d, arrivals[i].bytes, arrivals[i].ms);
        Drain(d, false, out);
        if (i + 1 == arrivals.size() || arrivals[i + 1].ms - arrivals[i].ms > waitMs) Drain(d, true, out);
    }
    return out;
}

struct TimedCase {
    const char* name;
    std::vector<Arrival> arrivals;
    int64_t waitMs;
    Keys keys;
};

void ExpectTimed(const std::vector<TimedCase>& table) {
    for (const TimedCase& c : table) EXPECT_EQ(Hex(Arrive(c.arrivals, c.waitMs)), Hex(c.keys)) << c.name;
}

TEST(TermInput, TheRestOfAKeyWhoseEscWasGivenUpOnIsDropped) {
    const int64_t late = kTailWindowMs + 1;
    const uint16_t bracket = KeyCodeForChar('[');
    ExpectTimed({
        {"Down byte by byte, 30 ms apart", {{"\x1b", 0}, {"[", 30}, {"B", 60}}, 20, {key::Esc}},
        {"the same within the wait", {{"\x1b", 0}, {"[", 30}, {"B", 60}}, 100, {key::Down}},
        {"the rest in one read", {{"\x1b", 0}, {"[B", 30}}, 20, {key::Esc}},
        {"SS3", {{"\x1b", 0}, {"OP", 40}}, 20, {key::Esc}},
        {"cut after the introducer", {{"\x1b[", 0}, {"B", 50}}, 20, {static_cast<uint16_t>(AltScanCode('[') << 8)}},
        {"cut after the introducer, SS3", {{"\x1bO", 0}, {"P", 50}}, 20, {static_cast<uint16_t>(AltScanCode('O') << 8)}},
        {"cut again after the modifier", {{"\x1b", 0}, {"[1;5", 30}, {"D", 60}}, 20, {key::Esc}},
        {"the Linux console's F1", {{"\x1b", 0}, {"[[A", 30}}, 20, {key::Esc}},
        {"keys typed after the rest", {{"\x1b", 0}, {"[Bxy", 30}}, 20, {key::Esc, KeyCodeForChar('x'), KeyCodeForChar('y')}},
        {"two Escs, then the rest", {{"\x1b\x1b", 0}, {"[B", 30}}, 20, {key::Esc, key::Esc}},
        {"a whole sequence is no rest", {{"\x1b", 0}, {"\x1b[B", 30}}, 20, {key::Esc, key::Down}},
        {"other bytes are keys", {{"\x1b", 0}, {"x[", 30}}, 20, {key::Esc, KeyCodeForChar('x'), bracket}},
        {"[ typed long after", {{"\x1b", 0}, {"[", late}}, 20, {key::Esc, bracket}},
        {"O typed long after", {{"\x1b", 0}, {"OP", late}}, 20, {key::Esc, KeyCodeForChar('O'), KeyCodeForChar('P')}},
        {"a rest that never ends goes", {{"\x1b", 0}, {"[1", 30}, {"x", 30 + late}}, 20, {key::Esc, KeyCodeForChar('x')}},
        {"the window follows the bytes", {{"\x1b", 0}, {"[", 400}, {"1;5", 800}, {"C", 1200}}, 20, {key::Esc}},
        {"a mouse report", {{"\x1b", 0}, {"[M !!", 30}}, 20, {key::Esc}},
        {"a paste", {{"\x1b", 0}, {"[200~ab\r\x1b[201~", 30}}, 20, {key::Esc, PastedKey('a'), PastedKey('b')}},
    });
}

TEST(TermInput, APasteGivesItsPrintableCharactersAsPasted) {
    const Keys abcd = {PastedKey('a'), PastedKey('b'), PastedKey('c'), PastedKey('d')};
    ExpectSequences("paste", {
        {"\x1b[200~ab\r\ncd\x1b[201~", abcd},
        {"\x1b[200~x\ty\x03\x19\x7f\x08\x1b[201~z", {PastedKey('x'), PastedKey('y'), KeyCodeForChar('z')}},
        // é, €, a C1 control, a byte that is no UTF-8
        {"\x1b[200~\xc3\xa9\xe2\x82\xac\xc2\x85\xb1!\x1b[201~", {PastedKey(0x82), key::Untypeable, PastedKey('!')}},
        // Sequences inside a paste are text; only the end mark ends it.
        {"\x1b[200~\x1b[A\x1b[20x\x1b[201~", {PastedKey('['), PastedKey('A'), PastedKey('['), PastedKey('2'),
                                                PastedKey('0'), PastedKey('x')}},
        {"\x1b[200~q\x1b[201~\x1b[B", {PastedKey('q'), key::Down}},
        {"\x1b[200~\x1b[201~\r", {key::Enter}},
        {"\x1b\x1b[200~a\x1b[201~", {key::Esc, PastedKey('a')}},
        {"\x1b[201~a", {KeyCodeForChar('a')}},  // an end without a start
    });
    ExpectTimed({
        {"the end mark cut by the Esc wait", {{"\x1b[200~ab\x1b[20", 0}, {"1~c", 50}}, 20,
         {PastedKey('a'), PastedKey('b'), KeyCodeForChar('c')}},
        {"a pause inside a paste", {{"\x1b[200~ab", 0}, {"c\x1b[201~d", kPasteIdleMs}}, 20,
         {PastedKey('a'), PastedKey('b'), PastedKey('c'), KeyCodeForChar('d')}},
        {"a lost end mark", {{"\x1b[200~ab", 0}, {"c", kPasteIdleMs + 1}}, 20,
         {PastedKey('a'), PastedKey('b'), KeyCodeForChar('c')}},
    });
}

// A mouse event as "kind button mods col,row": what a table row expects.
std::string Shown(const MouseEvent& e) {
    static const char* const kinds[] = {"press", "release", "drag", "wheel-up", "wheel-down"};
    static const char* const buttons[] = {"left", "middle", "right", "none"};
    return std::string(kinds[static_cast<int>(e.kind)]) + " " + buttons[static_cast<int>(e.button)] + " " +
           std::to_string(e.mods) + " " + std::to_string(e.col) + "," + std::to_string(e.row);
}

// The keys and, for each key::Mouse, its event, in order.
std::string MouseDecoding(const std::string& bytes, bool split) {
    KeyDecoder d;
    Keys keys;
    if (split) {
        for (char c : bytes) {
            Feed(d, std::string(1, c));
            Drain(d, false, keys);
        }
    } else {
        Feed(d, bytes);
        Drain(d, false, keys);
    }
    Drain(d, true, keys);
    std::string out;
    for (uint16_t k : keys) {
        if (k != key::Mouse) {
            out += Hex({k});
        } else if (!d.mice.empty()) {
            out += "[" + Shown(d.mice.front()) + "] ";
            d.mice.pop_front();
        } else {
            out += "[no event] ";
        }
    }
    return out + (d.mice.empty() ? "" : "(events left over)");
}

TEST(TermInput, MouseReportsGiveTheirEventsOrNothing) {
    const std::string a = Hex({KeyCodeForChar('a')});
    struct MouseCase {
        const char* what;
        std::string bytes;
        std::string want;  // "" for a report that gives nothing
    };
    const MouseCase table[] = {
        {"SGR press", "\x1b[<0;12;5M", "press left 0 12,5"},
        {"SGR release says its button", "\x1b[<2;12;5m", "release right 0 12,5"},
        {"SGR middle press", "\x1b[<1;1;1M", "press middle 0 1,1"},
        {"SGR drag", "\x1b[<32;13;5M", "drag left 0 13,5"},
        {"SGR wheel up and down", "\x1b[<64;40;9M\x1b[<65;40;9M", "wheel-up none 0 40,9] [wheel-down none 0 40,9"},
        {"Shift, Alt and Ctrl", "\x1b[<28;3;4M", "press left 7 3,4"},
        {"Ctrl with the wheel", "\x1b[<81;3;4M", "wheel-down none 4 3,4"},
        {"cells past 223 (no limit in SGR)", "\x1b[<0;300;200M", "press left 0 300,200"},
        {"X10 press (the button byte is a Space)", "\x1b[M !!", "press left 0 1,1"},
        {"X10 release does not say which", "\x1b[M#+%", "release none 0 11,5"},
        {"X10 wheel down", "\x1b[Ma\x30\x29", "wheel-down none 0 16,9"},
        {"X10 cells that look like UTF-8", "\x1b[M\x20\xc3\xa9", "press left 0 163,137"},
        {"X10 cells that look like meta keys", "\x1b[M\x22\xff\xb1", "press right 0 223,145"},
        {"X10 Ctrl+drag", "\x1b[MP\x21\x21", "drag left 4 1,1"},
        // What the program has no use for, and what no terminal sends.
        {"horizontal wheel", "\x1b[<66;3;4M", ""},
        {"buttons past the third", "\x1b[<128;3;4M", ""},
        {"motion with no button", "\x1b[<35;3;4M", ""},
        {"a release of the wheel", "\x1b[<64;3;4m", ""},
        {"SGR cell 0", "\x1b[<0;0;4M", ""},
        {"SGR with a part left out", "\x1b[<0;;4M", ""},
        {"SGR with two numbers", "\x1b[<0;4M", ""},
        {"SGR with four numbers", "\x1b[<0;4;4;4M", ""},
        {"SGR with an intermediate", "\x1b[<0;4;4 M", ""},
        {"SGR with another final", "\x1b[<0;4;4X", ""},
        {"X10 cell 0", "\x1b[M \x20\x21", ""},
        {"urxvt's form", "\x1b[32;12;5M", ""},
        {"focus in", "\x1b[I", ""},
        {"focus out", "\x1b[O", ""},
        {"Alt in front of a report", "\x1b\x1b[M !!", ""},
    };
    for (const MouseCase& c : table) {
        const std::string want = (c.want.empty() ? "" : "[" + c.want + "] ") + a;
        EXPECT_EQ(MouseDecoding(c.bytes + "a", false), want) << c.what;
        EXPECT_EQ(MouseDecoding(c.bytes + "a", true), want) << c.what << ", a byte at a time";
    }
    ExpectTimed({{"X10 cut by the Esc wait", {{"\x1b[M", 0}, {" !", 50}, {"!a", 100}}, 20,
                  {key::Mouse, KeyCodeForChar('a')}}});
    ExpectTimed({{"SGR cut by the Esc wait", {{"\x1b[<0;1", 0}, {"2;5", 50}, {"Ma", 100}}, 20,
                  {key::Mouse, KeyCodeForChar('a')}}});
}

TEST(TermInput, EightBitMetaKeysAreAltKeys) {
    ExpectSequences("meta", {
        {"\xb1", {key::F1}},   // Alt+1 with the high bit set
        {"\xb0", {key::F10}},  // Alt+0
        {"\xb2", {static_cast<uint16_t>(AltScanCode('2') << 8)}},
        {"\xf8", {static_cast<uint16_t>(AltScanCode('x') << 8)}},
        {"\xc1", {static_cast<uint16_t>(AltScanCode('A') << 8)}},
        {"\xe9" "a", {static_cast<uint16_t>(AltScanCode('i') << 8), KeyCodeForChar('a')}},
        {"\x8d", {0x1C00}},  // Alt+Enter
        // The same as UTF-8 of the C1 controls.
        {"\xc2\x8d", {0x1C00}},
        {"\xc2\x89", {0xA500}},  // Alt+Tab
        {"\xc2\x81", {static_cast<uint16_t>(AltScanCode('a') << 8)}},
        // "±" and "°" as UTF-8 are text: code page 437 has them.
        {"\xc2\xb1", {0x00F1}},
        {"\xc2\xb0", {0x00F8}},
    });
}

TEST(TermInput, TerminfoSequences) {
    KeyDecoder d;
    AddKeySequence(d, "\x1b[[J", key::F1);  // unknown to the built-in table
    AddKeySequence(d, "\x1b[25~", key::F10); // known there as something else: terminfo wins
    AddKeySequence(d, "\x1bOP", key::F1);    // the same as built in
    AddKeySequence(d, "\x1b[M~", key::Del);  // longer than the built-in match "\x1b[M"
    EXPECT_EQ(Hex(Decode("\x1b[[J", d)), Hex({key::F1}));
    EXPECT_EQ(Hex(DecodeSplit("\x1b[[J", d)), Hex({key::F1}));
    EXPECT_EQ(Hex(Decode("\x1b[25~", d)), Hex({key::F10}));
    EXPECT_EQ(Hex(Decode("\x1bOP\x1b[A", d)), Hex({key::F1, key::Up}));
    EXPECT_EQ(Hex(Decode("\x1b[M~", d)), Hex({key::Del}));
    EXPECT_EQ(Hex(DecodeSplit("\x1b[M~", d)), Hex({key::Del}));
    // A lone Esc still becomes Esc after the wait.
    EXPECT_EQ(Hex(Decode("\x1b", d)), Hex({key::Esc}));
    // Adding a sequence again replaces its code.
    AddKeySequence(d, "\x1b[[J", key::F10);
    EXPECT_EQ(d.extra.size(), 4u);
    EXPECT_EQ(Hex(Decode("\x1b[[J", d)), Hex({key::F10}));
}

TEST(KeyCodes, KeyCodeForChar) {
    EXPECT_EQ(KeyCodeForChar('n'), 0x316E);
    EXPECT_EQ(KeyCodeForChar('N'), 0x314E);
    EXPECT_EQ(KeyCodeForChar('y'), 0x1579);
    EXPECT_EQ(KeyCodeForChar('a'), 0x1E61);
    EXPECT_EQ(KeyCodeForChar('z'), 0x2C7A);
    EXPECT_EQ(KeyCodeForChar('1'), 0x0231);
    EXPECT_EQ(KeyCodeForChar('0'), 0x0B30);
    EXPECT_EQ(KeyCodeForChar('!'), 0x0221);
    EXPECT_EQ(KeyCodeForChar(' '), key::Space);
    EXPECT_EQ(KeyCodeForChar('+'), 0x0D2B);
    EXPECT_EQ(KeyCodeForChar('-'), 0x0C2D);
    EXPECT_EQ(KeyCodeForChar('='), 0x0D3D);
    EXPECT_EQ(KeyCodeForChar('~'), 0x297E);
    EXPECT_EQ(KeyCodeForChar('?'), 0x353F);
    EXPECT_EQ(KeyCodeForChar('|'), 0x2B7C);
    EXPECT_EQ(KeyCodeForChar('"'), 0x2822);
    EXPECT_EQ(KeyCodeForChar(27), key::Esc);
    EXPECT_EQ(KeyCodeForChar(13), key::Enter);
    EXPECT_EQ(KeyCodeForChar(9), key::Tab);
    EXPECT_EQ(KeyCodeForChar(8), key::Backspace);
    EXPECT_EQ(KeyCodeForChar(25), key::CtrlY);
    EXPECT_EQ(KeyCodeForChar(14), 0x310E);  // Ctrl+N: not the N key
    EXPECT_EQ(KeyCodeForChar(0x82), 0x0082);
    // Every printable character has a scan code and keeps its character.
    for (int c = 0x20; c < 0x7F; ++c) {
        uint16_t code = KeyCodeForChar(static_cast<uint8_t>(c));
        EXPECT_EQ(code & 0xFF, c);
        EXPECT_NE(code >> 8, 0) << c;
    }
    // Upper and lower case share the key.
    for (int c = 'a'; c <= 'z'; ++c) EXPECT_EQ(KeyCodeForChar(c) >> 8, KeyCodeForChar(c - 32) >> 8);
}

// The names the program compares keys with, against what the keys send:
// a name with a wrong code would pass every test that uses it on both sides.
TEST(KeyCodes, NamedKeysAreTheKeysTheyName) {
    ExpectTable("named", {
                             {"\x1bOQ", key::F2},      {"\x1bOR", key::F3},      {"\x1bOS", key::F4},
                             {"\x1b[15~", key::F5},    {"\x1b[17~", key::F6},    {"\x1b[18~", key::F7},
                             {"\x1b[19~", key::F8},    {"\x1b[20~", key::F9},    {"\x1b[Z", key::BackTab},
                             {"n", key::LowerN},       {"N", key::UpperN},       {"\x19", key::CtrlY},
                         });
}

TEST(KeyCodes, AltScanCode) {
    EXPECT_EQ(AltScanCode('a'), 0x1E);
    EXPECT_EQ(AltScanCode('A'), 0x1E);
    EXPECT_EQ(AltScanCode('q'), 0x10);
    EXPECT_EQ(AltScanCode('m'), 0x32);
    EXPECT_EQ(AltScanCode('1'), 0x78);
    EXPECT_EQ(AltScanCode('9'), 0x80);
    EXPECT_EQ(AltScanCode('0'), 0x81);
    EXPECT_EQ(AltScanCode('!'), 0);
    EXPECT_EQ(AltScanCode(0xE9), 0);
}

}  // namespace
