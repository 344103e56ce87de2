// The fields of an area as `daxor list` writes them, TSV or JSON, taken
// back by import: each checked (code page 437, the length of its field,
// the names list gives flags and scan types) and put into a ListedArea.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "data/area_lists.h"

enum class Field {
    Record, Description, RawDescription, FileName, ListHeader, FilesPath, FileListPath, ArchiveType,
    Flags, FlagByte, ScanType, ScanTypeName, CdRom, CdLabel, SysopAcs, ListAcs, NamesAcs, UploadAcs, DownloadAcs,
    // Where the two paths land on this machine: taken and left unused, as
    // the record holds the board paths only.
    LinuxFilesPath, LinuxFileListPath,
};

// The field's name in a message: its TSV column, or its JSON key
// ("access.sysop" for the access strings).
std::string FieldName(Field field, bool json);

// The field of a TSV column, or of a JSON key (inAccess: under "access").
std::optional<Field> TsvColumn(std::string_view name);
std::optional<Field> JsonKey(std::string_view key, bool inAccess);

// A line's fields as list writes them, in UTF-8: flags as names joined by
// commas, the scan type as a name or a number, CD-ROM as yes or no.
using FieldTexts = std::map<Field, std::string>;

// The fields into area (its files path whole, as list gives it); "" when
// every one could be taken, else why not. The record number is not taken.
std::string TakeFields(const FieldTexts& texts, bool json, ListedArea& area);
