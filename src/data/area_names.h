// The names an imported area is given: its file name, made from the last
// part of its path and unique among the board's, and the key by which two
// files paths name the same directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/area_record.h"

// The file names of a board that names wanted may meet and those given
// since, with their letters in one case, each packed into the 8 bytes a
// file name has; and for each name wanted the first number that may still
// be free for it.
struct FileNameSet {
    std::vector<uint64_t> board;  // sorted
    std::unordered_set<uint64_t> given;
    std::unordered_map<uint64_t, int> nextNumber;
};

// The names of the areas that UniqueFileName could meet on its way to a
// name for one of wanted (each a start of it with digits after it, or it
// itself), none given yet: a board of 32000 names costs a look at each,
// and only those few are kept.
FileNameSet FileNamesOf(const std::vector<AreaRecord>& areas, const std::vector<std::string>& wanted);

// The last part of a path (after its last backslash or slash, trailing
// ones ignored); "" for a path without one, as D:\.
std::string LastPathPart(std::string_view path);

// The file name a directory name gives: in upper case, only the
// characters the area editor takes for a file name (letters and digits
// of ASCII and ~!@#$%^&()-_{}), the first 8; "AREA" when none is left.
std::string FileNameOf(std::string_view part);

// wanted when no name of the set is it without case, else wanted with its
// end replaced by the first number that makes it so (FILES, FILES1, ...,
// FILES9, FILE10, ...: one character longer than wanted, at most 8, and
// a letter of it always kept). The name returned is taken.
std::string UniqueFileName(FileNameSet& names, std::string_view wanted);

// Two files paths name the same directory when their keys are the same:
// without case, either separator, with or without the last backslash.
// "" for an empty path, which names none.
std::string PathKey(std::string_view path);

// A hash of PathKey(path), made without building it: a board's 32000
// paths are compared with a list's through it, and only those of the
// same hash through their keys.
uint64_t PathKeyHash(std::string_view path);
