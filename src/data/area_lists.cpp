/*
 * Turns a list's text, or the directories of a tree, into areas or a single error. ReadList takes
 * the text's ListBody and hands it to the reader of its format, while ReadTree builds its areas
 * here from directory names already split into parts, which ReadTreeAt first gathers from disk.
 * Their results go through Whole, so an error never comes with areas. RecognisedFormat goes by the
 * text alone and never answers Tree.
 */
#include "data/area_lists.h"

#include <algorithm>

#include "data/area_field_names.h"
#include "data/area_names.h"
#include "data/list_lines.h"
#include "data/list_readers.h"
#include "data/list_text.h"

namespace {

bool IsBlankLine(const TextLine& line) { return TrimBlanks(line.text).empty(); }

// A directory's name as a part of a DOS path, in code page 437; "" when
// it can be one, else why not.
std::string DosPartOf(const std::string& name, std::string& part) {
    std::string refused;
    const std::optional<std::string> converted = Cp437OfUtf8(name, &refused);
    if (!converted) return "its name holds " + refused;
    // A backslash let through here would read as a separator once the parts are joined, making two
    // directories of one.
    if (converted->find_first_of(" \\:") != std::string::npos) {
        return "its name holds a blank, a backslash or a colon, which a DOS path cannot";
    }
    part = *converted;
    return "";
}

}  // namespace

std::string_view ListFormatName(ListFormat format) {
    switch (format) {
        case ListFormat::Dirs: return "dirs";
        case ListFormat::Raid: return "raid";
        case ListFormat::Tree: return "tree";
        case ListFormat::Tsv: return "tsv";
        case ListFormat::Json: return "json";
    }
    return "";
}

std::optional<ListFormat> ListFormatNamed(std::string_view name) {
    // Searching through ListFormatName keeps both directions in agreement; a format left out of
    // this list could not be found by its name.
    for (const ListFormat f : {ListFormat::Dirs, ListFormat::Raid, ListFormat::Tree, ListFormat::Tsv, ListFormat::Json}) {
        if (ListFormatName(f) == name) return f;
    }
    return std::nullopt;
}

bool GivesWholeAreas(ListFormat format) { return format == ListFormat::Tsv || format == ListFormat::Json; }

ListFormat RecognisedFormat(std::string_view text) {
    const std::vector<TextLine> lines = LinesOf(ListBody(text));
    const auto first = std::find_if_not(lines.begin(), lines.end(), IsBlankLine);
    if (first == lines.end()) return ListFormat::Dirs;
    if (TrimBlanks(first->text).starts_with('[')) return ListFormat::Json;
    // The header must match to the character, blanks included, where the test for JSON trims
    // first.
    if (first->text == kListTsvHeader || first->text == kListTsvHeaderWithoutLinuxPaths) return ListFormat::Tsv;
    // One such line anywhere makes the whole list raid, so this broad test comes after the two
    // that look at the first line alone.
    if (std::any_of(lines.begin(), lines.end(), [](const TextLine& l) { return IsRaidLineWithLevel(l.text); })) return ListFormat::Raid;
    return ListFormat::Dirs;
}

namespace {

ListReading ReadBody(ListFormat format, std::string_view body, std::string_view label) {
    switch (format) {
        case ListFormat::Raid: return ReadRaid(body, label);
        case ListFormat::Tsv: return ReadTsv(body, label);
        case ListFormat::Json: return ReadJson(body, label);
        case ListFormat::Dirs:
        // Tree has no reader of text, so it would be read as dirs.
        case ListFormat::Tree: break;
    }
    return ReadDirs(body, label);
}

ListReading TreeAreas(const std::vector<FoundDirectory>& directories) {
    ListReading reading;
    for (const FoundDirectory& dir : directories) {
        ListedArea area;
        area.where = dir.where;
        for (const std::string& name : dir.parts) {
            std::string part;
            if (std::string why = DosPartOf(name, part); !why.empty()) {
                reading.error = ListError{dir.where, why};
                return reading;
            }
            // The separator goes in only between parts: GAMES and ACTION give GAMES\ACTION, and a
            // directory without parts keeps the empty path of the root.
            area.path += (area.path.empty() ? "" : "\\") + part;
        }
        // Taken from the converted path, so that the description is in code page 437 too.
        area.given.description = FirstCharacters(LastPathPart(area.path), kListDescriptionLength);
        reading.areas.push_back(std::move(area));
    }
    return reading;
}

// A list is taken whole or not at all: the areas read before the line
// that stopped it are none of the result.
ListReading Whole(ListReading reading) {
    if (reading.error) reading.areas.clear();
    return reading;
}

}  // namespace

ListReading ReadList(ListFormat format, std::string_view text, std::string_view label) {
    return Whole(ReadBody(format, ListBody(text), label));
}

ListReading ReadTree(const std::vector<FoundDirectory>& directories) {
    return Whole(TreeAreas(directories));
}

ListReading ReadTreeAt(const std::string& top) {
    std::vector<FoundDirectory> directories;
    std::string reason;
    if (!DirectoriesHoldingFiles(top, directories, reason)) {
        ListReading reading;
        reading.error = ListError{top, reason};
        return reading;
    }
    return Whole(ReadTree(directories));
}
