/*
 * Turns the named texts of one listed area into checked values. One name table serves both ways:
 * from a TSV column or JSON key to its field, and from a field back to the name an error message
 * gives. To fill an area, one shared state passes through helpers that convert texts to code page
 * 437 and check lengths, ranges and whether related fields agree. A reason found by one helper
 * stops the later ones and refuses the area. A field not given stays without a value, which only
 * the files path may not.
 */
#include "data/list_fields.h"

#include <string>

#include "data/area_record.h"
#include "data/area_field_names.h"
#include "data/list_lines.h"
#include "data/list_text.h"

namespace {

struct FieldNames {
    Field field;
    std::string_view tsv;   // "" where list's TSV has no column for it
    std::string_view json;  // the access strings under "access"
};

constexpr FieldNames kFieldNames[] = {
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
    {Field::LinuxFilesPath, "linux_files_path", "linuxFilesPath"},
    {Field::LinuxFileListPath, "linux_file_list_path", "linuxFileListPath"},
};

// Leans on the order of Field: the access fields must stand together there, from SysopAcs to
// DownloadAcs, with no other field between them.
bool IsAccessField(Field f) { return f >= Field::SysopAcs && f <= Field::DownloadAcs; }

}  // namespace

std::string FieldName(Field field, bool json) {
    for (const FieldNames& n : kFieldNames) {
        // In JSON an access field is named with its parent: SysopAcs is "access.sysop" there and
        // "sysop_acs" in TSV.
        if (n.field == field) return json && IsAccessField(field) ? "access." + std::string(n.json) : std::string(json ? n.json : n.tsv);
    }
    return "";
}

std::optional<Field> TsvColumn(std::string_view name) {
    for (const FieldNames& n : kFieldNames) {
        // Fields without a column have "" here, so without the first test an empty column name
        // would match one of them.
        if (!n.tsv.empty() && n.tsv == name) return n.field;
    }
    return std::nullopt;
}

std::optional<Field> JsonKey(std::string_view key, bool inAccess) {
    for (const FieldNames& n : kFieldNames) {
        // The place must fit as well as the name: "list" is a key only inside access, "flags" only
        // outside it.
        if (n.json == key && IsAccessField(n.field) == inAccess) return n.field;
    }
    return std::nullopt;
}

namespace {

constexpr int kLargestByte = 255;

// Each field checked and taken; "" when all could be, else why not.
struct FieldTaking {
    // A reference: the texts must outlive this state.
    const FieldTexts& texts;
    bool json;
    std::string why;
};

// No value means not given, refused, or skipped because a reason already stands; t.why tells a
// refusal from a field left out. Skipping keeps the first reason as the one reported.
std::optional<std::string> TextOf(FieldTaking& t, Field field, size_t capacity) {
    const auto it = t.texts.find(field);
    if (it == t.texts.end() || !t.why.empty()) return std::nullopt;
    std::string refused;
    // The capacity is compared after this conversion, so a letter of two UTF-8 bytes counts as the
    // one byte it takes in the record.
    std::optional<std::string> text = Cp437OfUtf8(it->second, &refused);
    if (!text) {
        t.why = FieldName(field, t.json) + ": it holds " + refused;
    } else if (text->size() > capacity) {
        t.why = FieldName(field, t.json) + ": " + TooLong(text->size(), capacity);
        text.reset();
    }
    return text;
}

std::optional<int> ByteNumber(FieldTaking& t, Field field, std::string_view text) {
    // At most three digits reach stoi, so it cannot go out of range: "255" is taken, "256" and
    // "0255" are not.
    if (IsDigits(text) && text.size() <= 3 && std::stoi(std::string(text)) <= kLargestByte) return std::stoi(std::string(text));
    if (t.why.empty()) t.why = FieldName(field, t.json) + ": '" + std::string(text) + "' is no number from 0 to 255";
    return std::nullopt;
}

// An empty text gives 0, all bits clear, while a missing field gives no value. A comma at the very
// end is passed over, since the loop stops once nothing is left.
std::optional<uint8_t> FlagsOf(FieldTaking& t) {
    const auto names = t.texts.find(Field::Flags);
    if (names == t.texts.end()) return std::nullopt;
    uint8_t flags = 0;
    std::string_view rest = names->second;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        const std::optional<uint8_t> known = FlagNamed(name);
        if (!known) {
            t.why = FieldName(Field::Flags, t.json) + ": '" + std::string(name) +
                    "' is no flag (NoRatio, Visible, CdRom, GifSpec, Host4, Host32, Host64, Host128)";
            return std::nullopt;
        }
        flags = static_cast<uint8_t>(flags | *known);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return flags;
}

// The flag bits from the names, the flag byte and CD-ROM, which must agree
// where more than one is given.
std::optional<uint8_t> AreaFlagsOf(FieldTaking& t) {
    std::optional<uint8_t> flags = FlagsOf(t);
    // FlagsOf gives no value for a missing field too, so only the reason shows a refusal.
    if (!t.why.empty()) return std::nullopt;
    if (const auto byte = t.texts.find(Field::FlagByte); byte != t.texts.end()) {
        const std::optional<int> value = ByteNumber(t, Field::FlagByte, byte->second);
        if (!value) return std::nullopt;
        // The names must give the byte exactly, not just some of its bits.
        if (flags && *flags != *value) {
            t.why = "flagByte " + byte->second + " and flags give other bits";
            return std::nullopt;
        }
        flags = static_cast<uint8_t>(*value);
    }
    if (const auto cd = t.texts.find(Field::CdRom); cd != t.texts.end()) {
        if (cd->second != "yes" && cd->second != "no") {
            t.why = FieldName(Field::CdRom, t.json) + ": '" + cd->second + "' is neither yes nor no";
            return std::nullopt;
        }
        const bool cdRom = cd->second == "yes";
        // Compared only when names or a byte were given; they then already hold the CD-ROM bit,
        // and the result stays as it is.
        if (flags && ((*flags & CdRom) != 0) != cdRom) {
            t.why = FieldName(Field::CdRom, t.json) + " and " + FieldName(Field::Flags, t.json) + " disagree on CdRom";
            return std::nullopt;
        }
        // CD-ROM given alone decides the whole byte: its own bit or 0, the others clear.
        if (!flags) flags = cdRom ? CdRom : 0;
    }
    return flags;
}

// A name or a number; JSON's scanTypeName (empty for null: a value without
// a name) must agree with its scanType.
std::optional<uint8_t> ScanTypeOf(FieldTaking& t) {
    std::optional<int> scan;
    if (const auto given = t.texts.find(Field::ScanType); given != t.texts.end()) {
        // Names are tried before numbers, so a text that is neither is reported by ByteNumber as
        // no number from 0 to 255.
        if (const std::optional<uint8_t> named = ScanTypeNamed(given->second)) scan = *named;
        if (!scan) scan = ByteNumber(t, Field::ScanType, given->second);
        if (!scan) return std::nullopt;
    }
    if (const auto name = t.texts.find(Field::ScanTypeName); name != t.texts.end()) {
        const std::optional<uint8_t> named = ScanTypeNamed(name->second);
        if (!name->second.empty() && !named) {
            t.why = "scanTypeName: '" + name->second + "' is none of Default ON, Default OFF, Mandatory";
            return std::nullopt;
        }
        // A number without a name agrees only with an empty scanTypeName; a number that has one
        // needs that very name.
        const bool unnamedValue = scan && ScanTypeName(static_cast<uint8_t>(*scan)).empty();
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
    std::optional<std::string> raw = TextOf(t, Field::RawDescription, kListDescriptionLength);
    std::optional<std::string> shown = TextOf(t, Field::Description, kListDescriptionLength);
    if (!t.why.empty()) return std::nullopt;
    // Colour codes may differ freely, but the text left without them must be the same: editing
    // only one of the two in a list is refused, as it is unclear which one counts.
    if (raw && shown && StripColors(*raw) != *shown) {
        t.why = FieldName(Field::Description, t.json) + " is not " + FieldName(Field::RawDescription, t.json) +
                " without its colour codes: change both, or leave one out";
        return std::nullopt;
    }
    return raw ? raw : shown;
}

}  // namespace

// Returns "" when all fields were taken, else the reason. On a refusal area may already be partly
// filled, so the caller must look at the result before using it.
std::string TakeFields(const FieldTexts& texts, bool json, ListedArea& area) {
    FieldTaking t{texts, json, ""};
    GivenFields& g = area.given;
    g.description = DescriptionOf(t);
    area.fileName = TextOf(t, Field::FileName, 8);
    g.listHeader = TextOf(t, Field::ListHeader, 8);
    const std::optional<std::string> filesPath = TextOf(t, Field::FilesPath, kListPathLength);
    g.fbPath = TextOf(t, Field::FileListPath, kListPathLength);
    g.archiveType = TextOf(t, Field::ArchiveType, 3);
    g.cdLabel = TextOf(t, Field::CdLabel, 11);
    g.sysopAcs = TextOf(t, Field::SysopAcs, 40);
    g.listAcs = TextOf(t, Field::ListAcs, 40);
    g.namesAcs = TextOf(t, Field::NamesAcs, 40);
    g.uploadAcs = TextOf(t, Field::UploadAcs, 40);
    g.downloadAcs = TextOf(t, Field::DownloadAcs, 40);
    // The helpers for flags and scan type write t.why without looking whether it is set, so these
    // tests keep an earlier reason from being overwritten.
    if (t.why.empty()) g.flags = AreaFlagsOf(t);
    if (t.why.empty()) g.scanType = ScanTypeOf(t);
    // Comes last, so a files path that was given but refused is reported with its own reason and
    // not as missing.
    if (t.why.empty() && !filesPath) t.why = "no " + FieldName(Field::FilesPath, json) + ": an area is known by it";
    if (!t.why.empty()) return t.why;
    area.path = *filesPath;
    area.wholePath = true;
    return "";
}
