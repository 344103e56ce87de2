#include "data/text_fold.h"

#include <array>

namespace {

// Code page 437's letters by case: ASCII and the accented capitals that
// have a small letter beside them (many have none in this code page).
constexpr std::array<uint8_t, 256> BuildFoldTable() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(c - 'A' + 'a');
    constexpr uint8_t pairs[][2] = {
        {0x80, 0x87},  // C cedilla
        {0x9A, 0x81},  // U diaeresis
        {0x90, 0x82},  // E acute
        {0x8E, 0x84},  // A diaeresis
        {0x8F, 0x86},  // A ring
        {0x92, 0x91},  // AE
        {0x99, 0x94},  // O diaeresis
        {0xA5, 0xA4},  // N tilde
    };
    for (const auto& p : pairs) t[p[0]] = p[1];
    return t;
}
constexpr std::array<uint8_t, 256> kFold = BuildFoldTable();

}  // namespace

char FoldedChar(char c) { return static_cast<char>(kFold[static_cast<uint8_t>(c)]); }

std::string FoldCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldedChar(c);
    return out;
}

void FoldCaseFrom(std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) text[i] = static_cast<char>(kFold[static_cast<uint8_t>(text[i])]);
}
