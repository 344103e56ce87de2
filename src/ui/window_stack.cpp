/*
 * Keeps screen rectangles on a linked stack so that pop-ups can be undone in reverse order.
 * SaveWindow copies cells from screenBuffer into a new node and pushes it; RestoreWindow copies
 * the top node back and frees it, both through ForEachRow so that they clip alike.
 * EmptyWindowStack frees the nodes without drawing.
 */
#include "ui/window_stack.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "ui/screen_primitives.h"

SavedWindow* windowStackTop = nullptr;

namespace {

// Rows and columns outside the grid are neither saved nor restored: the
// node keeps room for them so that the copy stays row by row, but nothing
// beyond the screen is ever read or written.
template <typename CopyRow>
void ForEachRow(const SavedWindow& w, CopyRow copyRow) {
    for (int i = 0; i < w.height; ++i) {
        const int row = w.top + i;
        if (row < 1 || row > kScreenRows) continue;
        const int first = std::max<int>(w.left, 1);
        const int last = std::min<int>(w.left + w.columns - 1, kScreenCols);
        if (first > last) continue;
        uint8_t* screen = screenBuffer + ((row - 1) * kScreenCols + (first - 1)) * 2;
        // Clipped columns still count in the offset: with left 0, first is 1 and the copy starts
        // one cell, 2 bytes, into the saved row.
        uint8_t* saved = w.cells.get() + (i * w.columns + (first - w.left)) * 2;
        copyRow(screen, saved, static_cast<size_t>(last - first + 1) * 2);
    }
}

[[noreturn]] void OutOfMemory() {
    WriteText("\r\nProgram out of memory\r\n");
    ExitProgram(0);
}

}  // namespace

void SaveWindow(int left, int top, int height, int width) {
    // The shadow reaches two columns past the right edge; its row below must already be counted in
    // height.
    const int columns = width + 2;
    auto* node = new (std::nothrow) SavedWindow;
    if (node == nullptr) OutOfMemory();
    node->left = static_cast<uint8_t>(left);
    node->top = static_cast<uint8_t>(top);
    node->height = static_cast<uint8_t>(height < 0 ? 0 : height);
    node->columns = static_cast<uint8_t>(columns < 0 ? 0 : columns);
    const size_t bytes = static_cast<size_t>(node->height) * node->columns * 2;
    // An empty rectangle still gets one byte, and a null pointer here means the allocation failed.
    node->cells.reset(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
    if (!node->cells) {
        delete node;
        OutOfMemory();
    }
    std::memset(node->cells.get(), 0, bytes);
    ForEachRow(*node, [](uint8_t* screen, uint8_t* saved, size_t n) { std::memcpy(saved, screen, n); });
    node->link = windowStackTop;
    windowStackTop = node;
}

void RestoreWindow() {
    SavedWindow* node = windowStackTop;
    // A call on an empty stack changes nothing.
    if (node == nullptr) return;
    ForEachRow(*node, [](uint8_t* screen, uint8_t* saved, size_t n) { std::memcpy(screen, saved, n); });
    windowStackTop = node->link;
    delete node;
}

void EmptyWindowStack() {
    while (windowStackTop != nullptr) {
        SavedWindow* node = windowStackTop;
        windowStackTop = node->link;
        delete node;
    }
}
