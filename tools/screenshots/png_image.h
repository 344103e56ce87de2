// Palette images and the PNG files they are written as.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Rgb = std::array<uint8_t, 3>;

// One palette index per pixel, rows top to bottom.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<Rgb> palette;  // at most 256 colours
};

// The PNG bytes of the image: four bits a pixel when the palette has 16
// colours or fewer, else eight. The same image always gives the same bytes
// (no time stamp, one compression setting), so that a picture can be
// compared with the one committed before it.
std::vector<uint8_t> EncodePng(const IndexedImage& image);

// Writes the bytes to the file, replacing it. False with a message.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
