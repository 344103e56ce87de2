// What the output writer costs: bytes of a full screen and of a typical
// change, and the time of one full-screen AppendFrame.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/screen_template.h"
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
};

// A main menu on the 0xB1 background with a file list box: title and status
// rows in 0x1F, a list in 0x17 with a highlight bar, a progress bar.
// The program's own main screen, as it stands after start-up.
Screen MainScreen() {
    Screen s;
    std::memcpy(s.cells.data(), screenTemplate.data(), kScreenBytes);
    return s;
}

// A terminal that has just shown s in full, and the caps it was drawn with.
struct Shown {
    TermCaps caps;
    OutputState st;
    std::string out;
};

Shown FirstFrame(const Screen& s, ColorDepth depth) {
    Shown t;
    t.caps.depth = depth;
    t.caps.cursorShapes = true;
    InvalidateOutput(t.st, 25, 80);
    AppendFrame(t.out, t.st, t.caps, s.cells.data(), 10, 36, CursorLook::Hidden);
    return t;
}

size_t FirstFrameBytes(const Screen& s, ColorDepth depth) { return FirstFrame(s, depth).out.size(); }

size_t ListRowChangeBytes(const Screen& s, ColorDepth depth) {
    Shown t = FirstFrame(s, depth);
    Screen next = s;
    // One row of the upper list box: a tag mark and a 40-character description
    // in the cursor's attribute, as the browser draws it.
    next.Text(8, 36, " ", 0x1A);
    next.Text(8, 37, "Communications programs                 ", 0x3B);
    t.out.clear();
    AppendFrame(t.out, t.st, t.caps, next.cells.data(), 10, 36, CursorLook::Hidden);
    return t.out.size();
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
    const Screen s = MainScreen();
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
        std::printf("one list row, 41 cells (%s): %zu bytes\n", d.name,
                    ListRowChangeBytes(s, d.depth));
    const int iterations = 20000;
    for (const Depth& d : depths)
        std::printf("full-screen AppendFrame (%s): %.2f us (average of %d)\n", d.name,
                    FullFrameMicroseconds(s, d.depth, iterations), iterations);
    return 0;
}
