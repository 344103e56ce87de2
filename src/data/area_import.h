// The areas an import makes: those a list names (area_lists.h), each made
// as Ins makes a new area and given what the list says of it, to go in at
// one place among the present areas. An area whose files path the board
// (or the list before it) has already is left out and reported; a list
// that cannot be taken whole makes no area at all. Nothing here touches a
// file: the command line and the browser both start from the present
// areas in memory and put the result in themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/area_lists.h"
#include "data/area_record.h"

struct ImportSettings {
    // The lists' relative paths are under it: code page 437 with its last
    // backslash (ListRootOf, DosRoot).
    std::string root;
    int32_t at = 0;                      // the new areas go before this area; the number of areas: after the last
    std::optional<std::string> cdLabel;  // code page 437, 11 characters at most; sets the CD-ROM flag too
    bool visible = false;                // else new areas are hidden, as Ins makes them
    std::string defaultAreaPath;         // a new area's paths, as Ins gives them (DefaultAreaPath())
};

// The settings of an import before the area at (the number of present
// areas: after the last) with the board's default area path as root.
ImportSettings DefaultImportSettings(int32_t at);

enum class ImportStep { Added, Skipped };

struct ImportedArea {
    ImportStep step;
    int32_t record;    // added: its number on the new board; skipped: the number of the area that has its path
    AreaRecord area;   // the area added, or the one that has its path
    std::string note;  // UTF-8, "" for none: a file name given that was taken, why it was skipped
};

struct ImportResult {
    // The new board: the present areas with the new ones, in the list's
    // order, before settings.at (areas[at] to areas[at + added - 1]).
    std::vector<AreaRecord> areas;
    std::vector<ImportedArea> steps;  // one per area of the list, in its order
    int32_t added = 0;
    int32_t skipped = 0;
    std::optional<ListError> error;   // set: no board made (a path too long, more areas than a board holds)
    bool pastLimit = false;           // the error is that the board would hold more areas than it can
};

// The areas of the list put into the present ones; settings.at must be
// from 0 to the number of present areas. The second form takes present's
// storage for the new board (room reserved beforehand spares a copy of a
// board of 32000 areas).
ImportResult ImportAreas(const std::vector<AreaRecord>& present, const std::vector<ListedArea>& listed,
                         const ImportSettings& settings);
ImportResult ImportAreas(std::vector<AreaRecord>&& present, const std::vector<ListedArea>& listed, const ImportSettings& settings);
