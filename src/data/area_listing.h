// A list of areas as `daxor list` writes it (a JSON array of objects, or
// tab-separated lines under list's header line), read back for `daxor
// apply` after a script has edited it: what each object or line says,
// and nothing about the board yet (listing_apply.h holds the board up
// against it). Every key and column is list's; one it does not know is
// refused, so that a script's typo cannot pass unseen. Both readers take
// one pass over the text and copy none of its strings: a list of a whole
// board is some 13 MB of JSON.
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
struct ListedArea {
    int32_t where = 0;                // the object's index in the array from 0, or the line's number from 1
    std::optional<int32_t> record;    // the present area it starts from; none for a new area
    std::array<std::optional<std::string_view>, kListedTexts> texts{};  // UTF-8, as listed
    std::optional<std::string_view> description;  // without colour codes
    std::optional<uint8_t> flagsByName;
    std::optional<uint8_t> flagByte;
    std::optional<bool> cdRom;
    std::optional<uint8_t> scanType;
    std::optional<int> scanTypeName;  // the value it names, or kUnnamedScanType
};

enum class ListFormat : uint8_t { Json, Tsv };

struct Listing {
    ListFormat format = ListFormat::Json;
    std::vector<ListedArea> areas;
    // JSON strings that held escapes, decoded one after the other: the
    // texts of those point in here, the others into the text read. Its
    // room is made once for the whole list, so that it never moves.
    std::string decoded;
};

// A list that cannot be taken: where (as ListedArea::where; -1 for the
// list as a whole) and why.
struct ListingProblem {
    int32_t where = -1;
    std::string reason;
};

// The field's name as the list's format names it: its JSON key
// ("filesPath", "access.sysop") or TSV column ("files_path", "sysop_acs").
std::string ListedTextName(ListedText text, ListFormat format);

// Reads text, JSON when its first character (after a byte-order mark and
// white space) is '[', else TSV. The listing's texts point into text,
// which must outlive it. False, with the problem, for text that is no
// such list, or holds a key, column, value or type list does not write.
bool ReadListing(std::string_view text, Listing& listing, ListingProblem& problem);
