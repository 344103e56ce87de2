// The reader of each list format, which ReadList (area_lists.h) picks
// among; body is the list's text as ListBody leaves it, label names the
// file in the places.
#pragma once

#include <string_view>

#include "data/area_lists.h"

// A CD-ROM's directory list: a path and a description on each line.
ListReading ReadDirs(std::string_view body, std::string_view label);

// A file echo's area list: "Area TAG LEVEL FLAGS DESCRIPTION" lines.
ListReading ReadRaid(std::string_view body, std::string_view label);

// What `daxor list` writes, as TSV (its header first) or as JSON.
ListReading ReadTsv(std::string_view body, std::string_view label);
ListReading ReadJson(std::string_view body, std::string_view label);

// Whether a line reads "Area TAG LEVEL" with a number for LEVEL, as
// only a file echo's list has it.
bool IsRaidLineWithLevel(std::string_view text);
