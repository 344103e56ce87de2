#include "data/area_lists.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "data/area_names.h"
#include "data/list_text.h"
#include "data/text_fold.h"
#include "platform/shown_text.h"

namespace {

constexpr size_t kDescriptionLength = 40;
constexpr size_t kPathLength = 40;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kDosEndOfFile = '\x1A';
constexpr std::string_view kRaidKeyword = "area";
constexpr std::string_view kTsvHeader =
    "record\tdescription\traw_description\tfile_name\tlist_header\tfiles_path\tfile_list_path\tarchive_type\t"
    "flags\tscan_type\tcd_rom\tcd_label\tsysop_acs\tlist_acs\tnames_acs\tupload_acs\tdownload_acs";
// Where the export's descriptions start, as a CD's list lines them up.
constexpr size_t kDirsDescriptionColumn = 30;
constexpr size_t kDirsLeastGap = 2;
constexpr size_t kRaidTagWidth = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The first word of s, s left after it and the blanks behind it.
std::string_view NextWord(std::string_view& s) {
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end])) ++end;
    const std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return word;
}

// A list's text without a UTF-8 byte order mark before it and from DOS's
// end-of-file mark on.
std::string_view ListBody(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text.substr(0, text.find(kDosEndOfFile));
}

struct TextLine {
    int number;
    std::string_view text;  // without its line end
};

std::vector<TextLine> LinesOf(std::string_view body) {
    std::vector<TextLine> lines;
    int number = 0;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back({++number, line});
        if (end == std::string_view::npos) break;
        body.remove_prefix(end + 1);
    }
    return lines;
}

std::string Where(std::string_view label, int line) { return std::string(label) + ":" + std::to_string(line); }

std::string Quoted(std::string_view cp437) { return "'" + BoardTextUtf8(cp437) + "'"; }

// ---- dirs and raid: code page 437, or UTF-8 as export writes it ----

// A piece of a line as code page 437; false, with why, for a character
// that has none.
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

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A directory's path as a list gives it, with backslashes, no empty part
// and no separator at either end; whole when it names its drive. False,
// with why, for one that would leave the root.
bool NormalPath(std::string_view given, ListedArea& area, std::string& why) {
    area.wholePath = HasDrive(given);
    std::string path;
    size_t at = 0;
    if (area.wholePath) {
        path.assign(given.substr(0, 2));
        at = 2;
        if (at < given.size() && IsSeparator(given[at])) path += '\\';
    }
    while (at < given.size()) {
        while (at < given.size() && IsSeparator(given[at])) ++at;
        size_t end = at;
        while (end < given.size() && !IsSeparator(given[end])) ++end;
        const std::string_view part = given.substr(at, end - at);
        if (part == "." || part == "..") {
            why = "the path " + Quoted(given) + " holds '" + std::string(part) + "', which names no directory of its own";
            return false;
        }
        if (!part.empty()) {
            if (!path.empty() && path.back() != '\\' && !(area.wholePath && path.size() == 2)) path += '\\';
            path.append(part);
        }
        at = end;
    }
    if (area.wholePath && path.back() != '\\') path += '\\';
    area.path = path;
    return true;
}

std::string FirstCharacters(std::string_view text, size_t n) { return std::string(text.substr(0, std::min(n, text.size()))); }

// A line's raw controls would end up in a description's bytes.
bool LineWithoutControls(const TextLine& line, std::string_view label, std::optional<ListError>& error) {
    const size_t at = FirstControl(line.text);
    if (at == std::string_view::npos) return true;
    error = ListError{Where(label, line.number), "the control character " + ByteName(line.text[at]) + " at column " +
                                                     std::to_string(at + 1)};
    return false;
}

// One area per line that is not blank: the path, blanks, the description.
ListReading ReadDirs(std::string_view body, std::string_view label) {
    ListReading reading;
    const bool utf8 = IsWellFormedUtf8(body);
    for (const TextLine& line : LinesOf(body)) {
        if (!LineWithoutControls(line, label, reading.error)) return reading;
        std::string_view rest = TrimBlanks(line.text);
        if (rest.empty()) continue;
        ListedArea area;
        area.where = Where(label, line.number);
        std::string path, description, why;
        const std::string_view pathWord = NextWord(rest);
        if (!PieceText(pathWord, utf8, path, why) || !PieceText(rest, utf8, description, why) ||
            !NormalPath(path, area, why)) {
            reading.error = ListError{area.where, why};
            return reading;
        }
        // A line that names the root itself ("\\") has no path of its own to show.
        const std::string& shownPath = area.path.empty() ? path : area.path;
        area.given.description = FirstCharacters(description.empty() ? shownPath : description, kDescriptionLength);
        reading.areas.push_back(std::move(area));
    }
    return reading;
}

// "Area TAG LEVEL FLAGS DESCRIPTION"; comments and other lines passed over.
bool IsRaidAreaLine(std::string_view text, std::string_view& rest) {
    rest = TrimBlanks(text);
    if (rest.starts_with(';')) return false;
    return FoldCase(NextWord(rest)) == kRaidKeyword;
}

ListReading ReadRaid(std::string_view body, std::string_view label) {
    ListReading reading;
    const bool utf8 = IsWellFormedUtf8(body);
    for (const TextLine& line : LinesOf(body)) {
        std::string_view rest;
        if (!IsRaidAreaLine(line.text, rest)) continue;
        if (!LineWithoutControls(line, label, reading.error)) return reading;
        ListedArea area;
        area.where = Where(label, line.number);
        const std::string_view tagWord = NextWord(rest);
        if (tagWord.empty()) {
            reading.error = ListError{area.where, "an Area line without its tag"};
            return reading;
        }
        const std::string_view level = NextWord(rest);
        if (!level.empty() && !IsDigits(level)) {
            reading.error = ListError{area.where, "the level of area " + std::string(tagWord) + ", '" + std::string(level) +
                                                      "', is no number (Area TAG LEVEL FLAGS DESCRIPTION)"};
            return reading;
        }
        NextWord(rest);  // the flags, which are the echo's own
        std::string tag, description, why;
        if (!PieceText(tagWord, utf8, tag, why) || !PieceText(rest, utf8, description, why) || !NormalPath(tag, area, why)) {
            reading.error = ListError{area.where, why};
            return reading;
        }
        area.given.description = FirstCharacters(description.empty() ? tag : description, kDescriptionLength);
        reading.areas.push_back(std::move(area));
    }
    return reading;
}

// ---- tsv and json: every field that list gives ----

enum class Field {
    Record, Description, RawDescription, FileName, ListHeader, FilesPath, FileListPath, ArchiveType,
    Flags, FlagByte, ScanType, ScanTypeName, CdRom, CdLabel, SysopAcs, ListAcs, NamesAcs, UploadAcs, DownloadAcs,
};

struct FieldName {
    Field field;
    std::string_view tsv;   // "" where list's TSV has no column for it
    std::string_view json;  // the access strings under "access"
};

constexpr FieldName kFieldNames[] = {
    {Field::Record, "record", "record"},
    {Field::Description, "description", "description"},
    {Field::RawDescription, "raw_description", "rawDescription"},
    {Field::FileName, "file_name", "fileName"},
    {Field::ListHeader, "list_header", "listHeader"},
    {Field::FilesPath, "files_path", "filesPath"},
    {Field::FileListPath, "file_list_path", "fileListPath"},
    {Field::ArchiveType, "archive_type", "archiveType"},
    {Field::Flags, "flags", "flags"},
    {Field::FlagByte, "", "flagByte"},
    {Field::ScanType, "scan_type", "scanType"},
    {Field::ScanTypeName, "", "scanTypeName"},
    {Field::CdRom, "cd_rom", "cdRom"},
    {Field::CdLabel, "cd_label", "cdLabel"},
    {Field::SysopAcs, "sysop_acs", "sysop"},
    {Field::ListAcs, "list_acs", "list"},
    {Field::NamesAcs, "names_acs", "names"},
    {Field::UploadAcs, "upload_acs", "upload"},
    {Field::DownloadAcs, "download_acs", "download"},
};

bool IsAccessField(Field f) { return f >= Field::SysopAcs; }

std::string NameOf(Field field, bool json) {
    for (const FieldName& n : kFieldNames) {
        if (n.field == field) return json && IsAccessField(field) ? "access." + std::string(n.json) : std::string(json ? n.json : n.tsv);
    }
    return "";
}

std::optional<Field> TsvColumn(std::string_view name) {
    for (const FieldName& n : kFieldNames) {
        if (!n.tsv.empty() && n.tsv == name) return n.field;
    }
    return std::nullopt;
}

std::optional<Field> JsonKey(std::string_view key, bool inAccess) {
    for (const FieldName& n : kFieldNames) {
        if (n.json == key && IsAccessField(n.field) == inAccess) return n.field;
    }
    return std::nullopt;
}

// A line's fields as list writes them (UTF-8): flags as names joined by
// commas, the scan type as a name or a number, CD-ROM as yes or no.
using FieldTexts = std::map<Field, std::string>;

struct FlagName {
    uint8_t bit;
    std::string_view name;
};
constexpr FlagName kFlagNames[] = {{NoRatio, "NoRatio"}, {Visible, "Visible"}, {4, "Host4"},    {CdRom, "CdRom"},
                                   {GifSpec, "GifSpec"}, {32, "Host32"},       {64, "Host64"}, {128, "Host128"}};
constexpr std::string_view kScanTypeNames[] = {"Default ON", "Default OFF", "Mandatory"};
constexpr int kLargestByte = 255;

// Each field checked and taken; "" when all could be, else why not.
struct FieldTaking {
    const FieldTexts& texts;
    bool json;
    std::string why;
};

std::optional<std::string> TextOf(FieldTaking& t, Field field, size_t capacity) {
    const auto it = t.texts.find(field);
    if (it == t.texts.end() || !t.why.empty()) return std::nullopt;
    std::string refused;
    std::optional<std::string> text = Cp437OfUtf8(it->second, &refused);
    if (!text) {
        t.why = NameOf(field, t.json) + ": it holds " + refused;
    } else if (text->size() > capacity) {
        t.why = NameOf(field, t.json) + ": " + std::to_string(text->size()) + " characters, more than the " +
                std::to_string(capacity) + " of its field";
        text.reset();
    }
    return text;
}

std::optional<int> ByteNumber(FieldTaking& t, Field field, std::string_view text) {
    if (IsDigits(text) && text.size() <= 3 && std::stoi(std::string(text)) <= kLargestByte) return std::stoi(std::string(text));
    if (t.why.empty()) t.why = NameOf(field, t.json) + ": '" + std::string(text) + "' is no number from 0 to 255";
    return std::nullopt;
}

std::optional<uint8_t> FlagsOf(FieldTaking& t) {
    const auto names = t.texts.find(Field::Flags);
    if (names == t.texts.end()) return std::nullopt;
    uint8_t flags = 0;
    std::string_view rest = names->second;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        const auto* known = std::find_if(std::begin(kFlagNames), std::end(kFlagNames), [&](const FlagName& f) { return f.name == name; });
        if (known == std::end(kFlagNames)) {
            t.why = NameOf(Field::Flags, t.json) + ": '" + std::string(name) +
                    "' is no flag (NoRatio, Visible, CdRom, GifSpec, Host4, Host32, Host64, Host128)";
            return std::nullopt;
        }
        flags = static_cast<uint8_t>(flags | known->bit);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return flags;
}

// The flag bits from the names, the flag byte and CD-ROM, which must agree
// where more than one is given.
std::optional<uint8_t> AreaFlagsOf(FieldTaking& t) {
    std::optional<uint8_t> flags = FlagsOf(t);
    if (!t.why.empty()) return std::nullopt;
    if (const auto byte = t.texts.find(Field::FlagByte); byte != t.texts.end()) {
        const std::optional<int> value = ByteNumber(t, Field::FlagByte, byte->second);
        if (!value) return std::nullopt;
        if (flags && *flags != *value) {
            t.why = "flagByte " + byte->second + " and flags give other bits";
            return std::nullopt;
        }
        flags = static_cast<uint8_t>(*value);
    }
    if (const auto cd = t.texts.find(Field::CdRom); cd != t.texts.end()) {
        if (cd->second != "yes" && cd->second != "no") {
            t.why = NameOf(Field::CdRom, t.json) + ": '" + cd->second + "' is neither yes nor no";
            return std::nullopt;
        }
        const bool cdRom = cd->second == "yes";
        if (flags && ((*flags & CdRom) != 0) != cdRom) {
            t.why = NameOf(Field::CdRom, t.json) + " and " + NameOf(Field::Flags, t.json) + " disagree on CdRom";
            return std::nullopt;
        }
        if (!flags) flags = cdRom ? CdRom : 0;
    }
    return flags;
}

std::optional<int> ScanTypeNamed(std::string_view name) {
    for (size_t i = 0; i < std::size(kScanTypeNames); ++i) {
        if (kScanTypeNames[i] == name) return static_cast<int>(i);
    }
    return std::nullopt;
}

// A name or a number; JSON's scanTypeName (empty for null: a value without
// a name) must agree with its scanType.
std::optional<uint8_t> ScanTypeOf(FieldTaking& t) {
    std::optional<int> scan;
    if (const auto given = t.texts.find(Field::ScanType); given != t.texts.end()) {
        scan = ScanTypeNamed(given->second);
        if (!scan) scan = ByteNumber(t, Field::ScanType, given->second);
        if (!scan) return std::nullopt;
    }
    if (const auto name = t.texts.find(Field::ScanTypeName); name != t.texts.end()) {
        const std::optional<int> named = ScanTypeNamed(name->second);
        if (!name->second.empty() && !named) {
            t.why = "scanTypeName: '" + name->second + "' is none of Default ON, Default OFF, Mandatory";
            return std::nullopt;
        }
        const bool unnamedValue = scan && *scan >= static_cast<int>(std::size(kScanTypeNames));
        if (scan && (named ? *named != *scan : !unnamedValue)) {
            t.why = "scanType and scanTypeName disagree";
            return std::nullopt;
        }
        if (!scan) scan = named;
    }
    if (!scan) return std::nullopt;
    return static_cast<uint8_t>(*scan);
}

// The description as stored; the one without colour codes when only it is
// given, and else it must be what the stored one shows.
std::optional<std::string> DescriptionOf(FieldTaking& t) {
    std::optional<std::string> raw = TextOf(t, Field::RawDescription, kDescriptionLength);
    std::optional<std::string> shown = TextOf(t, Field::Description, kDescriptionLength);
    if (!t.why.empty()) return std::nullopt;
    if (raw && shown && StripColors(*raw) != *shown) {
        t.why = NameOf(Field::Description, t.json) + " is not " + NameOf(Field::RawDescription, t.json) +
                " without its colour codes: change both, or leave one out";
        return std::nullopt;
    }
    return raw ? raw : shown;
}

std::string TakeFields(const FieldTexts& texts, bool json, ListedArea& area) {
    FieldTaking t{texts, json, ""};
    GivenFields& g = area.given;
    g.description = DescriptionOf(t);
    area.fileName = TextOf(t, Field::FileName, 8);
    g.listHeader = TextOf(t, Field::ListHeader, 8);
    const std::optional<std::string> filesPath = TextOf(t, Field::FilesPath, kPathLength);
    g.fbPath = TextOf(t, Field::FileListPath, kPathLength);
    g.archiveType = TextOf(t, Field::ArchiveType, 3);
    g.cdLabel = TextOf(t, Field::CdLabel, 11);
    g.sysopAcs = TextOf(t, Field::SysopAcs, 40);
    g.listAcs = TextOf(t, Field::ListAcs, 40);
    g.namesAcs = TextOf(t, Field::NamesAcs, 40);
    g.uploadAcs = TextOf(t, Field::UploadAcs, 40);
    g.downloadAcs = TextOf(t, Field::DownloadAcs, 40);
    if (t.why.empty()) g.flags = AreaFlagsOf(t);
    if (t.why.empty()) g.scanType = ScanTypeOf(t);
    if (t.why.empty() && !filesPath) t.why = "no " + NameOf(Field::FilesPath, json) + ": an area is known by it";
    if (!t.why.empty()) return t.why;
    area.path = *filesPath;
    area.wholePath = true;
    return "";
}

ListReading ReadTsv(std::string_view body, std::string_view label) {
    ListReading reading;
    const std::vector<TextLine> lines = LinesOf(body);
    const auto headerLine = std::find_if(lines.begin(), lines.end(), [](const TextLine& l) { return !TrimBlanks(l.text).empty(); });
    if (headerLine == lines.end()) return reading;
    std::vector<Field> columns;
    std::string_view header = headerLine->text;
    while (true) {
        const size_t tab = header.find('\t');
        const std::string_view name = header.substr(0, tab);
        const std::optional<Field> column = TsvColumn(name);
        if (!column || std::find(columns.begin(), columns.end(), *column) != columns.end()) {
            reading.error = ListError{Where(label, headerLine->number), "the header names '" + BoardTextUtf8(name) + "', " +
                                                           (column ? "twice" : "which is no column of daxor list")};
            return reading;
        }
        columns.push_back(*column);
        if (tab == std::string_view::npos) break;
        header.remove_prefix(tab + 1);
    }
    if (std::find(columns.begin(), columns.end(), Field::FilesPath) == columns.end()) {
        reading.error = ListError{Where(label, headerLine->number), "the header names no files_path: an area is known by it"};
        return reading;
    }
    for (auto it = headerLine + 1; it != lines.end(); ++it) {
        const TextLine& line = *it;
        if (TrimBlanks(line.text).empty()) continue;
        ListedArea area;
        area.where = Where(label, line.number);
        FieldTexts texts;
        std::string_view rest = line.text;
        size_t cells = 0;
        while (true) {
            const size_t tab = rest.find('\t');
            if (cells < columns.size()) texts[columns[cells]] = std::string(rest.substr(0, tab));
            ++cells;
            if (tab == std::string_view::npos) break;
            rest.remove_prefix(tab + 1);
        }
        std::string why;
        if (cells != columns.size()) {
            why = std::to_string(cells) + " fields, where the header names " + std::to_string(columns.size());
        } else {
            why = TakeFields(texts, false, area);
        }
        if (!why.empty()) {
            reading.error = ListError{area.where, why};
            return reading;
        }
        reading.areas.push_back(std::move(area));
    }
    return reading;
}

using Json = nlohmann::json;

// The line each element of the array at the top of a JSON text starts on.
std::vector<int> ElementLines(std::string_view text) {
    std::vector<int> lines;
    int line = 1, depth = 0;
    bool inString = false, escaped = false, elementNext = false;
    for (const char c : text) {
        if (c == '\n') ++line;
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (IsBlank(c) || c == '\n' || c == '\r') continue;
        if (depth == 1 && elementNext && c != ']') {
            lines.push_back(line);
            elementNext = false;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') elementNext = ++depth == 1;
        else if (c == ']' || c == '}') --depth;
        else if (c == ',' && depth == 1) elementNext = true;
    }
    return lines;
}

// The parser's own words without its name and the place, which the line
// number gives.
std::string ParseErrorReason(std::string_view what) {
    const size_t column = what.find("column ");
    const size_t colon = column == std::string_view::npos ? std::string_view::npos : what.find(": ", column);
    return std::string(colon == std::string_view::npos ? what : what.substr(colon + 2));
}

int LineAtByte(std::string_view text, size_t byte) {
    const size_t end = std::min(byte, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// A value of an element as list writes it into TSV; "" when it is of
// another type than list gives, why then saying so.
bool JsonFieldText(Field field, const Json& value, std::string& text, std::string& why) {
    const std::string name = NameOf(field, true);
    switch (field) {
        case Field::Record:
            return true;
        case Field::Flags:
            if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json& f) { return f.is_string(); })) break;
            for (const Json& flag : value) text += (text.empty() ? "" : ",") + flag.get<std::string>();
            return true;
        case Field::FlagByte:
        case Field::ScanType:
            if (!value.is_number_integer()) break;
            text = std::to_string(value.get<int64_t>());
            return true;
        case Field::ScanTypeName:
            if (!value.is_null() && !value.is_string()) break;
            text = value.is_null() ? "" : value.get<std::string>();
            return true;
        case Field::CdRom:
            if (!value.is_boolean()) break;
            text = value.get<bool>() ? "yes" : "no";
            return true;
        default:
            if (!value.is_string()) break;
            text = value.get<std::string>();
            return true;
    }
    why = name + ": not of the type daxor list gives it";
    return false;
}

std::string JsonFieldTexts(const Json& element, FieldTexts& texts) {
    if (!element.is_object()) return "an element that is no object";
    for (const auto& [key, value] : element.items()) {
        if (key == "access") {
            if (!value.is_object()) return "access: not an object";
            for (const auto& [accessKey, accessValue] : value.items()) {
                const std::optional<Field> field = JsonKey(accessKey, true);
                if (!field) return "access." + BoardTextUtf8(accessKey) + ": no key of daxor list";
                std::string why;
                if (!JsonFieldText(*field, accessValue, texts[*field], why)) return why;
            }
            continue;
        }
        const std::optional<Field> field = JsonKey(key, false);
        if (!field) return BoardTextUtf8(key) + ": no key of daxor list";
        std::string why;
        if (!JsonFieldText(*field, value, texts[*field], why)) return why;
    }
    return "";
}

ListReading ReadJson(std::string_view body, std::string_view label) {
    ListReading reading;
    Json parsed;
    try {
        parsed = Json::parse(body);
    } catch (const Json::parse_error& e) {
        reading.error = ListError{Where(label, LineAtByte(body, e.byte == 0 ? 0 : e.byte - 1)), "not JSON: " + ParseErrorReason(e.what())};
        return reading;
    }
    if (!parsed.is_array()) {
        reading.error = ListError{Where(label, 1), "not a JSON array of areas"};
        return reading;
    }
    std::vector<int> lines = ElementLines(body);
    if (lines.size() != parsed.size()) lines.assign(parsed.size(), 1);
    for (size_t i = 0; i < parsed.size(); ++i) {
        ListedArea area;
        area.where = Where(label, lines[i]);
        FieldTexts texts;
        std::string why = JsonFieldTexts(parsed[i], texts);
        if (why.empty()) why = TakeFields(texts, true, area);
        if (!why.empty()) {
            reading.error = ListError{area.where, why};
            return reading;
        }
        reading.areas.push_back(std::move(area));
    }
    return reading;
}

bool IsRaidLineWithLevel(std::string_view text) {
    std::string_view rest;
    if (!IsRaidAreaLine(text, rest)) return false;
    return !NextWord(rest).empty() && IsDigits(NextWord(rest));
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
    for (const ListFormat f : {ListFormat::Dirs, ListFormat::Raid, ListFormat::Tree, ListFormat::Tsv, ListFormat::Json}) {
        if (ListFormatName(f) == name) return f;
    }
    return std::nullopt;
}

bool GivesWholeAreas(ListFormat format) { return format == ListFormat::Tsv || format == ListFormat::Json; }

ListFormat RecognisedFormat(std::string_view text) {
    const std::vector<TextLine> lines = LinesOf(ListBody(text));
    const auto first = std::find_if(lines.begin(), lines.end(), [](const TextLine& l) { return !TrimBlanks(l.text).empty(); });
    if (first == lines.end()) return ListFormat::Dirs;
    if (TrimBlanks(first->text).starts_with('[')) return ListFormat::Json;
    if (first->text == kTsvHeader) return ListFormat::Tsv;
    if (std::any_of(lines.begin(), lines.end(), [](const TextLine& l) { return IsRaidLineWithLevel(l.text); })) return ListFormat::Raid;
    return ListFormat::Dirs;
}

ListReading ReadList(ListFormat format, std::string_view text, std::string_view label) {
    const std::string_view body = ListBody(text);
    switch (format) {
        case ListFormat::Raid: return ReadRaid(body, label);
        case ListFormat::Tsv: return ReadTsv(body, label);
        case ListFormat::Json: return ReadJson(body, label);
        case ListFormat::Dirs:
        case ListFormat::Tree: break;
    }
    return ReadDirs(body, label);
}

ListReading ReadTree(const std::vector<TreeDirectory>& directories) {
    ListReading reading;
    for (const TreeDirectory& dir : directories) {
        ListedArea area;
        area.where = dir.where;
        for (const std::string& part : dir.parts) {
            std::string refused;
            const std::optional<std::string> name = Cp437OfUtf8(part, &refused);
            std::string why;
            if (!name) why = "its name holds " + refused;
            else if (name->find_first_of(" \\:") != std::string::npos) why = "its name holds a blank, a backslash or a colon, which a DOS path cannot";
            if (!why.empty()) {
                reading.error = ListError{dir.where, why};
                return reading;
            }
            area.path += (area.path.empty() ? "" : "\\") + *name;
        }
        area.given.description = FirstCharacters(LastPathPart(area.path), kDescriptionLength);
        reading.areas.push_back(std::move(area));
    }
    return reading;
}

std::string ListRootOf(std::string_view dosPath) {
    std::string root(dosPath);
    if (!root.empty() && !IsSeparator(root.back())) root += '\\';
    return root;
}

std::optional<std::string> DosRoot(std::string_view given, std::string& why) {
    std::string refused;
    std::optional<std::string> root = Cp437OfUtf8(given, &refused);
    if (!root) {
        why = "it holds " + refused;
        return std::nullopt;
    }
    std::replace(root->begin(), root->end(), '/', '\\');
    if (root->empty() || root->find(' ') != std::string::npos) {
        why = root->empty() ? "an empty path" : "a blank, which a DOS path cannot hold";
        return std::nullopt;
    }
    if (root->back() != '\\') *root += '\\';
    if (root->size() > kPathLength) {
        why = std::to_string(root->size()) + " characters, more than the " + std::to_string(kPathLength) + " of a files path";
        return std::nullopt;
    }
    return root;
}

std::optional<std::string> ExportLine(ListFormat format, const AreaRecord& area, std::string_view root, std::string& why) {
    const std::string description = StripColors(Text(area.description));
    if (format == ListFormat::Raid) {
        const std::string name = Text(area.fileName);
        if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
            why = name.empty() ? "it has no file name, which raid gives as its tag" : "a blank in its file name";
            return std::nullopt;
        }
        const std::string padded = name + std::string(kRaidTagWidth - std::min(kRaidTagWidth, name.size()), ' ');
        return "Area " + BoardTextUtf8(padded) + " 0 ! " + BoardTextUtf8(description);
    }
    std::string path = Text(area.filesPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.empty() || path.find_first_of(" \t") != std::string::npos) {
        why = path.empty() ? "it has no files path" : "a blank in its files path " + Quoted(path);
        return std::nullopt;
    }
    if (FoldCase(path).starts_with(FoldCase(root))) {
        path.erase(0, root.size());
    } else if (!HasDrive(path)) {
        why = "its files path " + Quoted(path) + " is neither under " + Quoted(root) + " nor on a drive";
        return std::nullopt;
    }
    while (!path.empty() && path.back() == '\\' && !(HasDrive(path) && path.size() == 3)) path.pop_back();
    if (path.empty()) path = "\\";
    const size_t gap = std::max(kDirsLeastGap, kDirsDescriptionColumn - std::min(kDirsDescriptionColumn, path.size()));
    if (description.empty()) return BoardTextUtf8(path);
    return BoardTextUtf8(path + std::string(gap, ' ') + description);
}
