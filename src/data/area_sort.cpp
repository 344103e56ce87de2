#include "data/area_sort.h"

#include <algorithm>
#include <numeric>

#include "data/text_fold.h"

std::string_view SortKeyName(SortKey key) {
    switch (key) {
        case SortKey::Description: return "description";
        case SortKey::FileName: return "filename";
        case SortKey::FilesPath: return "path";
        case SortKey::CdLabel: return "cdlabel";
    }
    return "";
}

std::optional<SortKey> SortKeyNamed(std::string_view name) {
    for (const SortKey key : {SortKey::Description, SortKey::FileName, SortKey::FilesPath, SortKey::CdLabel}) {
        if (SortKeyName(key) == name) return key;
    }
    return std::nullopt;
}

std::string SortText(const AreaRecord& area, SortKey key) {
    switch (key) {
        case SortKey::Description: return FoldCase(StripColors(Text(area.description)));
        case SortKey::FileName: return FoldCase(Text(area.fileName));
        case SortKey::FilesPath: return FoldCase(Text(area.filesPath));
        case SortKey::CdLabel: return FoldCase(Text(area.cdLabel));
    }
    return {};
}

std::vector<int32_t> SortedOrder(const std::vector<AreaRecord>& areas, SortKey key, bool reverse) {
    std::vector<std::string> texts;
    texts.reserve(areas.size());
    for (const AreaRecord& a : areas) texts.push_back(SortText(a, key));
    std::vector<int32_t> order(areas.size());
    std::iota(order.begin(), order.end(), 0);
    // Bytes compare unsigned, so that code page 437's letters above 127
    // come after the plain ones.
    const auto less = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    };
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        const std::string& a = texts[static_cast<size_t>(x)];
        const std::string& b = texts[static_cast<size_t>(y)];
        return reverse ? less(b, a) : less(a, b);
    });
    return order;
}
