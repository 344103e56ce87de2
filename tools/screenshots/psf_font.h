// Console fonts in the PC Screen Font formats (versions 1 and 2, gzipped
// or not), read into the 256 glyphs of code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The glyphs in code-page-437 order, each `height` rows of `rowBytes`
// bytes, the leftmost pixel in the top bit.
struct Cp437Font {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    std::vector<uint8_t> bits;
};

// Whether pixel (x, y) of the character's glyph is drawn in the foreground.
bool Ink(const Cp437Font& font, uint8_t ch, int x, int y);

// Reads a font from its bytes. A font with a Unicode table gives each byte
// the glyph of the character code page 437 shows for it, whatever order
// the font keeps; a byte the table lacks, or a font without a table, takes
// the glyph at its own position. False with a message for anything else
// than a whole font of at least 256 glyphs.
bool ParsePsfFont(const std::vector<uint8_t>& bytes, Cp437Font& font, std::string& error);

// Reads the file (through zlib, so that a .psf.gz needs no unpacking).
bool LoadPsfFont(const std::string& path, Cp437Font& font, std::string& error);
