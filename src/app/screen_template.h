// The main screen as data: four pages of 80 x 25 cells (character, then
// attribute), of which page 1 is the main screen and pages 2-4 are blank.
#pragma once

#include <array>
#include <cstdint>

constexpr int kTemplateBytes = 16000;
extern const std::array<uint8_t, kTemplateBytes> screenTemplate;

// Copies the whole template into the text screen; only page 1 is visible.
void ShowScreenTemplate();
