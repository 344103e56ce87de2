// A list of areas as `daxor list` writes it (a JSON array of objects, or
// tab-separated lines under list's header line), read back for `daxor
// apply` after a script has edited it: what each object or line says,
// and nothing about the board yet (listing_apply.h holds the board up
// against it). Every key and column is list's; one it does not know is
// refused, so that a script's typo cannot pass unseen. The list is read
// one entry at a time, in one pass over its text, and none of its
// strings is copied but those with escapes: a list of a whole board is
// some 13 MB of JSON, and nothing of it need be held twice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text fields of a record, in the order of its layout.
enum class ListedText : uint8_t {
    RawDescription,  // the stored description, colour codes and all
    FileName,
    ListHeader,
    FilesPath,
    ArchiveType,
    SysopAcs,
    ListAcs,
    NamesAcs,
    UploadAcs,
    DownloadAcs,
    CdLabel,
    FileListPath,
    Count
};
inline constexpr size_t kListedTexts = static_cast<size_t>(ListedText::Count);

// scanTypeName null: the stored value is one no name is given for.
inline constexpr int kUnnamedScanType = -1;

// What one object (one line) says; a value not given is left as stored.
struct ListingEntry {
    int32_t line = 0;               // of the text, from 1: where the entry begins
    std::optional<int32_t> record;  // the present area it starts from; none for a new area
    std::array<std::optional<std::string_view>, kListedTexts> texts{};  // UTF-8, as listed
    std::optional<std::string_view> description;  // without colour codes
    std::optional<uint8_t> flagsByName;
    std::optional<uint8_t> flagByte;
    std::optional<bool> cdRom;
    std::optional<uint8_t> scanType;
    std::optional<int> scanTypeName;  // the value it names, or kUnnamedScanType
};

enum class ListingFormat : uint8_t { Json, Tsv };

// A list that cannot be taken: the entry (its index from 0 among the
// list's entries, -1 for the list as a whole), the line, and why.
struct ListingProblem {
    int32_t index = -1;
    int32_t line = 0;
    std::string reason;
};

// A list being read. Its entries' texts point into the text given to
// OpenListing, which must outlive them, or into decoded.
struct ListingReader {
    ListingFormat format = ListingFormat::Json;
    std::string_view text;
    size_t at = 0;             // where the next entry (or the list's end) is looked for
    int32_t index = 0;         // of the next entry
    int32_t line = 1;          // the line of `counted`
    size_t counted = 0;        // the lines before this offset are counted in `line`
    bool ended = false;
    std::vector<uint8_t> columns;  // TSV: the header's columns, as the TSV reader numbers them
    // JSON strings that held escapes, decoded one after the other. Its
    // room is made once for the whole list, so that it never moves and
    // every entry's texts stay where they are until the reader goes.
    std::string decoded;
};

// JSON when text's first character (after a byte-order mark and white
// space) is '[', else TSV, whose header line is read here. False, with
// the problem, for text that is neither.
bool OpenListing(std::string_view text, ListingReader& reader, ListingProblem& problem);

enum class EntryRead : uint8_t { Entry, End, Refused };

// The next entry into entry (all of it set afresh); End after the last
// (and a JSON array's end, with nothing after it); Refused, with the
// problem, for one that holds a key, column, value or type list does not
// write, or text that is no such list.
EntryRead NextEntry(ListingReader& reader, ListingEntry& entry, ListingProblem& problem);

// The field's name as the list's format names it: its JSON key
// ("filesPath", "access.sysop") or TSV column ("files_path", "sysop_acs").
std::string ListedTextName(ListedText text, ListingFormat format);

// "object 3" of a JSON list, "row 3" of a TSV one: an entry by its index.
std::string ListingEntryName(ListingFormat format, int32_t index);
