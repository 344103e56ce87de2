// The grid the terminal shows: 80 x 25 cells, each a code-page-437
// character byte followed by an attribute byte, row-major, exactly like PC
// text memory; and the few shapes of the cursor a terminal can show.
#pragma once

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenBytes = kScreenRows * kScreenCols * 2;

enum class CursorLook { Hidden, Normal, Block, Underline };
