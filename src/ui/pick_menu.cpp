#include "ui/pick_menu.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/screen_primitives.h"

namespace {

// A count beyond the arrays would index past them; callers never pass one,
// but the menu must not trust that.
uint8_t ItemsInUse(const MenuRec& menu) { return std::min<uint8_t>(menu.itemCount, kMaxMenuItems); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The item the extended key leads to from the current one.
uint8_t Target(uint8_t scan, uint8_t current, uint8_t count) {
    switch (scan) {
        case ScanOf(key::Up):
        case ScanOf(key::Left): return current == 1 ? count : static_cast<uint8_t>(current - 1);
        case ScanOf(key::Down):
        case ScanOf(key::Right): return current == count ? 1 : static_cast<uint8_t>(current + 1);
        case ScanOf(key::Home): return 1;
        case ScanOf(key::End): return count;
        default: return current;
    }
}

// Takes the highlight off the current item only when it really moves, so
// that Home on the first item, End on the last, or any movement in a
// one-item list leaves the highlight where it is.
void MoveTo(const MenuRec& menu, uint8_t& selection, uint8_t target) {
    if (target == selection) return;
    DrawMenuItem(menu, selection, false);
    selection = target;
}

// The item a cell of the screen (1-based) shows; 0 for none.
uint8_t ItemAt(const MenuRec& menu, int row, int col) {
    const uint8_t count = ItemsInUse(menu);
    for (uint8_t i = 1; i <= count; ++i) {
        const int first = menu.itemCols[i] + 1;
        const int width = static_cast<int>(std::min(menu.items[i].size(), kMenuItemLength));
        if (row == menu.itemRows[i] + 1 && col >= first && col < first + width) return i;
    }
    return 0;
}

// What a mouse event does to the list: a left press on an item picks it
// (true) as Enter would; a notch of the wheel moves the highlight as Up and
// Down do. Everything else does nothing.
bool MouseOnMenu(const MenuRec& menu, uint8_t& selection, uint8_t count) {
    const MouseEvent& e = LastMouseEvent();
    if (e.kind == MouseKind::WheelUp || e.kind == MouseKind::WheelDown) {
        const uint8_t scan = e.kind == MouseKind::WheelUp ? ScanOf(key::Up) : ScanOf(key::Down);
        MoveTo(menu, selection, Target(scan, selection, count));
        return false;
    }
    if (e.kind != MouseKind::Press || e.button != MouseButton::Left) return false;
    const uint8_t item = ItemAt(menu, e.row, e.col);
    if (item == 0) return false;
    MoveTo(menu, selection, item);
    return true;
}

}  // namespace

void SetMenuItem(MenuRec& menu, int i, std::string_view text) {
    if (i < 1 || i > kMaxMenuItems) return;
    menu.items[i] = std::string(text.substr(0, kMenuItemLength));
}

void PickMenu(MenuRec menu, uint8_t& selection, bool allowCancel) {
    const uint8_t count = ItemsInUse(menu);
    if (count == 0) {  // nothing to choose: as if cancelled
        selection = 0;
        return;
    }
    // A text cursor left on the list (the field editor's, which opened it)
    // would read as a second highlight: it is hidden while the list is open
    // and given back as it was.
    const uint8_t cursorStart = HardwareCursorStart();
    const uint8_t cursorEnd = HardwareCursorEnd();
    SetCursorShape(0);

    if (selection == 0 || selection > count) selection = 1;
    for (int i = 1; i <= count; ++i) DrawMenuItem(menu, i, false);
    DrawMenuItem(menu, selection, true);
    uint8_t highlighted = selection;

    for (bool done = false; !done;) {
        bool chosen = false;  // by a hot key or a click, shown highlighted before the return
        uint8_t ch = 0;
        {
            const MouseSetting mouse(true);
            ch = ReadKey();
        }
        if (ch == 0) {
            const uint8_t scan = ReadKey();
            if (scan == ScanOf(key::Mouse)) {
                chosen = MouseOnMenu(menu, selection, count);
            } else {
                MoveTo(menu, selection, Target(scan, selection, count));
            }
        } else if (ch == CharOf(key::Esc) || ch == CharOf(key::Tab)) {
            if (allowCancel) {
                selection = 0;
                break;
            }
        } else if (ch == CharOf(key::Enter)) {
            break;
        } else if (menu.hotKeysOn) {
            const uint8_t match = FindHotKey(menu, static_cast<char>(ch));
            if (match != 0) {
                MoveTo(menu, selection, match);
                chosen = menu.hotKeySelects;
            }
        }
        if (selection != highlighted) {
            DrawMenuItem(menu, selection, true);
            highlighted = selection;
        }
        done = chosen;
    }
    SetCursorLines(cursorStart, cursorEnd);
}

void DrawMenuItem(const MenuRec& menu, int i, bool highlighted) {
    if (i < 1 || i > kMaxMenuItems) return;
    const std::string_view text = std::string_view(menu.items[i]).substr(0, kMenuItemLength);
    WriteMenuText(menu.itemCols[i], menu.itemRows[i], highlighted ? menu.highlightAttr : menu.normalAttr, text);
}

uint8_t FindHotKey(const MenuRec& menu, char key) {
    const char wanted = UpperAscii(key);
    const uint8_t count = ItemsInUse(menu);
    for (uint8_t i = 1; i <= count; ++i) {
        if (UpperAscii(menu.hotKeys[i]) == wanted) return i;
    }
    return 0;
}

void WriteMenuText(int col, int row, uint8_t attr, std::string_view text) {
    // A terminal is always an 80-column colour screen (monochrome is the
    // output writer's own rendering) and needs no wait for the display
    // retrace, so the cells go into the colour buffer at once.
    uint8_t* buffer = colorBuffer;
    const long first = static_cast<long>(row) * kScreenCols + col;
    constexpr long kCells = static_cast<long>(kScreenRows) * kScreenCols;
    for (size_t i = 0; i < text.size(); ++i) {
        const long cell = first + static_cast<long>(i);
        if (cell < 0 || cell >= kCells) continue;
        buffer[cell * 2] = static_cast<uint8_t>(text[i]);
        buffer[cell * 2 + 1] = attr;
    }
}
