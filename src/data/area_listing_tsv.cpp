// The tab-separated lines of `daxor list` read back: list's header line
// first (its columns in any order, some left out, record first), then a
// line an area. Code page 437 gives every byte below 0x20 a picture, so
// no text list writes holds a tab or a line break of its own: a tab
// always ends a cell and a line feed a line.
#include <algorithm>
#include <iterator>

#include "data/area_listing_read.h"
#include "data/area_field_names.h"
#include "data/listed_text.h"

namespace {

constexpr int64_t kLargestByte = 0xFF;

// Unused: where list found a path on this machine, which the record does
// not hold.
enum class Column : uint8_t { Record, Description, Text, Flags, ScanType, CdRom, Unused };

constexpr ListedText kNoText = ListedText::Count;

struct ColumnName {
    std::string_view name;
    Column column;
    ListedText text;  // of a Text column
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
    {"linux_files_path", Column::Unused, kNoText},
    {"linux_file_list_path", Column::Unused, kNoText},
};

// The next line from r.at, without its line break (nor a CR before it,
// for a list that passed through a DOS editor); false at the text's end.
bool NextLine(ListingReader& r, std::string_view& line) {
    if (r.at >= r.text.size()) return false;
    const size_t end = std::min(r.text.find('\n', r.at), r.text.size());
    line = r.text.substr(r.at, end - r.at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    r.at = end + 1;
    return true;
}

size_t CellCount(std::string_view line) { return static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) + 1; }

// The cell from `at` to the next tab (or the line's end); at moves past it.
std::string_view NextCell(std::string_view line, size_t& at) {
    const size_t tab = std::min(line.find('\t', at), line.size());
    const std::string_view cell = line.substr(at, tab - at);
    at = tab + 1;
    return cell;
}

bool CellRefused(ListingProblem& problem, const ListingEntry& entry, int32_t index, std::string reason) {
    RefusedEntry(problem, index, entry.line, std::move(reason));
    return false;
}

bool ReadFlagsCell(std::string_view cell, ListingEntry& entry, int32_t index, ListingProblem& problem) {
    // No flag is an empty cell; else every name between the commas counts,
    // an empty one too.
    uint8_t flags = 0;
    for (size_t at = 0; !cell.empty() && at <= cell.size();) {
        const size_t comma = std::min(cell.find(',', at), cell.size());
        const std::string_view name = cell.substr(at, comma - at);
        const std::optional<uint8_t> bit = FlagNamed(name);
        if (!bit) return CellRefused(problem, entry, index, "flags: unknown flag " + QuotedListText(name));
        flags |= *bit;
        at = comma + 1;
    }
    entry.flagsByName = flags;
    return true;
}

bool ReadCell(const ColumnName& column, std::string_view cell, ListingEntry& entry, int32_t index, ListingProblem& problem) {
    switch (column.column) {
        case Column::Record: {
            if (cell.empty()) return true;
            const std::optional<int64_t> n = ListedWholeNumber(cell);
            if (!n) return CellRefused(problem, entry, index, "record: a record number or nothing expected, not " + QuotedListText(cell));
            entry.record = static_cast<int32_t>(*n);
            return true;
        }
        case Column::Description: entry.description = cell; return true;
        case Column::Text: entry.texts[static_cast<size_t>(column.text)] = cell; return true;
        case Column::Flags: return ReadFlagsCell(cell, entry, index, problem);
        case Column::ScanType: {
            std::optional<int64_t> n = ListedWholeNumber(cell);
            if (!n) {
                if (const std::optional<uint8_t> named = ScanTypeNamed(cell)) n = *named;
            }
            if (!n || *n > kLargestByte) {
                return CellRefused(problem, entry, index,
                                   "scan_type: Default ON, Default OFF, Mandatory or a number to 255 expected, not " +
                                       QuotedListText(cell));
            }
            entry.scanType = static_cast<uint8_t>(*n);
            return true;
        }
        case Column::CdRom:
            if (cell != "yes" && cell != "no") return CellRefused(problem, entry, index, "cd_rom: yes or no expected, not " + QuotedListText(cell));
            entry.cdRom = cell == "yes";
            return true;
        case Column::Unused: return true;
    }
    return true;
}

}  // namespace

bool OpenTsvListing(ListingReader& r, ListingProblem& problem) {
    std::string_view header;
    NextLine(r, header);
    r.line = 1;
    r.counted = r.at;
    const auto refuse = [&](std::string reason) {
        problem = {-1, 1, std::move(reason)};
        return false;
    };
    if (!header.starts_with("record")) {
        return refuse("neither a JSON array nor tab-separated lines under list's header line (record first)");
    }
    size_t at = 0;
    while (at <= header.size()) {
        const std::string_view name = NextCell(header, at);
        const auto it = std::find_if(std::begin(kColumns), std::end(kColumns), [&](const ColumnName& c) { return c.name == name; });
        if (it == std::end(kColumns)) return refuse("unknown column " + QuotedListText(name));
        const auto column = static_cast<uint8_t>(it - std::begin(kColumns));
        if (std::find(r.columns.begin(), r.columns.end(), column) != r.columns.end()) {
            return refuse("column " + QuotedListText(name) + " twice");
        }
        r.columns.push_back(column);
    }
    return true;
}

EntryRead NextTsvEntry(ListingReader& r, ListingEntry& entry, ListingProblem& problem) {
    std::string_view line;
    if (!NextLine(r, line)) {
        r.ended = true;
        return EntryRead::End;
    }
    const int32_t index = r.index;
    entry = ListingEntry{};
    entry.line = ++r.line;
    r.counted = r.at;
    if (line.empty()) return RefusedEntry(problem, index, entry.line, "an empty line");
    if (const size_t cells = CellCount(line); cells != r.columns.size()) {
        return RefusedEntry(problem, index, entry.line,
                            std::to_string(cells) + " cells, where the header names " + std::to_string(r.columns.size()));
    }
    size_t at = 0;
    for (const uint8_t column : r.columns) {
        if (!ReadCell(kColumns[column], NextCell(line, at), entry, index, problem)) return EntryRead::Refused;
    }
    ++r.index;
    return EntryRead::Entry;
}

std::string TsvColumnOf(ListedText text) {
    for (const ColumnName& c : kColumns) {
        if (c.column == Column::Text && c.text == text) return std::string(c.name);
    }
    return "";
}
