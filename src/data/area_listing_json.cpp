// The JSON of `daxor list --format=json` read back: an array of objects,
// one an area, with list's keys. Any JSON a script's tool writes is taken
// (white space, escapes, keys in another order, some left out), but no
// key list does not write and no value of another type.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "data/area_listing_read.h"
#include "data/area_field_names.h"
#include "data/listed_text.h"

namespace {

constexpr int64_t kLargestByte = 0xFF;

// The keys of an object, in the order list writes them.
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
    LinuxFilesPath,
    LinuxFileListPath,
};

constexpr ListedText kNoText = ListedText::Count;

struct KeyName {
    Key key;
    std::string_view name;
    ListedText text;  // for a key of a text field
};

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
    {Key::LinuxFilesPath, "linuxFilesPath", kNoText},
    {Key::LinuxFileListPath, "linuxFileListPath", kNoText},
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

// The index of a key among names, -1 for one not there.
template <typename Table>
int KeyIndex(const Table& names, std::string_view key) {
    for (size_t i = 0; i < std::size(names); ++i) {
        if (names[i].name == key) return static_cast<int>(i);
    }
    return -1;
}

// The place being read.
struct JsonCursor {
    const char* begin;  // of the whole text: a problem's line is counted from it
    const char* p;
    const char* end;
    std::string& decoded;
    ListingProblem& problem;
    int32_t index = -1;  // of the object being read; -1 outside any
};

int32_t LineOf(const JsonCursor& c) { return 1 + static_cast<int32_t>(std::count(c.begin, c.p, '\n')); }

int64_t ColumnOf(const JsonCursor& c) {
    const char* lineStart = c.p;
    while (lineStart > c.begin && lineStart[-1] != '\n') --lineStart;
    return c.p - lineStart + 1;
}

bool Fail(JsonCursor& c, std::string reason) {
    c.problem = {c.index, LineOf(c), std::move(reason)};
    return false;
}

bool NotJson(JsonCursor& c, std::string_view expected) {
    return Fail(c, "not JSON as list writes it (column " + std::to_string(ColumnOf(c)) + "): " + std::string(expected) +
                       " expected");
}

void SkipSpace(JsonCursor& c) {
    while (c.p < c.end && (*c.p == ' ' || *c.p == '\n' || *c.p == '\r' || *c.p == '\t')) ++c.p;
}

// The next character after white space, or 0 at the end.
char Peek(JsonCursor& c) {
    SkipSpace(c);
    return c.p < c.end ? *c.p : '\0';
}

bool Expect(JsonCursor& c, char ch, std::string_view what) {
    if (Peek(c) != ch) return NotJson(c, what);
    ++c.p;
    return true;
}

// What a value is, by its first character: for a reason's text.
std::string_view KindOf(char ch) {
    switch (ch) {
        case '"': return "a string";
        case '{': return "an object";
        case '[': return "an array";
        case 't':
        case 'f': return "a boolean";
        case 'n': return "null";
        case '\0': return "the end of the text";
        default: return (ch == '-' || (ch >= '0' && ch <= '9')) ? "a number" : "no value";
    }
}

bool WrongType(JsonCursor& c, std::string_view field, std::string_view expected) {
    return Fail(c, std::string(field) + ": " + std::string(expected) + " expected, not " + std::string(KindOf(Peek(c))));
}

void AppendUtf8(std::string& s, char32_t ch) {
    if (ch < 0x80) {
        s += static_cast<char>(ch);
    } else if (ch < 0x800) {
        s += static_cast<char>(0xC0 | (ch >> 6));
        s += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        s += static_cast<char>(0xE0 | (ch >> 12));
        s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (ch >> 18));
        s += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

std::optional<char32_t> Hex4(JsonCursor& c) {
    if (c.end - c.p < 4) return std::nullopt;
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const char ch = *c.p++;
        v <<= 4;
        if (ch >= '0' && ch <= '9') {
            v |= static_cast<char32_t>(ch - '0');
        } else if (ch >= 'a' && ch <= 'f') {
            v |= static_cast<char32_t>(ch - 'a' + 10);
        } else if (ch >= 'A' && ch <= 'F') {
            v |= static_cast<char32_t>(ch - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return v;
}

// After "\u": one character, a surrogate pair taken together.
bool UnicodeEscape(JsonCursor& c, std::string& s) {
    constexpr char32_t kHighFirst = 0xD800, kLowFirst = 0xDC00, kLowLast = 0xDFFF;
    std::optional<char32_t> ch = Hex4(c);
    if (!ch) return NotJson(c, "four hexadecimal digits after \\u");
    if (*ch >= kLowFirst && *ch <= kLowLast) return NotJson(c, "a high surrogate before a low one");
    if (*ch >= kHighFirst && *ch < kLowFirst) {
        if (c.end - c.p < 2 || c.p[0] != '\\' || c.p[1] != 'u') return NotJson(c, "a low surrogate after a high one");
        c.p += 2;
        const std::optional<char32_t> low = Hex4(c);
        if (!low || *low < kLowFirst || *low > kLowLast) return NotJson(c, "a low surrogate after a high one");
        ch = 0x10000 + ((*ch - kHighFirst) << 10) + (*low - kLowFirst);
    }
    AppendUtf8(s, *ch);
    return true;
}

// The bytes a string's fast scan stops at: its end, an escape, and the
// control characters JSON does not allow in one.
constexpr std::array<bool, 256> kStringStops = [] {
    std::array<bool, 256> stops{};
    for (int ch = 0; ch < 0x20; ++ch) stops[static_cast<size_t>(ch)] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}();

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
// c.p: decoded onto the end of the reader's own text.
bool ReadEscaped(JsonCursor& c, const char* start, std::string_view& out) {
    std::string& s = c.decoded;
    const size_t from = s.size();
    s.append(start, static_cast<size_t>(c.p - start));
    while (true) {
        const char* run = c.p;
        c.p = StringStop(c.p, c.end);
        s.append(run, static_cast<size_t>(c.p - run));
        if (c.p == c.end) return NotJson(c, "the end of a string");
        const char ch = *c.p;
        if (ch == '"') break;
        if (ch != '\\') return NotJson(c, "an escape for a control character");
        if (++c.p == c.end) return NotJson(c, "an escape");
        const char e = *c.p++;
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
                if (!UnicodeEscape(c, s)) return false;
                break;
            default: --c.p; return NotJson(c, "an escape");
        }
    }
    ++c.p;
    out = std::string_view(s.data() + from, s.size() - from);
    return true;
}

bool ReadString(JsonCursor& c, std::string_view& out) {
    if (Peek(c) != '"') return NotJson(c, "a string");
    const char* start = ++c.p;
    c.p = StringStop(start, c.end);
    if (c.p < c.end && *c.p == '"') {
        out = std::string_view(start, static_cast<size_t>(c.p - start));
        ++c.p;
        return true;
    }
    return ReadEscaped(c, start, out);
}

// A text field's value; the field's name is made for a reason only.
bool ReadText(JsonCursor& c, ListedText text, std::optional<std::string_view>& out) {
    if (Peek(c) != '"') return WrongType(c, text == kNoText ? "description" : JsonKeyOf(text), "a string");
    std::string_view s;
    if (!ReadString(c, s)) return false;
    out = s;
    return true;
}

bool ReadLiteral(JsonCursor& c, std::string_view word) {
    if (static_cast<size_t>(c.end - c.p) < word.size() || std::string_view(c.p, word.size()) != word) {
        return NotJson(c, "a value");
    }
    c.p += word.size();
    return true;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A JSON number that is a whole number from 0 to most.
bool ReadWhole(JsonCursor& c, std::string_view field, int64_t most, int64_t& out) {
    const char first = Peek(c);
    if (first != '-' && !IsDigit(first)) return WrongType(c, field, "a number");
    const char* start = c.p;
    const auto inNumber = [](char ch) { return IsDigit(ch) || ch == '-' || ch == '+' || ch == '.' || ch == 'e' || ch == 'E'; };
    while (c.p < c.end && inNumber(*c.p)) ++c.p;
    const std::string_view number(start, static_cast<size_t>(c.p - start));
    const std::optional<int64_t> n = ListedWholeNumber(number);
    if (!n || *n > most) {
        return Fail(c, std::string(field) + ": a whole number from 0 to " + std::to_string(most) + " expected, not " +
                           std::string(number));
    }
    out = *n;
    return true;
}

bool ReadByte(JsonCursor& c, std::string_view field, std::optional<uint8_t>& out) {
    int64_t n = 0;
    if (!ReadWhole(c, field, kLargestByte, n)) return false;
    out = static_cast<uint8_t>(n);
    return true;
}

bool ReadRecord(JsonCursor& c, ListingEntry& entry) {
    const char first = Peek(c);
    if (first == 'n') return ReadLiteral(c, "null");
    if (first != '-' && !IsDigit(first)) return WrongType(c, "record", "a record number or null");
    int64_t n = 0;
    if (!ReadWhole(c, "record", INT32_MAX, n)) return false;
    entry.record = static_cast<int32_t>(n);
    return true;
}

bool ReadBool(JsonCursor& c, std::string_view field, std::optional<bool>& out) {
    const char first = Peek(c);
    if (first != 't' && first != 'f') return WrongType(c, field, "true or false");
    out = first == 't';
    return ReadLiteral(c, first == 't' ? "true" : "false");
}

bool ReadFlagNames(JsonCursor& c, ListingEntry& entry) {
    if (Peek(c) != '[') return WrongType(c, "flags", "an array of flag names");
    ++c.p;
    uint8_t flags = 0;
    if (Peek(c) != ']') {
        while (true) {
            if (Peek(c) != '"') return WrongType(c, "flags", "a flag name");
            std::string_view name;
            if (!ReadString(c, name)) return false;
            const std::optional<uint8_t> bit = FlagNamed(name);
            if (!bit) return Fail(c, "flags: unknown flag " + QuotedListText(name));
            flags |= *bit;
            if (Peek(c) != ',') break;
            ++c.p;
        }
    }
    if (!Expect(c, ']', "',' or ']'")) return false;
    entry.flagsByName = flags;
    return true;
}

bool ReadScanTypeName(JsonCursor& c, ListingEntry& entry) {
    if (Peek(c) == 'n') {
        entry.scanTypeName = kUnnamedScanType;
        return ReadLiteral(c, "null");
    }
    if (Peek(c) != '"') return WrongType(c, "scanTypeName", "a string or null");
    std::string_view name;
    if (!ReadString(c, name)) return false;
    const std::optional<uint8_t> value = ScanTypeNamed(name);
    if (!value) {
        return Fail(c, "scanTypeName: unknown scan type " + QuotedListText(name) + " (Default ON, Default OFF or Mandatory)");
    }
    entry.scanTypeName = *value;
    return true;
}

// Where list found a path on this machine: read and left unused, since
// the record holds the board's path alone.
bool SkipLinuxPath(JsonCursor& c, std::string_view name) {
    if (Peek(c) == 'n') return ReadLiteral(c, "null");
    if (Peek(c) != '"') return WrongType(c, name, "a string or null");
    std::string_view path;
    return ReadString(c, path);
}

// Whether the text at p is the key name, quoted, and its colon: list
// writes the keys in the tables' order with nothing between them and
// their values, so that most keys of a list are taken so, without being
// read as strings first.
bool KeyStandsAt(const JsonCursor& c, std::string_view name) {
    const size_t n = name.size();
    return static_cast<size_t>(c.end - c.p) >= n + 3 && c.p[0] == '"' && c.p[n + 1] == '"' && c.p[n + 2] == ':' &&
           std::memcmp(c.p + 1, name.data(), n) == 0;
}

// The next key of an object and its colon: its index in names (-1 for a
// key not there), the key after the one before tried first.
template <typename Table>
bool ReadKey(JsonCursor& c, const Table& names, int& index, std::string_view& key) {
    const auto next = static_cast<size_t>(index + 1);
    if (next < std::size(names) && KeyStandsAt(c, names[next].name)) {
        key = names[next].name;
        c.p += key.size() + 3;
        index = static_cast<int>(next);
        return true;
    }
    if (Peek(c) != '"') return NotJson(c, "a key");
    if (!ReadString(c, key)) return false;
    index = KeyIndex(names, key);
    return Expect(c, ':', "':'");
}

// The members of an object, each key once: member reads the value of the
// key at its index in names (and refuses one at -1, a key not there).
template <typename Table, typename Member>
bool ReadMembers(JsonCursor& c, std::string_view what, const Table& names, Member member) {
    if (Peek(c) != '{') return WrongType(c, what, "an object");
    ++c.p;
    if (Peek(c) == '}') {
        ++c.p;
        return true;
    }
    uint32_t seen = 0;
    int index = -1;
    while (true) {
        std::string_view key;
        if (!ReadKey(c, names, index, key)) return false;
        if (index >= 0) {
            const uint32_t bit = uint32_t{1} << index;
            if ((seen & bit) != 0) return Fail(c, "key " + QuotedListText(key) + " given twice");
            seen |= bit;
        }
        if (!member(index, key)) return false;
        if (Peek(c) != ',') break;
        ++c.p;
    }
    return Expect(c, '}', "',' or '}'");
}

bool ReadAccess(JsonCursor& c, ListingEntry& entry) {
    return ReadMembers(c, "access", kAccessKeys, [&](int index, std::string_view key) {
        if (index < 0) return Fail(c, "access: unknown key " + QuotedListText(key) + " (sysop, list, names, upload or download)");
        const ListedText text = kAccessKeys[static_cast<size_t>(index)].text;
        return ReadText(c, text, entry.texts[static_cast<size_t>(text)]);
    });
}

bool ReadMember(JsonCursor& c, int index, std::string_view key, ListingEntry& entry) {
    if (index < 0) return Fail(c, "unknown key " + QuotedListText(key));
    const KeyName& k = kKeys[static_cast<size_t>(index)];
    if (k.text != kNoText) return ReadText(c, k.text, entry.texts[static_cast<size_t>(k.text)]);
    switch (k.key) {
        case Key::Record: return ReadRecord(c, entry);
        case Key::Description: return ReadText(c, kNoText, entry.description);
        case Key::Flags: return ReadFlagNames(c, entry);
        case Key::FlagByte: return ReadByte(c, k.name, entry.flagByte);
        case Key::ScanType: return ReadByte(c, k.name, entry.scanType);
        case Key::ScanTypeName: return ReadScanTypeName(c, entry);
        case Key::CdRom: return ReadBool(c, k.name, entry.cdRom);
        case Key::Access: return ReadAccess(c, entry);
        case Key::LinuxFilesPath:
        case Key::LinuxFileListPath: return SkipLinuxPath(c, k.name);
        default: break;
    }
    return Fail(c, "unknown key " + QuotedListText(key));
}

JsonCursor CursorAt(ListingReader& r, ListingProblem& problem) {
    const char* begin = r.text.data();
    return JsonCursor{begin, begin + r.at, begin + r.text.size(), r.decoded, problem};
}

// After the array's ']': nothing but white space may follow.
EntryRead EndOfArray(ListingReader& r, JsonCursor& c) {
    ++c.p;
    c.index = -1;
    if (Peek(c) != '\0') {
        NotJson(c, "nothing after the array");
        return EntryRead::Refused;
    }
    r.ended = true;
    return EntryRead::End;
}

}  // namespace

bool OpenJsonListing(ListingReader& reader, size_t first, ListingProblem&) {
    reader.at = first + 1;
    // No string decodes to more bytes than it is written in: room for the
    // whole text, and the texts of the entries never move.
    reader.decoded.reserve(reader.text.size());
    return true;
}

EntryRead NextJsonEntry(ListingReader& r, ListingEntry& entry, ListingProblem& problem) {
    // A problem before the next object's key is the next object's too.
    JsonCursor c = CursorAt(r, problem);
    c.index = r.index;
    const char next = Peek(c);
    if (next == ']') return EndOfArray(r, c);
    if (r.index > 0) {
        if (next != ',') {
            NotJson(c, "',' or ']'");
            return EntryRead::Refused;
        }
        ++c.p;
    }
    if (Peek(c) != '{') {
        Fail(c, "an object expected, not " + std::string(KindOf(Peek(c))));
        return EntryRead::Refused;
    }
    entry = ListingEntry{};
    entry.line = ListingLineAt(r, static_cast<size_t>(c.p - c.begin));
    const auto member = [&](int index, std::string_view key) { return ReadMember(c, index, key, entry); };
    if (!ReadMembers(c, "area", kKeys, member)) return EntryRead::Refused;
    r.at = static_cast<size_t>(c.p - c.begin);
    ++r.index;
    return EntryRead::Entry;
}

std::string JsonKeyOf(ListedText text) {
    for (const KeyName& k : kKeys) {
        if (k.text == text) return std::string(k.name);
    }
    for (const AccessName& a : kAccessKeys) {
        if (a.text == text) return "access." + std::string(a.name);
    }
    return "";
}
