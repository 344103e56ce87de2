/*
 * Turns length-prefixed strings inside raw host records into std::string, holding each length byte
 * to the room its record has.
 */
#include "data/host_records.h"

#include <algorithm>

std::string ConfigString(const ConfigRecord& config, size_t offset) {
    if (offset >= sizeof config.bytes) return {};
    // The length byte itself takes one; at the record's last byte room is 0.
    const size_t room = sizeof config.bytes - offset - 1;
    const size_t n = std::min<size_t>(config.bytes[offset], room);
    return std::string(reinterpret_cast<const char*>(config.bytes + offset + 1), n);
}

std::string ArchiveExtension(const ArchiveRecord& rec) {
    const size_t n = std::min<size_t>(rec.extensionLength, sizeof rec.rest);
    return std::string(reinterpret_cast<const char*>(rec.rest), n);
}
