#include "data/area_sort.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>

#include "data/text_fold.h"

std::string_view SortKeyName(SortKey key) {
    switch (key) {
        case SortKey::Description: return "description";
        case SortKey::FileName: return "filename";
        case SortKey::FilesPath: return "path";
        case SortKey::CdLabel: return "cdlabel";
    }
    return "";
}

std::optional<SortKey> SortKeyNamed(std::string_view name) {
    for (const SortKey key : {SortKey::Description, SortKey::FileName, SortKey::FilesPath, SortKey::CdLabel}) {
        if (SortKeyName(key) == name) return key;
    }
    return std::nullopt;
}

namespace {

template <size_t N>
std::string_view View(const ShortString<N>& s) {
    return {reinterpret_cast<const char*>(s.chars), std::min<size_t>(s.length, N)};
}

// The first eight bytes of a text as one number that orders as the bytes
// do (unsigned), a shorter text padded with zeros: most comparisons of a
// sort end there, without touching the texts.
uint64_t LeadingBytes(std::string_view text) {
    uint64_t lead = 0;
    for (size_t i = 0; i < 8; ++i) {
        lead <<= 8;
        if (i < text.size()) lead |= static_cast<unsigned char>(text[i]);
    }
    return lead;
}

std::string_view TextAt(const SortTexts& texts, size_t i) {
    const size_t begin = i == 0 ? 0 : texts.ends[i - 1];
    return std::string_view(texts.bytes).substr(begin, texts.ends[i] - begin);
}

}  // namespace

void AddSortText(SortTexts& texts, const AreaRecord& area, SortKey key) {
    const size_t begin = texts.bytes.size();
    switch (key) {
        case SortKey::Description: AppendWithoutColors(View(area.description), HostCodes::Drop, texts.bytes); break;
        case SortKey::FileName: texts.bytes.append(View(area.fileName)); break;
        case SortKey::FilesPath: texts.bytes.append(View(area.filesPath)); break;
        case SortKey::CdLabel: texts.bytes.append(View(area.cdLabel)); break;
    }
    FoldCaseFrom(texts.bytes, begin);
    texts.ends.push_back(static_cast<uint32_t>(texts.bytes.size()));
}

std::string SortText(const AreaRecord& area, SortKey key) {
    SortTexts one;
    AddSortText(one, area, key);
    return one.bytes;
}

namespace {

struct SortEntry {
    uint64_t lead;  // LeadingBytes, inverted for a reversed sort
    int32_t index;
};

// The entries in the order of their leads, stable: a byte of the lead per
// pass from the last, each pass a stable counting sort (a pass whose byte
// is the same for all is skipped).
void SortByLeads(std::vector<SortEntry>& entries) {
    std::vector<SortEntry> moved(entries.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 257> starts{};
        for (const SortEntry& e : entries) ++starts[((e.lead >> shift) & 0xFF) + 1];
        if (std::find(starts.begin(), starts.end(), entries.size()) != starts.end()) continue;
        for (size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
        for (const SortEntry& e : entries) moved[starts[(e.lead >> shift) & 0xFF]++] = e;
        entries.swap(moved);
    }
}

bool BytesBefore(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char p, char q) {
        return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
}

}  // namespace

std::vector<int32_t> SortedOrderOf(const SortTexts& texts, bool reverse) {
    // Bytes compare unsigned, so that code page 437's letters above 127
    // come after the plain ones. Most texts differ in their first eight
    // bytes and are placed by those alone; the runs whose leads are equal
    // are then put in order by their whole texts (a text padded with zeros
    // and one that holds zeros share a lead, and the whole texts tell).
    std::vector<SortEntry> entries(texts.ends.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint64_t lead = LeadingBytes(TextAt(texts, i));
        entries[i] = {reverse ? ~lead : lead, static_cast<int32_t>(i)};
    }
    SortByLeads(entries);
    const auto before = [&](const SortEntry& x, const SortEntry& y) {
        const std::string_view a = TextAt(texts, static_cast<size_t>(x.index));
        const std::string_view b = TextAt(texts, static_cast<size_t>(y.index));
        return reverse ? BytesBefore(b, a) : BytesBefore(a, b);
    };
    for (size_t first = 0; first < entries.size();) {
        size_t end = first + 1;
        while (end < entries.size() && entries[end].lead == entries[first].lead) ++end;
        if (end - first > 1) std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(first),
                                              entries.begin() + static_cast<std::ptrdiff_t>(end), before);
        first = end;
    }
    std::vector<int32_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].index;
    return order;
}

std::vector<int32_t> SortedOrder(const std::vector<AreaRecord>& areas, SortKey key, bool reverse) {
    SortTexts texts;
    for (const AreaRecord& a : areas) AddSortText(texts, a, key);
    return SortedOrderOf(texts, reverse);
}
