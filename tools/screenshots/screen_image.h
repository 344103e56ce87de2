// The text screen as a PC's VGA shows it: 80 x 25 cells of a console font
// in the sixteen colours of its palette.
#pragma once

#include <array>
#include <cstdint>

#include "screenshots/png_image.h"
#include "screenshots/psf_font.h"

// The VGA's sixteen text colours, in the order of the attribute's nibbles.
extern const std::array<Rgb, 16> kVgaPalette;

// The grid (character and attribute for each cell, row by row) drawn with
// the font. The high bit of the attribute is the background's intensity,
// as on a VGA with blinking switched off, like the terminal shows it.
IndexedImage RenderGrid(const uint8_t* grid, const Cp437Font& font);
