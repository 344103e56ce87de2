// What the output writer costs: bytes of a full screen and of a typical
// change, and the time of one full-screen AppendFrame.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/term_output.h"

namespace {

struct Screen {
    std::vector<uint8_t> cells = std::vector<uint8_t>(kScreenBytes);
    void Set(int row, int col, uint8_t ch, uint8_t attr) {
        uint8_t* p = &cells[((row - 1) * kScreenCols + col - 1) * 2];
        p[0] = ch;
        p[1] = attr;
    }
    void Text(int row, int col, const char* s, uint8_t attr) {
        for (; *s && col <= kScreenCols; ++s, ++col) Set(row, col, static_cast<uint8_t>(*s), attr);
    }
    void Fill(int row, int col, int width, uint8_t ch, uint8_t attr) {
        for (int i = 0; i < width; ++i) Set(row, col + i, ch, attr);
    }
    // A double-line box with a shadow, filled with spaces.
    void Box(int top, int left, int bottom, int right, uint8_t attr) {
        for (int r = top; r <= bottom; ++r) {
            for (int c = left; c <= right; ++c) {
                uint8_t ch = ' ';
                if (r == top || r == bottom) ch = 0xCD;
                if (c == left || c == right) ch = 0xBA;
                if (r == top && c == left) ch = 0xC9;
                if (r == top && c == right) ch = 0xBB;
                if (r == bottom && c == left) ch = 0xC8;
                if (r == bottom && c == right) ch = 0xBC;
                Set(r, c, ch, attr);
            }
        }
        for (int r = top + 1; r <= bottom + 1 && r <= kScreenRows; ++r)
            for (int c = right + 1; c <= right + 2 && c <= kScreenCols; ++c) Set(r, c, 0xB1, 0x08);
        for (int c = left + 2; c <= right + 2 && c <= kScreenCols; ++c)
            if (bottom + 1 <= kScreenRows) Set(bottom + 1, c, 0xB1, 0x08);
    }
};

// A main menu on the 0xB1 background with a file list box: title and status
// rows in 0x1F, a list in 0x17 with a highlight bar, a progress bar.
Screen BuildScreen() {
    Screen s;
    for (int r = 1; r <= kScreenRows; ++r) s.Fill(r, 1, kScreenCols, 0xB1, 0x07);
    s.Fill(1, 1, kScreenCols, ' ', 0x1F);
    s.Text(1, 3, "DAXOR 2.1  \xB3  Database Maintenance", 0x1F);
    s.Text(1, 66, "12:34:56", 0x1E);
    s.Box(3, 3, 22, 30, 0x1F);
    const char* menu[] = {"Open file", "Index", "Reports", "Export", "Import",
                          "Sort", "Pack", "Options", "Quit"};
    for (int i = 0; i < 9; ++i) s.Text(5 + 2 * i, 6, menu[i], i == 2 ? 0x70 : 0x17);
    s.Box(4, 34, 22, 79, 0x17);
    s.Text(4, 50, " Files ", 0x1F);
    for (int r = 5; r <= 21; ++r) {
        char line[64];
        std::snprintf(line, sizeof line, " CUST%04d.DBF  %7d  %02d-%02d-19%02d  \xFA\xFA ", r * 37,
                      r * 1234 % 99999, r % 28 + 1, r % 12 + 1, (80 + r) % 100);
        s.Text(r, 36, line, r == 10 ? 0x1F : 0x17);
    }
    s.Fill(23, 3, 30, 0xDB, 0x43);
    s.Fill(23, 33, 20, 0xB0, 0x0B);
    s.Fill(25, 1, kScreenCols, ' ', 0x1F);
    s.Text(25, 2, "F1 Help  F2 Save  F3 Open  F10 Menu  Esc Quit", 0x1F);
    s.Text(25, 70, "\x18\x19\x1A\x1B", 0x1E);
    return s;
}

size_t FirstFrameBytes(const Screen& s, ColorDepth depth) {
    TermCaps caps;
    caps.depth = depth;
    caps.cursorShapes = true;
    OutputState st;
    InvalidateOutput(st, 25, 80);
    std::string out;
    AppendFrame(out, st, caps, s.cells.data(), 10, 36, CursorLook::Hidden);
    return out.size();
}

size_t ListRowChangeBytes(const Screen& s, ColorDepth depth) {
    TermCaps caps;
    caps.depth = depth;
    caps.cursorShapes = true;
    OutputState st;
    InvalidateOutput(st, 25, 80);
    std::string out;
    AppendFrame(out, st, caps, s.cells.data(), 10, 36, CursorLook::Hidden);
    Screen next = s;
    next.Fill(10, 36, 42, ' ', 0x4E);  // the 42 cells 36-77, new text, new attribute
    next.Text(10, 36, " INVOICES.DBF   123456  01-02-1993  \x10 ", 0x4E);
    out.clear();
    AppendFrame(out, st, caps, next.cells.data(), 10, 36, CursorLook::Hidden);
    return out.size();
}

double FullFrameMicroseconds(const Screen& s, ColorDepth depth, int iterations) {
    TermCaps caps;
    caps.depth = depth;
    caps.cursorShapes = true;
    OutputState st;
    std::string out;
    out.reserve(1 << 16);
    size_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) {
        InvalidateOutput(st, 25, 80);
        out.clear();
        AppendFrame(out, st, caps, s.cells.data(), 10, 36, CursorLook::Normal);
        sink += out.size();
    }
    const auto end = std::chrono::steady_clock::now();
    if (sink == 0) std::puts("");  // keeps the loop from being optimised away
    return std::chrono::duration<double, std::micro>(end - start).count() / iterations;
}

}  // namespace

int main() {
    const Screen s = BuildScreen();
    struct Depth {
        ColorDepth depth;
        const char* name;
    };
    const Depth depths[] = {
        {ColorDepth::Ansi16, "16 colours"}, {ColorDepth::TrueColor, "true colour"},
        {ColorDepth::Color256, "256 colours"}, {ColorDepth::Ansi8, "8 colours"},
        {ColorDepth::None, "monochrome"},
    };
    for (const Depth& d : depths)
        std::printf("first full screen (%s): %zu bytes\n", d.name, FirstFrameBytes(s, d.depth));
    for (const Depth& d : depths)
        std::printf("one list row, 42 cells (%s): %zu bytes\n", d.name,
                    ListRowChangeBytes(s, d.depth));
    const int iterations = 20000;
    for (const Depth& d : depths)
        std::printf("full-screen AppendFrame (%s): %.2f us (average of %d)\n", d.name,
                    FullFrameMicroseconds(s, d.depth, iterations), iterations);
    return 0;
}
