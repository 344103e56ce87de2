#include "app/find_jump.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "app/browser.h"
#include "data/area_file.h"
#include "data/session_state.h"
#include "data/text_fold.h"
#include "ui/colors.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/prompt_box.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

std::string lastFindText;

namespace {

bool FoldedContains(std::string_view haystack, std::string_view foldedText) {
    if (foldedText.size() > haystack.size()) return false;
    // Every field is a short string: 255 characters at most.
    char folded[256];
    const size_t n = std::min(haystack.size(), sizeof folded);
    for (size_t i = 0; i < n; ++i) folded[i] = FoldedChar(haystack[i]);
    return std::string_view(folded, n).find(foldedText) != std::string_view::npos;
}

template <size_t N>
std::string_view View(const ShortString<N>& s) {
    return {reinterpret_cast<const char*>(s.chars), std::min<size_t>(s.length, N)};
}

// Records per read: about 200 KB, so that a pass over the largest board
// (32000 areas, 13 MB) is some sixty system calls.
constexpr int32_t kFindBlockRecords = 512;

// The first matching record of [first, first + count), or -1.
int32_t FindInRange(int32_t first, int32_t count, std::string_view foldedText, std::vector<AreaRecord>& block) {
    for (int32_t start = first; start < first + count; start += kFindBlockRecords) {
        const int32_t n = std::min(kFindBlockRecords, first + count - start);
        ReadAreasAt(start, block.data(), n);
        for (int32_t i = 0; i < n; ++i) {
            if (AreaMatches(block[static_cast<size_t>(i)], foldedText)) return start + i;
        }
    }
    return -1;
}

// The prompt: a one-line box over the two list boxes.
constexpr PromptBox kPrompt{};
const int kPromptRow = PromptRow(kPrompt, 1);
const int kLabelCol = PromptLabelCol(kPrompt);

void OpenPrompt(std::string_view label) {
    OpenPromptBox(kPrompt);
    PutPromptLabel(kPrompt, 1, label);
}

void ShowNotFound() {
    constexpr std::string_view kNotFound = "not found";
    const int interior = kPrompt.right - kPrompt.left - 1;
    PutText(std::string(static_cast<size_t>(interior), ' '), kPromptRow, kPrompt.left + 1, color::PromptFrame);
    PutText(std::string(kNotFound), kPromptRow, kPrompt.left + 1 + (interior - static_cast<int>(kNotFound.size())) / 2,
            color::PromptText);
}

}  // namespace

bool AreaMatches(const AreaRecord& rec, std::string_view foldedText) {
    return FoldedContains(StripColors(View(rec.description)), foldedText) ||
           FoldedContains(View(rec.fileName), foldedText) || FoldedContains(View(rec.filesPath), foldedText) ||
           FoldedContains(View(rec.fbPath), foldedText);
}

int32_t FindArea(std::string_view text, int32_t after, int32_t count) {
    if (count <= 0 || text.empty()) return -1;
    after = std::clamp<int32_t>(after, 0, count - 1);
    const std::string folded = FoldCase(text);
    std::vector<AreaRecord> block(static_cast<size_t>(std::min(kFindBlockRecords, count)));
    // From the area after the cursor to the last, then from the first round
    // to the cursor's own area.
    const int32_t found = FindInRange(after + 1, count - after - 1, folded, block);
    if (found >= 0) return found;
    return FindInRange(0, after + 1, folded, block);
}

void PutCursorOn(int32_t n) {
    const int32_t count = areaCount;
    if (count <= 0) return;
    n = std::clamp<int32_t>(n, 0, count - 1);
    if (count <= kBrowserRows) {
        topArea = 1;
        cursorRow = static_cast<uint8_t>(n + 1);
        return;
    }
    // The area goes to the highlighted row as it is, unless the view would
    // then start before record 0 or end after the last record.
    const int32_t top = std::clamp<int32_t>(n - cursorRow + 2, 1, LastTopArea(count));
    topArea = static_cast<int16_t>(top);
    cursorRow = static_cast<uint8_t>(n - top + 2);
}

void FindKey() {
    if (areaCount == 0) return;
    OpenPrompt("Find:");
    std::string text;
    const FieldSpec field{.col = kLabelCol + 6, .row = kPromptRow, .maxLength = 40, .charClass = CharClass::AnyText};
    if (AskInPrompt(text, field)) {
        if (text.empty()) text = lastFindText;
        if (!text.empty()) {
            lastFindText = text;
            const int32_t found = FindArea(text, CursorArea(), areaCount);
            if (found >= 0) {
                PutCursorOn(found);
            } else {
                Beep();
                ShowNotFound();
                ReadKeyCode();
            }
        }
    }
    RestoreWindow();
}

void JumpKey() {
    if (areaCount == 0) return;
    constexpr std::string_view kLabel = "Area number:";
    OpenPrompt(kLabel);
    std::string text;
    // Five digits: the highest record number is 31999.
    const FieldSpec field{.col = kLabelCol + static_cast<int>(kLabel.size()) + 1, .row = kPromptRow,
                          .maxLength = 5, .charClass = CharClass::Digits};
    while (AskInPrompt(text, field)) {
        int32_t n = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size()) {
            PutCursorOn(std::min<int32_t>(n, areaCount - 1));
            break;
        }
        Beep();
    }
    RestoreWindow();
}
