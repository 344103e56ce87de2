// The window save stack: every pop-up saves the rectangle it will cover and
// puts it back when it closes, newest first.
#pragma once

#include <cstdint>
#include <memory>

struct SavedWindow {
    uint8_t left = 1;
    uint8_t top = 1;
    uint8_t height = 0;
    uint8_t columns = 0;  // width passed to SaveWindow plus the two shadow columns
    SavedWindow* link = nullptr;
    std::unique_ptr<uint8_t[]> cells;  // height x columns cells, character then attribute
};

extern SavedWindow* windowStackTop;

void SaveWindow(int left, int top, int height, int width);
void RestoreWindow();

// Releases every node; the stack is then empty.
void EmptyWindowStack();
