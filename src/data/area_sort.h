// The orders the areas can be sorted in: by one of their texts, compared
// without case (the letters of code page 437 that have two cases
// included), descriptions without their colour codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/area_record.h"

enum class SortKey { Description, FileName, FilesPath, CdLabel };

// "description", "filename", "path", "cdlabel".
std::string_view SortKeyName(SortKey key);
std::optional<SortKey> SortKeyNamed(std::string_view name);

// The text an area is sorted by, its letters in one case.
std::string SortText(const AreaRecord& area, SortKey key);

// The areas' record numbers in sorted order: stable, so that areas of the
// same key keep their order (reversed or not).
std::vector<int32_t> SortedOrder(const std::vector<AreaRecord>& areas, SortKey key, bool reverse);

// The sort texts of many areas, one after the other in one buffer: a sort
// of a whole board makes no string per area.
struct SortTexts {
    std::string bytes;
    std::vector<uint32_t> ends;  // where each text ends in bytes
};

// Adds the area's sort text (SortText) as the next one.
void AddSortText(SortTexts& texts, const AreaRecord& area, SortKey key);

// The order of the texts as SortedOrder gives it for their areas.
std::vector<int32_t> SortedOrderOf(const SortTexts& texts, bool reverse);
