// An area's fields as `daxor list` names them, and as import reads them
// back: the flag bits by name, the scan types by name, the TSV header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// list's TSV header (without its line end): a column per field.
inline constexpr std::string_view kListTsvHeader =
    "record\tdescription\traw_description\tfile_name\tlist_header\tfiles_path\tfile_list_path\tarchive_type\t"
    "flags\tscan_type\tcd_rom\tcd_label\tsysop_acs\tlist_acs\tnames_acs\tupload_acs\tdownload_acs\t"
    "linux_files_path\tlinux_file_list_path";

// The header list wrote before it gave the Linux paths, which lists made
// then still have.
inline constexpr std::string_view kListTsvHeaderWithoutLinuxPaths =
    kListTsvHeader.substr(0, kListTsvHeader.find("\tlinux_files_path"));

// The names of the bits set, lowest first: NoRatio, Visible, CdRom and
// GifSpec as the record names them, the host's own bits as Host4,
// Host32, Host64 and Host128.
std::vector<std::string> FlagNames(uint8_t flags);

// FlagNames joined with commas, as list's TSV gives them ("" for none).
std::string FlagNamesText(uint8_t flags);

// The bit a name of FlagNames stands for.
std::optional<uint8_t> FlagNamed(std::string_view name);

// As the editors show a scan type ("Default ON", "Default OFF",
// "Mandatory"); "" for a value they show no text for.
std::string ScanTypeName(uint8_t scanType);

// The value a name of ScanTypeName stands for.
std::optional<uint8_t> ScanTypeNamed(std::string_view name);
