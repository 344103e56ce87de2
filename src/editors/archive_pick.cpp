#include "editors/archive_pick.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/board_reading.h"
#include "data/session_state.h"
#include "data/short_string.h"
#include "editors/text_slot.h"
#include "ui/colors.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/pick_menu.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

constexpr int kFieldRow = 15;
constexpr int kListTop = 12;
constexpr int kBoxWidth = 7;  // five columns inside: a blank, three characters, a blank

// The list items of the active archivers, in file order; false when the
// table cannot be opened.
bool ReadArchiverItems(std::vector<std::string>& items) {
    std::vector<std::string> extensions;
    if (!ReadActiveArchivers(extensions)) return false;
    for (const auto& ext : extensions) items.push_back((" " + ext + " ").substr(0, kMenuItemLength));
    return true;
}

MenuRec ArchiverMenu(const std::vector<std::string>& items, int menuCol) {
    MenuRec menu;
    for (size_t i = 0; i < items.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        SetMenuItem(menu, n, items[i]);
        menu.itemRows[n] = static_cast<uint8_t>(kListTop - 1 + n);
        menu.itemCols[n] = static_cast<uint8_t>(menuCol);
    }
    menu.itemCount = static_cast<uint8_t>(items.size());
    menu.highlightAttr = color::PickListHighlight;
    menu.normalAttr = color::PickListItem;
    menu.hotKeysOn = false;
    menu.hotKeySelects = false;
    return menu;
}

// The saved rectangle reaches as far right as the widest item, so that a
// long extension (drawn whole, past the box) goes when the list closes.
int SavedWidth(const std::vector<std::string>& items) {
    size_t widest = 0;
    for (const auto& item : items) widest = std::max(widest, item.size());
    return std::max(kBoxWidth, static_cast<int>(widest) - 1);
}

}  // namespace

void PickArchiveType(int menuCol) {
    std::vector<std::string> items;
    if (!ReadArchiverItems(items)) {
        FatalError(Fatal::ArchiveWarning);
        return;
    }
    if (items.empty()) return;

    const int count = static_cast<int>(items.size());
    const MenuRec menu = ArchiverMenu(items, menuCol);
    SaveWindow(menuCol, kListTop, count + 3, SavedWidth(items));
    DrawBox(menuCol, kListTop, menuCol + kBoxWidth - 1, kListTop + count + 1, color::PickListFrame,
            color::PickListEdge, true);
    uint8_t selection = 1;
    PickMenu(menu, selection, true);
    if (selection != 0) Assign(editRecord.archiveType, menu.items[selection].substr(1, 3));
    RestoreWindow();
}

void ArchiveTypeSlot(int fieldCol, int menuCol) {
    SaveWindow(40, 10, 4, 37);
    DrawBox(40, 10, 76, 12, color::HintFrame, color::HintEdge, true);
    PutText("Press F1 for archive pick up menu", 11, 42, color::HintText);
    EditTextSlot(editRecord.archiveType, {.col = fieldCol, .row = kFieldRow, .charClass = CharClass::FileName});
    if (EditExit == exits::F1) PickArchiveType(menuCol);
    RestoreWindow();
}
