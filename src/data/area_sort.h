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
