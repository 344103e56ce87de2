#include "data/area_listing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "data/listed_text.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int64_t kLargestByte = 0xFF;
// More digits than any record number or byte has: refused before they
// could overflow.
constexpr size_t kMostDigits = 9;

bool Problem(ListingProblem& problem, int32_t where, std::string reason) {
    problem = {where, std::move(reason)};
    return false;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A whole number of at most kMostDigits digits, nothing else.
std::optional<int64_t> Digits(std::string_view text) {
    if (text.empty() || text.size() > kMostDigits) return std::nullopt;
    int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<uint8_t> FlagsNamed(const std::vector<std::string_view>& names, std::string& unknown) {
    uint8_t flags = 0;
    for (const std::string_view name : names) {
        const std::optional<uint8_t> bit = FlagBitNamed(name);
        if (!bit) {
            unknown = std::string(name);
            return std::nullopt;
        }
        flags |= *bit;
    }
    return flags;
}

// ---- JSON ----

// The keys of an object, and of its access object.
enum class Key : uint8_t {
    Record,
    Description,
    RawDescription,
    FileName,
    ListHeader,
    FilesPath,
    FileListPath,
    ArchiveType,
    Flags,
    FlagByte,
    ScanType,
    ScanTypeName,
    CdRom,
    CdLabel,
    Access,
    Unknown
};

struct KeyName {
    Key key;
    std::string_view name;
    ListedText text;  // for a key of a text field
};

constexpr ListedText kNoText = ListedText::Count;

constexpr KeyName kKeys[] = {
    {Key::Record, "record", kNoText},
    {Key::Description, "description", kNoText},
    {Key::RawDescription, "rawDescription", ListedText::RawDescription},
    {Key::FileName, "fileName", ListedText::FileName},
    {Key::ListHeader, "listHeader", ListedText::ListHeader},
    {Key::FilesPath, "filesPath", ListedText::FilesPath},
    {Key::FileListPath, "fileListPath", ListedText::FileListPath},
    {Key::ArchiveType, "archiveType", ListedText::ArchiveType},
    {Key::Flags, "flags", kNoText},
    {Key::FlagByte, "flagByte", kNoText},
    {Key::ScanType, "scanType", kNoText},
    {Key::ScanTypeName, "scanTypeName", kNoText},
    {Key::CdRom, "cdRom", kNoText},
    {Key::CdLabel, "cdLabel", ListedText::CdLabel},
    {Key::Access, "access", kNoText},
};

struct AccessName {
    std::string_view name;
    ListedText text;
};
constexpr AccessName kAccessKeys[] = {{"sysop", ListedText::SysopAcs},
                                      {"list", ListedText::ListAcs},
                                      {"names", ListedText::NamesAcs},
                                      {"upload", ListedText::UploadAcs},
                                      {"download", ListedText::DownloadAcs}};

// The key's entry; its index in kKeys, or -1 for a key list does not write.
// Each object of a whole board's list has some 17 keys: the length and
// first letter sort out all but the one before any characters are compared.
int KeyIndex(std::string_view name, int before) {
    // list writes the keys in the table's order: the one after the last
    // key is nearly always the next.
    const auto next = static_cast<size_t>(before + 1);
    if (next < std::size(kKeys) && kKeys[next].name == name) return static_cast<int>(next);
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const std::string_view k = kKeys[i].name;
        if (k.size() == name.size() && k[0] == name[0] && k == name) return static_cast<int>(i);
    }
    return -1;
}

int AccessIndex(std::string_view name, int) {
    for (size_t i = 0; i < std::size(kAccessKeys); ++i) {
        if (kAccessKeys[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The bytes a string's fast scan stops at: its end, an escape, and the
// control characters JSON does not allow in one.
constexpr std::array<bool, 256> kStringStops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c) stops[static_cast<size_t>(c)] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}();

struct JsonReader {
    const char* begin;
    const char* p;
    const char* end;
    Listing& listing;
    ListingProblem& problem;
    int32_t where = -1;  // the object being read
};

// "line 3, column 17" of the reader's place.
std::string PlaceOf(const JsonReader& r) {
    const auto line = 1 + std::count(r.begin, r.p, '\n');
    const char* lineStart = r.p;
    while (lineStart > r.begin && lineStart[-1] != '\n') --lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(r.p - lineStart + 1);
}

bool Fail(JsonReader& r, const std::string& reason) { return Problem(r.problem, r.where, reason); }

bool NotJson(JsonReader& r, std::string_view expected) {
    return Fail(r, "not JSON as list writes it at " + PlaceOf(r) + ": " + std::string(expected) + " expected");
}

void SkipSpace(JsonReader& r) {
    while (r.p < r.end && (*r.p == ' ' || *r.p == '\n' || *r.p == '\r' || *r.p == '\t')) ++r.p;
}

// The next character after white space, or 0 at the end.
char Peek(JsonReader& r) {
    SkipSpace(r);
    return r.p < r.end ? *r.p : '\0';
}

bool Expect(JsonReader& r, char c, std::string_view what) {
    if (Peek(r) != c) return NotJson(r, what);
    ++r.p;
    return true;
}

// What a value is, by its first character: for a reason's text.
std::string_view KindOf(char c) {
    switch (c) {
        case '"': return "a string";
        case '{': return "an object";
        case '[': return "an array";
        case 't':
        case 'f': return "a boolean";
        case 'n': return "null";
        default: return (c == '-' || (c >= '0' && c <= '9')) ? "a number" : "no value";
    }
}

bool WrongType(JsonReader& r, std::string_view field, std::string_view expected) {
    return Fail(r, std::string(field) + ": " + std::string(expected) + " expected, not " + std::string(KindOf(Peek(r))));
}

void AppendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<char32_t> Hex4(JsonReader& r) {
    if (r.end - r.p < 4) return std::nullopt;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *r.p++;
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<char32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<char32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<char32_t>(c - 'A' + 10);
        else return std::nullopt;
    }
    return v;
}

// After "\u": one character, a surrogate pair taken together.
bool UnicodeEscape(JsonReader& r, std::string& s) {
    constexpr char32_t kHighFirst = 0xD800, kLowFirst = 0xDC00, kLowLast = 0xDFFF;
    std::optional<char32_t> c = Hex4(r);
    if (!c) return NotJson(r, "four hexadecimal digits after \\u");
    if (*c >= kLowFirst && *c <= kLowLast) return NotJson(r, "a high surrogate before a low one");
    if (*c >= kHighFirst && *c < kLowFirst) {
        if (r.end - r.p < 2 || r.p[0] != '\\' || r.p[1] != 'u') return NotJson(r, "a low surrogate after a high one");
        r.p += 2;
        const std::optional<char32_t> low = Hex4(r);
        if (!low || *low < kLowFirst || *low > kLowLast) return NotJson(r, "a low surrogate after a high one");
        c = 0x10000 + ((*c - kHighFirst) << 10) + (*low - kLowFirst);
    }
    AppendUtf8(s, *c);
    return true;
}

// Eight bytes at a time: each byte of a word that is a quote, a backslash
// or a control marked by its high bit. The lowest mark is always a true
// one (a borrow only ever marks bytes above a true mark).
constexpr uint64_t kEachByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

uint64_t BytesBelow(uint64_t word, uint8_t n) { return (word - kEachByte * n) & ~word & kHighBits; }

uint64_t StopMarks(uint64_t word) {
    return BytesBelow(word ^ (kEachByte * '"'), 1) | BytesBelow(word ^ (kEachByte * '\\'), 1) | BytesBelow(word, 0x20);
}

// The first byte from q on that ends a string's fast scan, or end.
const char* StringStop(const char* q, const char* end) {
    constexpr size_t kWord = sizeof(uint64_t);
    // The marks are read from the lowest byte of the word up: the first in
    // memory only where the machine stores words little-endian.
    constexpr bool kWordsInOrder = std::endian::native == std::endian::little;
    while (kWordsInOrder && static_cast<size_t>(end - q) >= kWord) {
        uint64_t word = 0;
        std::memcpy(&word, q, kWord);
        if (const uint64_t marks = StopMarks(word); marks != 0) return q + std::countr_zero(marks) / 8;
        q += kWord;
    }
    while (q < end && !kStringStops[static_cast<uint8_t>(*q)]) ++q;
    return q;
}

// The rest of a string whose fast scan met an escape or a control at
// r.p: decoded onto the end of the listing's own text.
bool ReadEscaped(JsonReader& r, const char* start, std::string_view& out) {
    std::string& s = r.listing.decoded;
    const size_t from = s.size();
    s.append(start, static_cast<size_t>(r.p - start));
    while (true) {
        const char* run = r.p;
        r.p = StringStop(r.p, r.end);
        s.append(run, static_cast<size_t>(r.p - run));
        if (r.p == r.end) return NotJson(r, "the end of a string");
        const char c = *r.p;
        if (c == '"') break;
        if (c != '\\') return NotJson(r, "no control character in a string, but \\u escapes");
        if (++r.p == r.end) return NotJson(r, "an escape");
        const char e = *r.p++;
        switch (e) {
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            case '/': s += '/'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u':
                if (!UnicodeEscape(r, s)) return false;
                break;
            default: --r.p; return NotJson(r, "an escape");
        }
    }
    ++r.p;
    out = std::string_view(s.data() + from, s.size() - from);
    return true;
}

bool ReadString(JsonReader& r, std::string_view& out) {
    if (Peek(r) != '"') return NotJson(r, "a string");
    const char* start = ++r.p;
    const char* q = StringStop(start, r.end);
    r.p = q;
    if (q < r.end && *q == '"') {
        out = std::string_view(start, static_cast<size_t>(q - start));
        ++r.p;
        return true;
    }
    return ReadEscaped(r, start, out);
}

// A text field's value (kNoText: the description without colour codes),
// its name made only for a reason.
bool ReadText(JsonReader& r, ListedText text, std::optional<std::string_view>& out) {
    if (Peek(r) != '"') return WrongType(r, text == kNoText ? "description" : ListedTextName(text, ListFormat::Json), "a string");
    std::string_view s;
    if (!ReadString(r, s)) return false;
    out = s;
    return true;
}

bool ReadLiteral(JsonReader& r, std::string_view word) {
    if (static_cast<size_t>(r.end - r.p) < word.size() || std::string_view(r.p, word.size()) != word) return NotJson(r, "a value");
    r.p += word.size();
    return true;
}

// A JSON number that is a whole number from 0 to most.
bool ReadWhole(JsonReader& r, std::string_view field, int64_t most, int64_t& out) {
    const char c = Peek(r);
    if (c != '-' && (c < '0' || c > '9')) return WrongType(r, field, "a number");
    const char* start = r.p;
    if (*r.p == '-') ++r.p;
    while (r.p < r.end && *r.p >= '0' && *r.p <= '9') ++r.p;
    const bool fraction = r.p < r.end && (*r.p == '.' || *r.p == 'e' || *r.p == 'E');
    while (r.p < r.end && (*r.p == '.' || *r.p == 'e' || *r.p == 'E' || *r.p == '+' || *r.p == '-' || (*r.p >= '0' && *r.p <= '9'))) ++r.p;
    const std::string_view number(start, static_cast<size_t>(r.p - start));
    const std::optional<int64_t> n = fraction ? std::nullopt : Digits(number);
    if (!n || *n > most) {
        return Fail(r, std::string(field) + ": a whole number from 0 to " + std::to_string(most) + " expected, not " + std::string(number));
    }
    out = *n;
    return true;
}

bool ReadByte(JsonReader& r, std::string_view field, std::optional<uint8_t>& out) {
    int64_t n = 0;
    if (!ReadWhole(r, field, kLargestByte, n)) return false;
    out = static_cast<uint8_t>(n);
    return true;
}

bool ReadRecord(JsonReader& r, ListedArea& area) {
    if (Peek(r) == 'n') return ReadLiteral(r, "null");
    int64_t n = 0;
    if (Peek(r) != '-' && (Peek(r) < '0' || Peek(r) > '9')) return WrongType(r, "record", "a record number or null");
    if (!ReadWhole(r, "record", INT32_MAX, n)) return false;
    area.record = static_cast<int32_t>(n);
    return true;
}

bool ReadBool(JsonReader& r, std::string_view field, std::optional<bool>& out) {
    const char c = Peek(r);
    if (c != 't' && c != 'f') return WrongType(r, field, "true or false");
    out = c == 't';
    return ReadLiteral(r, c == 't' ? "true" : "false");
}

bool ReadFlagNames(JsonReader& r, ListedArea& area) {
    if (Peek(r) != '[') return WrongType(r, "flags", "an array of flag names");
    ++r.p;
    std::vector<std::string_view> names;
    if (Peek(r) != ']') {
        while (true) {
            if (Peek(r) != '"') return WrongType(r, "flags", "a flag name");
            std::string_view name;
            if (!ReadString(r, name)) return false;
            names.push_back(name);
            if (Peek(r) != ',') break;
            ++r.p;
        }
    }
    if (!Expect(r, ']', "',' or ']'")) return false;
    std::string unknown;
    area.flagsByName = FlagsNamed(names, unknown);
    if (!area.flagsByName) return Fail(r, "flags: unknown flag " + Quoted(unknown));
    return true;
}

bool ReadScanTypeName(JsonReader& r, ListedArea& area) {
    if (Peek(r) == 'n') {
        area.scanTypeName = kUnnamedScanType;
        return ReadLiteral(r, "null");
    }
    if (Peek(r) != '"') return WrongType(r, "scanTypeName", "a string or null");
    std::string_view name;
    if (!ReadString(r, name)) return false;
    const std::optional<uint8_t> value = ScanTypeNamed(name);
    if (!value) return Fail(r, "scanTypeName: unknown scan type " + Quoted(name) + " (Default ON, Default OFF or Mandatory)");
    area.scanTypeName = *value;
    return true;
}

// The members of an object, each key once: keyIndex tells a key's place
// among those the object may have (-1 for none), given the place of the
// key before it; member reads the value of
// the key at that place (and refuses an unknown key).
template <typename KeyOf, typename Member>
bool ReadMembers(JsonReader& r, std::string_view what, KeyOf keyIndex, Member member) {
    if (Peek(r) != '{') return WrongType(r, what, "an object");
    ++r.p;
    if (Peek(r) == '}') {
        ++r.p;
        return true;
    }
    uint32_t seen = 0;
    int index = -1;
    while (true) {
        std::string_view key;
        if (!ReadString(r, key)) return false;
        index = keyIndex(key, index);
        if (index >= 0) {
            const uint32_t bit = uint32_t{1} << index;
            if ((seen & bit) != 0) return Fail(r, "key " + Quoted(key) + " given twice");
            seen |= bit;
        }
        if (!Expect(r, ':', "':'")) return false;
        if (!member(index, key)) return false;
        if (Peek(r) != ',') break;
        ++r.p;
    }
    return Expect(r, '}', "',' or '}'");
}

bool ReadAccess(JsonReader& r, ListedArea& area) {
    return ReadMembers(r, "access", AccessIndex, [&](int index, std::string_view key) {
        if (index < 0) return Fail(r, "access: unknown key " + Quoted(key) + " (sysop, list, names, upload or download)");
        const ListedText text = kAccessKeys[static_cast<size_t>(index)].text;
        return ReadText(r, text, area.texts[static_cast<size_t>(text)]);
    });
}

bool ReadMember(JsonReader& r, int index, std::string_view key, ListedArea& area) {
    if (index < 0) return Fail(r, "unknown key " + Quoted(key));
    const KeyName& k = kKeys[static_cast<size_t>(index)];
    if (k.text != kNoText) return ReadText(r, k.text, area.texts[static_cast<size_t>(k.text)]);
    switch (k.key) {
        case Key::Record: return ReadRecord(r, area);
        case Key::Description: return ReadText(r, kNoText, area.description);
        case Key::Flags: return ReadFlagNames(r, area);
        case Key::FlagByte: return ReadByte(r, k.name, area.flagByte);
        case Key::ScanType: return ReadByte(r, k.name, area.scanType);
        case Key::ScanTypeName: return ReadScanTypeName(r, area);
        case Key::CdRom: return ReadBool(r, k.name, area.cdRom);
        case Key::Access: return ReadAccess(r, area);
        default: return Fail(r, "unknown key " + Quoted(key));
    }
}

bool ReadJson(JsonReader& r) {
    if (!Expect(r, '[', "'['")) return false;
    if (Peek(r) != ']') {
        while (true) {
            r.where = static_cast<int32_t>(r.listing.areas.size());
            ListedArea& area = r.listing.areas.emplace_back();
            area.where = r.where;
            if (Peek(r) != '{') return Fail(r, "an object expected, not " + std::string(KindOf(Peek(r))));
            const auto member = [&](int index, std::string_view key) { return ReadMember(r, index, key, area); };
            if (!ReadMembers(r, "area", KeyIndex, member)) return false;
            if (Peek(r) != ',') break;
            ++r.p;
        }
    }
    if (!Expect(r, ']', "',' or ']'")) return false;
    r.where = -1;
    if (Peek(r) != '\0') return NotJson(r, "nothing after the array");
    return true;
}

// ---- TSV ----

enum class Column : uint8_t { Record, Description, Text, Flags, ScanType, CdRom };

struct ColumnName {
    std::string_view name;
    Column column;
    ListedText text;
};

constexpr ColumnName kColumns[] = {
    {"record", Column::Record, kNoText},
    {"description", Column::Description, kNoText},
    {"raw_description", Column::Text, ListedText::RawDescription},
    {"file_name", Column::Text, ListedText::FileName},
    {"list_header", Column::Text, ListedText::ListHeader},
    {"files_path", Column::Text, ListedText::FilesPath},
    {"file_list_path", Column::Text, ListedText::FileListPath},
    {"archive_type", Column::Text, ListedText::ArchiveType},
    {"flags", Column::Flags, kNoText},
    {"scan_type", Column::ScanType, kNoText},
    {"cd_rom", Column::CdRom, kNoText},
    {"cd_label", Column::Text, ListedText::CdLabel},
    {"sysop_acs", Column::Text, ListedText::SysopAcs},
    {"list_acs", Column::Text, ListedText::ListAcs},
    {"names_acs", Column::Text, ListedText::NamesAcs},
    {"upload_acs", Column::Text, ListedText::UploadAcs},
    {"download_acs", Column::Text, ListedText::DownloadAcs},
};

// The lines of a text, each without its line break (a CR before it too,
// for a list that passed through a DOS editor).
struct LineCursor {
    std::string_view text;
    size_t at = 0;
    int32_t number = 0;
};

bool NextLine(LineCursor& c, std::string_view& line) {
    if (c.at >= c.text.size()) return false;
    const size_t end = std::min(c.text.find('\n', c.at), c.text.size());
    line = c.text.substr(c.at, end - c.at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    c.at = end + 1;
    ++c.number;
    return true;
}

void SplitCells(std::string_view line, std::vector<std::string_view>& cells) {
    cells.clear();
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return;
        }
        cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

bool ReadHeader(std::string_view line, std::vector<const ColumnName*>& columns, ListingProblem& problem) {
    std::vector<std::string_view> names;
    SplitCells(line, names);
    for (const std::string_view name : names) {
        const auto it = std::find_if(std::begin(kColumns), std::end(kColumns), [&](const ColumnName& c) { return c.name == name; });
        if (it == std::end(kColumns)) return Problem(problem, 1, "unknown column " + Quoted(name));
        if (std::find(columns.begin(), columns.end(), &*it) != columns.end()) return Problem(problem, 1, "column " + Quoted(name) + " twice");
        columns.push_back(&*it);
    }
    if (columns.front()->column != Column::Record) return Problem(problem, 1, "the first column is not record");
    return true;
}

bool ReadCell(const ColumnName& column, std::string_view cell, ListedArea& area, ListingProblem& problem) {
    const std::string field(column.name);
    switch (column.column) {
        case Column::Record: {
            if (cell.empty()) return true;
            const std::optional<int64_t> n = Digits(cell);
            if (!n) return Problem(problem, area.where, "record: a record number or nothing expected, not " + Quoted(cell));
            area.record = static_cast<int32_t>(*n);
            return true;
        }
        case Column::Description: area.description = cell; return true;
        case Column::Text: area.texts[static_cast<size_t>(column.text)] = cell; return true;
        case Column::Flags: {
            std::vector<std::string_view> names;
            for (size_t start = 0; !cell.empty() && start <= cell.size();) {
                const size_t comma = std::min(cell.find(',', start), cell.size());
                names.push_back(cell.substr(start, comma - start));
                start = comma + 1;
            }
            std::string unknown;
            area.flagsByName = FlagsNamed(names, unknown);
            if (!area.flagsByName) return Problem(problem, area.where, "flags: unknown flag " + Quoted(unknown));
            return true;
        }
        case Column::ScanType: {
            std::optional<int64_t> n = Digits(cell);
            if (!n) {
                const std::optional<uint8_t> named = ScanTypeNamed(cell);
                if (named) n = *named;
            }
            if (!n || *n > kLargestByte) {
                return Problem(problem, area.where,
                               "scan_type: Default ON, Default OFF, Mandatory or a number to 255 expected, not " + Quoted(cell));
            }
            area.scanType = static_cast<uint8_t>(*n);
            return true;
        }
        case Column::CdRom:
            if (cell != "yes" && cell != "no") return Problem(problem, area.where, "cd_rom: yes or no expected, not " + Quoted(cell));
            area.cdRom = cell == "yes";
            return true;
    }
    return true;
}

bool ReadTsv(std::string_view text, Listing& listing, ListingProblem& problem) {
    LineCursor lines{text};
    std::string_view line;
    std::vector<const ColumnName*> columns;
    if (!NextLine(lines, line) || !ReadHeader(line, columns, problem)) return false;
    std::vector<std::string_view> cells;
    while (NextLine(lines, line)) {
        ListedArea& area = listing.areas.emplace_back();
        area.where = lines.number;
        if (line.empty()) return Problem(problem, area.where, "an empty line");
        SplitCells(line, cells);
        if (cells.size() != columns.size()) {
            return Problem(problem, area.where,
                           std::to_string(cells.size()) + " cells, where the header names " + std::to_string(columns.size()));
        }
        for (size_t c = 0; c < cells.size(); ++c) {
            if (!ReadCell(*columns[c], cells[c], area, problem)) return false;
        }
    }
    return true;
}

}  // namespace

std::string ListedTextName(ListedText text, ListFormat format) {
    if (format == ListFormat::Tsv) {
        for (const ColumnName& c : kColumns) {
            if (c.column == Column::Text && c.text == text) return std::string(c.name);
        }
    }
    for (const KeyName& k : kKeys) {
        if (k.text == text) return std::string(k.name);
    }
    for (const AccessName& a : kAccessKeys) {
        if (a.text == text) return "access." + std::string(a.name);
    }
    return "";
}

bool ReadListing(std::string_view text, Listing& listing, ListingProblem& problem) {
    listing = Listing{};
    // list writes an area a line: room for all of them at once, so that a
    // list of a whole board is not moved as it grows.
    size_t lines = 1;
    for (const char* p = text.data(), *end = text.data() + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p) {
        ++lines;
    }
    listing.areas.reserve(lines);
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return Problem(problem, -1, "empty: no list of areas");
    if (text[first] == '[') {
        listing.format = ListFormat::Json;
        // No string decodes to more bytes than it is written in: room for
        // the whole text, and the views into it never move.
        listing.decoded.reserve(text.size());
        JsonReader r{text.data(), text.data(), text.data() + text.size(), listing, problem};
        return ReadJson(r);
    }
    listing.format = ListFormat::Tsv;
    if (!text.starts_with("record")) {
        return Problem(problem, -1, "neither a JSON array nor tab-separated lines under list's header line (record first)");
    }
    return ReadTsv(text, listing, problem);
}
