// The board's other records the program reads or writes: its configuration,
// the entries of the area index and of the archiver table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/short_string.h"

// The first 7076 bytes of CONFIG.VP. Only two strings are the program's
// business; every other byte is the host's.
struct ConfigRecord {
    uint8_t bytes[7076];
};
static_assert(sizeof(ConfigRecord) == 7076);

constexpr size_t kDataPathOffset = 2;
constexpr size_t kDefaultAreaPathOffset = 804;

// The length-prefixed string at offset, never reaching past the record.
std::string ConfigString(const ConfigRecord& config, size_t offset);

struct IndexRecord {
    ShortString<8> name;
    Word16 number;
};
static_assert(sizeof(IndexRecord) == 11);
static_assert(offsetof(IndexRecord, number) == 9);

struct ArchiveRecord {
    uint8_t active;            // 0: no archiver in this entry
    uint8_t extensionLength;   // then that many characters of the extension
    uint8_t rest[345];
};
static_assert(sizeof(ArchiveRecord) == 347);
static_assert(offsetof(ArchiveRecord, extensionLength) == 1);

// The archiver's extension, at most as long as the record allows.
std::string ArchiveExtension(const ArchiveRecord& rec);
