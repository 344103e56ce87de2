// The lists areas come in as (import) and go out as (export): a CD-ROM's
// directory list, a file echo's area list, a directory tree, and what
// `daxor list` writes. Reading one gives the areas it names, each with the
// place it stands at, or the first place that cannot be read and why.
// Nothing here writes anything or needs a terminal: the browser reads
// lists through these as the command line does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/area_record.h"
#include "platform/directory_tree.h"

enum class ListFormat { Dirs, Raid, Tree, Tsv, Json };

// "dirs", "raid", "tree", "tsv", "json".
std::string_view ListFormatName(ListFormat format);
std::optional<ListFormat> ListFormatNamed(std::string_view name);

// Whether a list gives every field of its areas (tsv, json), files paths
// whole, rather than a directory and a description to make an area of.
bool GivesWholeAreas(ListFormat format);

// The fields a tsv or json line gives, in code page 437; those it does
// not give keep the values of a new area.
struct GivenFields {
    std::optional<std::string> description, listHeader, fbPath, archiveType, cdLabel;
    std::optional<std::string> sysopAcs, listAcs, namesAcs, uploadAcs, downloadAcs;
    std::optional<uint8_t> flags, scanType;
};

// An area a list names.
struct ListedArea {
    std::string where;   // "DIRS.TXT:12", or the directory of a tree
    // Code page 437 with backslashes. Relative to the import's root, no
    // backslash at either end ("" for the root itself), unless whole.
    std::string path;
    bool wholePath = false;  // a files path as it stands: one on a drive ("D:\GAMES\"), or one tsv/json give
    std::optional<std::string> fileName;  // as given (tsv, json); else made from the path
    // All that tsv and json give; the description alone (its first 40
    // characters) for the others.
    GivenFields given;
};

struct ListError {
    std::string where;   // as ListedArea's
    std::string reason;  // UTF-8, to be made fit for a terminal where shown
};

struct ListReading {
    std::vector<ListedArea> areas;
    std::optional<ListError> error;  // the first place that could not be read: then no area
};

// The format a list's text is in: JSON when it starts with "[", TSV when
// its first line is list's header, raid when a line reads "Area TAG
// LEVEL" with a number for LEVEL ("Area" in any case), else dirs. A UTF-8
// byte order mark and blank lines at the start are passed over.
ListFormat RecognisedFormat(std::string_view text);

// The areas of a list's text, in any format but tree; label names the
// file in the places ("DIRS.TXT", "standard input"). Either line end;
// blank lines are passed over, and so are lines starting with ";" but in
// tsv and json. dirs and raid are code page 437, or UTF-8 throughout as
// export writes them; tsv and json are UTF-8 as list writes them.
ListReading ReadList(ListFormat format, std::string_view text, std::string_view label);

// The areas of a tree's directories (DirectoriesHoldingFiles), in the
// order given: each one's path from the top, its own name the description.
ListReading ReadTree(const std::vector<FoundDirectory>& directories);

// The same for the tree on disk under top (a Linux path): one area per
// directory below it that holds a file.
ListReading ReadTreeAt(const std::string& top);

// A board's DOS path as a root: with its last backslash (an empty one
// stays empty).
std::string ListRootOf(std::string_view dosPath);

// A DOS path given for a root (UTF-8, from the command line or a field),
// with backslashes and its last one; nullopt, with why, when it cannot be
// one.
std::optional<std::string> DosRoot(std::string_view given, std::string& why);

// An area's line in an export (UTF-8, no line end), or nullopt, with why,
// for one that the list could not give back as it is: dirs gives the
// files path relative to root (when it starts with it, without case; else
// whole when it names a drive) and the description without colour codes,
// raid "Area FILENAME 0 ! DESCRIPTION".
std::optional<std::string> ExportLine(ListFormat format, const AreaRecord& area, std::string_view root, std::string& why);
