#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Decodes one UTF-8 character; -1 when s is not exactly one well-formed one.
long DecodeOne(const std::string& s) {
    if (s.empty()) return -1;
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    size_t len = b(0) < 0x80 ? 1 : (b(0) & 0xE0) == 0xC0 ? 2 : (b(0) & 0xF0) == 0xE0 ? 3 : 0;
    if (len == 0 || s.size() != len) return -1;
    if (len == 1) return b(0);
    long c = b(0) & (len == 2 ? 0x1F : 0x0F);
    for (size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80) return -1;
        c = (c << 6) | (b(i) & 0x3F);
    }
    if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800)) return -1;  // overlong
    return c;
}

std::string Range(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += Cp437ToUtf8(static_cast<uint8_t>(i));
    return s;
}

TEST(Cp437, KnownEntries) {
    EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
    EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');  // ☺
    EXPECT_EQ(Cp437ToUnicode(0x41), U'A');
    EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');  // ⌂
    EXPECT_EQ(Cp437ToUnicode(0xB1), U'\u2592');  // ▒
    EXPECT_EQ(Cp437ToUnicode(0xDA), U'\u250C');  // ┌
    EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');  // ß
    EXPECT_EQ(Cp437ToUnicode(0xF9), U'\u2219');  // ∙
    EXPECT_EQ(Cp437ToUnicode(0xFA), U'\u00B7');  // ·
    EXPECT_EQ(Cp437ToUnicode(0xFB), U'\u221A');  // √
    EXPECT_EQ(Cp437ToUnicode(0xFE), U'\u25A0');  // ■
    EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');  // no-break space
    EXPECT_EQ(Cp437ToUtf8(0x00), " ");
    EXPECT_EQ(Cp437ToUtf8(0xB1), "\xE2\x96\x92");
    EXPECT_EQ(Cp437ToUtf8(0xE1), "\xC3\x9F");
}

// The whole table against the standard one (the graphic characters of
// 0x01-0x1F as the PC draws them; 0x80-0xFF as in Python's cp437 codec).
TEST(Cp437, WholeTable) {
    EXPECT_EQ(Range(0x01, 0x1F), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
    std::string ascii;
    for (int i = 0x20; i < 0x7F; ++i) ascii += static_cast<char>(i);
    EXPECT_EQ(Range(0x20, 0x7E), ascii);
    std::string everyByte;
    for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
    EXPECT_EQ(Cp437TextToUtf8(everyByte), Range(0x00, 0xFF));
    EXPECT_EQ(Range(0x7F, 0xFF),
              "⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
              "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");
}

// Every byte is one well-formed UTF-8 character that agrees with
// Cp437ToUnicode and is never a control (C0, DEL or C1); 1-255 are distinct.
TEST(Cp437, Utf8IsPrintableAndConsistent) {
    std::set<long> seen;
    for (int i = 0; i < 256; ++i) {
        const long c = DecodeOne(Cp437ToUtf8(static_cast<uint8_t>(i)));
        ASSERT_EQ(c, static_cast<long>(Cp437ToUnicode(static_cast<uint8_t>(i)))) << "byte " << i;
        EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "control for byte " << i;
        if (i > 0) seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 255u);
}

}  // namespace
