/*
 * Turns an area's flag byte and scan type into names and back. Both directions read the same two
 * tables, so a name given out is found again as the value it came from. Names must match whole,
 * case included; one not in a table gives nullopt.
 */
#include "data/area_field_names.h"

#include <iterator>

#include "data/area_record.h"

namespace {

struct FlagName {
    uint8_t bit;
    std::string_view name;
};
// Table order is the order of the names given out: flags 132 (4 + 128) gives "Host4,Host128".
constexpr FlagName kFlagNames[] = {{NoRatio, "NoRatio"}, {Visible, "Visible"}, {4, "Host4"},   {CdRom, "CdRom"},
                                   {GifSpec, "GifSpec"}, {32, "Host32"},       {64, "Host64"}, {128, "Host128"}};

// The position is the stored value, so "Mandatory" is 2 and reordering would change what records
// mean.
constexpr std::string_view kScanTypeNames[] = {"Default ON", "Default OFF", "Mandatory"};

}  // namespace

std::vector<std::string> FlagNames(uint8_t flags) {
    std::vector<std::string> names;
    for (const FlagName& f : kFlagNames) {
        if ((flags & f.bit) != 0) names.emplace_back(f.name);
    }
    return names;
}

std::string FlagNamesText(uint8_t flags) {
    std::string text;
    for (const std::string& name : FlagNames(flags)) text += (text.empty() ? "" : ",") + name;
    return text;
}

std::optional<uint8_t> FlagNamed(std::string_view name) {
    for (const FlagName& f : kFlagNames) {
        if (f.name == name) return f.bit;
    }
    return std::nullopt;
}

std::string ScanTypeName(uint8_t scanType) {
    return scanType < std::size(kScanTypeNames) ? std::string(kScanTypeNames[scanType]) : std::string();
}

std::optional<uint8_t> ScanTypeNamed(std::string_view name) {
    for (size_t i = 0; i < std::size(kScanTypeNames); ++i) {
        if (kScanTypeNames[i] == name) return static_cast<uint8_t>(i);
    }
    return std::nullopt;
}
