/*
 * Gets the sysop's sort order from a boxed pick list and words that choice for the undo history.
 * AskSortChoice decides whether there is anything to sort and asks first when all areas would
 * move; PickSortChoice then runs the list, whose rows come from one table, and turns the picked
 * number back into a SortChoice. SortStepName makes text of the same choice. No area is changed
 * here.
 */
#include "app/bulk_keys.h"

#include <array>
#include <string_view>

#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/dialogs.h"
#include "ui/pick_menu.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

struct SortItem {
    std::string_view label;
    SortChoice choice;
};

// Menu item n is element n - 1, so the order here is the order on screen; the box height and the
// item count follow the array's size.
constexpr std::array<SortItem, 8> kSortItems{{
    {"Description", {SortKey::Description, false}},
    {"Description reversed", {SortKey::Description, true}},
    {"File name", {SortKey::FileName, false}},
    {"File name reversed", {SortKey::FileName, true}},
    {"Files path", {SortKey::FilesPath, false}},
    {"Files path reversed", {SortKey::FilesPath, true}},
    {"CD label", {SortKey::CdLabel, false}},
    {"CD label reversed", {SortKey::CdLabel, true}},
}};

// The list's box: the items a blank in from its frame, in the middle of
// the screen over both list boxes.
constexpr int kSortBoxLeft = 29;
constexpr int kSortBoxTop = 8;
constexpr int kSortBoxWidth = static_cast<int>(kMenuItemLength) + 4;
constexpr int kSortBoxHeight = static_cast<int>(kSortItems.size()) + 2;

MenuRec SortMenu() {
    MenuRec menu;
    for (size_t i = 0; i < kSortItems.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        std::string item(kSortItems[i].label);
        item.resize(kMenuItemLength, ' ');
        SetMenuItem(menu, n, item);
        // The menu counts rows and columns from 0.
        menu.itemRows[n] = static_cast<uint8_t>(kSortBoxTop + n - 1);
        menu.itemCols[n] = static_cast<uint8_t>(kSortBoxLeft + 1);
    }
    menu.itemCount = static_cast<uint8_t>(kSortItems.size());
    menu.highlightAttr = color::PickListHighlight;
    menu.normalAttr = color::PickListItem;
    return menu;
}

std::optional<SortChoice> PickSortChoice() {
    // Saved before the box is drawn, so that RestoreWindow brings the screen back whether an item
    // was picked or not.
    SaveWindow(kSortBoxLeft, kSortBoxTop, kSortBoxHeight + 1, kSortBoxWidth + 1);
    DrawBox(kSortBoxLeft, kSortBoxTop, kSortBoxLeft + kSortBoxWidth - 1, kSortBoxTop + kSortBoxHeight - 1,
            color::PickListFrame, color::PickListEdge, true);
    PutText(" Sort by ", kSortBoxTop, kSortBoxLeft + 2, color::PickListItem);
    uint8_t selection = 1;
    PickMenu(SortMenu(), selection, true);
    RestoreWindow();
    // Has to come before the lookup, where 0 would index in front of the table.
    if (selection == 0) return std::nullopt;
    return kSortItems[selection - 1].choice;
}

bool SaidNo(uint16_t answer) { return answer == key::LowerN || answer == key::UpperN || answer == key::Esc; }

std::string_view KeyWords(SortKey key) {
    switch (key) {
        case SortKey::Description: return "description";
        case SortKey::FileName: return "file name";
        case SortKey::FilesPath: return "files path";
        case SortKey::CdLabel: return "CD label";
    }
    return "";
}

}  // namespace

std::optional<SortChoice> AskSortChoice(int32_t count, int32_t tagged) {
    // With 50 areas and 1 tagged, the number tested is 1: no question, no list, no sort.
    if ((tagged > 0 ? tagged : count) < 2) return std::nullopt;
    if (tagged == 0 && SaidNo(AskInQuestionBox("Sort all " + std::to_string(count) + " areas? (Y,n)"))) {
        return std::nullopt;
    }
    return PickSortChoice();
}

std::string SortStepName(const SortChoice& choice) {
    // Short enough for the lower box with "Undone: " before it.
    std::string name = "sort by " + std::string(KeyWords(choice.key));
    // The longest name, "sort by description, reversed", makes 37 characters with "Undone: ",
    // within the lower box's 40.
    if (choice.reverse) name += ", reversed";
    return name;
}
