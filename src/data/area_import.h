// The board an import makes: the areas a list names, each made as Ins
// makes a new area and given what the list says of it, put in at one
// place among the present areas. An area whose files path the board (or
// the list before it) has already is left out; a list that cannot be
// taken whole makes no board at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/area_lists.h"
#include "data/area_record.h"

struct ImportSettings {
    std::string root;                    // the lists' paths are under it: code page 437, its last backslash
    int32_t at = 0;                      // the new areas go before this area; the number of areas: after the last
    std::optional<std::string> cdLabel;  // code page 437; sets the CD-ROM flag too
    bool visible = false;
    std::string defaultAreaPath;         // a new area's paths, as Ins gives them
};

enum class ImportStep { Added, Skipped };

struct ImportedArea {
    ImportStep step;
    int32_t record;    // added: its number on the new board; skipped: the number of the area that has its path
    AreaRecord area;   // the area added, or the one that has its path
    std::string note;  // what its line adds ("" for none): a file name given that was taken, why it was skipped
};

struct ImportResult {
    std::vector<AreaRecord> areas;     // the new board
    std::vector<ImportedArea> steps;   // one per area of the list, in its order
    int32_t added = 0;
    int32_t skipped = 0;
    std::optional<ListError> error;    // set: no board made
};

// The areas of the list put into the present ones; settings.at must be
// one of their numbers or their count.
ImportResult ImportAreas(const std::vector<AreaRecord>& present, const std::vector<ListedArea>& listed,
                         const ImportSettings& settings);
