/*
 * Draws a text-mode grid as an indexed image. RenderGrid sizes the picture from the screen
 * constants and the font's cell, asks Ink about each pixel and stores an index into the copied
 * kVgaPalette, not a colour.
 */
#include "screenshots/screen_image.h"

#include "platform/screen.h"

// Bits 4, 2 and 1 of the index add red, green and blue, and 8 brightens: 4 is AA 00 00, 12 is FF
// 55 55. Index 6 breaks the pattern with half the green, giving brown.
const std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

IndexedImage RenderGrid(const uint8_t* grid, const Cp437Font& font) {
    IndexedImage image;
    image.width = kScreenCols * font.width;
    image.height = kScreenRows * font.height;
    image.palette.assign(kVgaPalette.begin(), kVgaPalette.end());
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int row = 0; row < kScreenRows; ++row)
        for (int col = 0; col < kScreenCols; ++col) {
            const uint8_t ch = grid[(row * kScreenCols + col) * 2];
            const uint8_t attr = grid[(row * kScreenCols + col) * 2 + 1];
            for (int y = 0; y < font.height; ++y) {
                uint8_t* px = image.pixels.data() + static_cast<size_t>(row * font.height + y) * image.width +
                              static_cast<size_t>(col) * font.width;
                // Attribute 0x1F draws ink in colour 15 on background 1.
                for (int x = 0; x < font.width; ++x) px[x] = Ink(font, ch, x, y) ? attr & 0x0F : attr >> 4;
            }
        }
    return image;
}
