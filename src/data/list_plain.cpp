// The lists that name directories: a CD-ROM's (DIRS.TXT and its kind) and
// a file echo's. They are code page 437 as DOS wrote them, or UTF-8 as
// export writes them: a text with bytes above 127 that is UTF-8 throughout
// is taken as such, which a list of code page 437 next to never is.
#include <algorithm>
#include <optional>
#include <string>

#include "data/list_lines.h"
#include "data/list_readers.h"
#include "data/list_text.h"
#include "data/text_fold.h"

namespace {

constexpr std::string_view kRaidKeyword = "area";
constexpr char kComment = ';';

// Whether the list's pieces are to be turned from UTF-8: ASCII is the
// same either way, and most lists are ASCII alone.
bool IsUtf8List(std::string_view body) {
    const bool ascii = std::all_of(body.begin(), body.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    return !ascii && IsWellFormedUtf8(body);
}

// A piece of a line as code page 437, tabs as blanks; false, with why,
// for a character that code page 437 has none for.
bool PieceText(std::string_view raw, bool utf8, std::string& text, std::string& why) {
    std::string blanked(raw);
    std::replace(blanked.begin(), blanked.end(), '\t', ' ');
    if (!utf8) {
        text = blanked;
        return true;
    }
    std::string refused;
    const std::optional<std::string> converted = Cp437OfUtf8(blanked, &refused);
    if (!converted) {
        why = "it holds " + refused;
        return false;
    }
    text = *converted;
    return true;
}

// The parts of a path between its separators, either separator, none
// empty; false, with why, for "." or "..", which would leave the root.
bool PathParts(std::string_view given, std::vector<std::string_view>& parts, std::string& why) {
    size_t at = 0;
    while (at < given.size()) {
        while (at < given.size() && IsPathSeparator(given[at])) ++at;
        size_t end = at;
        while (end < given.size() && !IsPathSeparator(given[end])) ++end;
        const std::string_view part = given.substr(at, end - at);
        if (part == "." || part == "..") {
            why = "the path " + Quoted(given) + " holds '" + std::string(part) + "', which names no directory of its own";
            return false;
        }
        if (!part.empty()) parts.push_back(part);
        at = end;
    }
    return true;
}

// A directory's path as a list gives it: with backslashes, no empty part
// and no backslash at either end ("" for the root itself, "\"); one that
// names its drive is a files path whole, "D:\GAMES\".
bool NormalPath(std::string_view given, ListedArea& area, std::string& why) {
    area.wholePath = HasDrive(given);
    std::vector<std::string_view> parts;
    if (!PathParts(area.wholePath ? given.substr(2) : given, parts, why)) return false;
    std::string path = area.wholePath ? std::string(given.substr(0, 2)) + "\\" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '\\';
        path.append(parts[i]);
    }
    if (area.wholePath && !parts.empty()) path += '\\';
    area.path = std::move(path);
    return true;
}

// A line's raw controls would end up in a description's bytes.
bool LineWithoutControls(const TextLine& line, std::string_view label, std::optional<ListError>& error) {
    const size_t at = FirstControl(line.text);
    if (at == std::string_view::npos) return true;
    error = ListError{Where(label, line.number),
                      "the control character " + ByteName(line.text[at]) + " at column " + std::to_string(at + 1)};
    return false;
}

// A line that is neither blank nor a comment; rest is it without blanks
// at either end.
bool IsDirsAreaLine(std::string_view text, std::string_view& rest) {
    rest = TrimBlanks(text);
    return !rest.empty() && !rest.starts_with(kComment);
}

// The path and the description of one line, path first; a line with a
// path only shows the path as its description.
bool ReadDirsLine(std::string_view rest, bool utf8, ListedArea& area, std::string& why) {
    std::string path, description;
    const std::string_view pathWord = NextWord(rest);
    if (!PieceText(pathWord, utf8, path, why) || !PieceText(rest, utf8, description, why) || !NormalPath(path, area, why)) {
        return false;
    }
    // A line that names the root itself ("\") has no path of its own to show.
    const std::string& shownPath = area.path.empty() ? path : area.path;
    area.given.description = FirstCharacters(description.empty() ? shownPath : description, kListDescriptionLength);
    return true;
}

// "Area TAG LEVEL FLAGS DESCRIPTION" ("Area" in any case), rest left
// after "Area"; comments and every other line are passed over.
bool IsRaidAreaLine(std::string_view text, std::string_view& rest) {
    rest = TrimBlanks(text);
    if (rest.starts_with(kComment)) return false;
    return FoldCase(NextWord(rest)) == kRaidKeyword;
}

// The tag is the area's path and, cut to 8, its file name; the level is
// checked to be a number, so that a line of some other layout is
// refused rather than read into the wrong fields; the flags are the
// echo's own.
bool ReadRaidLine(std::string_view rest, bool utf8, ListedArea& area, std::string& why) {
    std::string tag, level, description;
    if (!PieceText(NextWord(rest), utf8, tag, why) || !PieceText(NextWord(rest), utf8, level, why)) return false;
    if (tag.empty()) {
        why = "an Area line without its tag (Area TAG LEVEL FLAGS DESCRIPTION)";
        return false;
    }
    if (!level.empty() && !IsDigits(level)) {
        why = "the level of area " + Quoted(tag) + ", " + Quoted(level) + ", is no number (Area TAG LEVEL FLAGS DESCRIPTION)";
        return false;
    }
    NextWord(rest);
    if (!PieceText(rest, utf8, description, why) || !NormalPath(tag, area, why)) return false;
    area.given.description = FirstCharacters(description.empty() ? tag : description, kListDescriptionLength);
    return true;
}

// Every line that names an area (isAreaLine, which leaves rest after
// what it looked at) read into one; the first that cannot be stops the
// reading at its place.
template <typename IsAreaLine, typename ReadLine>
ListReading ReadEachAreaLine(std::string_view body, std::string_view label, IsAreaLine isAreaLine, ReadLine readLine) {
    ListReading reading;
    const bool utf8 = IsUtf8List(body);
    for (const TextLine& line : LinesOf(body)) {
        std::string_view rest;
        if (!isAreaLine(line.text, rest)) continue;
        if (!LineWithoutControls(line, label, reading.error)) return reading;
        ListedArea area;
        area.where = Where(label, line.number);
        std::string why;
        if (!readLine(rest, utf8, area, why)) {
            reading.error = ListError{area.where, why};
            return reading;
        }
        reading.areas.push_back(std::move(area));
    }
    return reading;
}

}  // namespace

ListReading ReadDirs(std::string_view body, std::string_view label) {
    return ReadEachAreaLine(body, label, IsDirsAreaLine, ReadDirsLine);
}

ListReading ReadRaid(std::string_view body, std::string_view label) {
    return ReadEachAreaLine(body, label, IsRaidAreaLine, ReadRaidLine);
}

bool IsRaidLineWithLevel(std::string_view text) {
    std::string_view rest;
    if (!IsRaidAreaLine(text, rest)) return false;
    return !NextWord(rest).empty() && IsDigits(NextWord(rest));
}
