#include "data/area_names.h"

#include <algorithm>
#include <array>

#include "data/text_fold.h"

namespace {

constexpr size_t kFileNameLength = 8;
constexpr std::string_view kNameOfNothing = "AREA";
// What a file name may hold besides letters and digits: what the area
// editor lets the sysop type into one, so that a name made here can be
// typed again there.
constexpr std::string_view kNamePunctuation = "!#$%&()-@^_{}~";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// FoldedChar's table, looked up in place: a board's 32000 names and paths
// are folded a character at a time.
const std::array<char, 256>& FoldTable() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (size_t i = 0; i < t.size(); ++i) t[i] = FoldedChar(static_cast<char>(i));
        return t;
    }();
    return table;
}

bool IsAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A name as the set holds it: folded, its bytes packed from the lowest.
// Names are 8 characters at most; a byte 0 in one reads as its end, which
// at worst makes a free name look taken.
uint64_t Packed(std::string_view name) {
    const std::array<char, 256>& fold = FoldTable();
    uint64_t packed = 0;
    for (size_t i = 0; i < std::min(name.size(), kFileNameLength); ++i) {
        packed |= static_cast<uint64_t>(static_cast<uint8_t>(fold[static_cast<uint8_t>(name[i])])) << (8 * i);
    }
    return packed;
}

bool IsTaken(const FileNameSet& names, uint64_t packed) {
    return std::binary_search(names.board.begin(), names.board.end(), packed) || names.given.contains(packed);
}

// Takes the name when it is free.
bool Took(FileNameSet& names, std::string_view name) {
    const uint64_t packed = Packed(name);
    if (IsTaken(names, packed)) return false;
    names.given.insert(packed);
    return true;
}

// Calls each(c) for each character of PathKey(path), so that the key and
// its hash cannot come to disagree.
template <typename Each>
void ForEachKeyChar(std::string_view path, Each each) {
    if (path.empty()) return;
    const std::array<char, 256>& fold = FoldTable();
    for (const char c : path) each(c == '/' ? '\\' : fold[static_cast<uint8_t>(c)]);
    if (!IsSeparator(path.back())) each('\\');
}

// Every name UniqueFileName may give for wanted is some start of wanted
// with digits after it (or wanted itself): one without its last digits
// is a start of wanted.
std::string_view WithoutTrailingDigits(std::string_view name) {
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.remove_suffix(1);
    return name;
}

constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

// wanted with number in place of its end: one character longer than
// wanted while that fits in a file name, the digits then overwriting its
// last characters.
std::string Numbered(std::string_view wanted, int number) {
    const std::string digits = std::to_string(number);
    const size_t length = std::min(kFileNameLength, std::max(wanted.size() + 1, digits.size() + 1));
    const size_t kept = length > digits.size() ? length - digits.size() : 0;
    return std::string(wanted.substr(0, std::min(kept, wanted.size()))) + digits;
}

}  // namespace

std::string LastPathPart(std::string_view path) {
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !IsSeparator(path[start - 1]) && path[start - 1] != ':') --start;
    return std::string(path.substr(start, end - start));
}

std::string FileNameOf(std::string_view part) {
    std::string name;
    for (const char c : part) {
        if (name.size() == kFileNameLength) break;
        if (IsAsciiLetterOrDigit(c) || kNamePunctuation.find(c) != std::string_view::npos) name += AsciiUpper(c);
    }
    return name.empty() ? std::string(kNameOfNothing) : name;
}

FileNameSet FileNamesOf(const std::vector<AreaRecord>& areas, const std::vector<std::string>& wanted) {
    std::unordered_set<uint64_t> prefixes;
    for (const std::string& name : wanted) {
        for (size_t n = 0; n <= std::min(name.size(), kFileNameLength); ++n) prefixes.insert(Packed(name.substr(0, n)));
    }
    FileNameSet names;
    for (const AreaRecord& area : areas) {
        const std::string_view name(reinterpret_cast<const char*>(area.fileName.chars), std::min<size_t>(area.fileName.length, kFileNameLength));
        if (!name.empty() && prefixes.contains(Packed(WithoutTrailingDigits(name)))) names.board.push_back(Packed(name));
    }
    std::sort(names.board.begin(), names.board.end());
    return names;
}

std::string UniqueFileName(FileNameSet& names, std::string_view wanted) {
    if (!wanted.empty() && Took(names, wanted)) return std::string(wanted);
    // The numbers below the one kept were taken when they were tried, and
    // no name is ever given back, so the search goes on from there.
    int& number = names.nextNumber[Packed(wanted)];
    if (number == 0) number = 1;
    for (;; ++number) {
        std::string candidate = Numbered(wanted, number);
        if (Took(names, candidate)) {
            ++number;
            return candidate;
        }
    }
}

std::string PathKey(std::string_view path) {
    std::string key;
    key.reserve(path.size() + 1);
    ForEachKeyChar(path, [&](char c) { key += c; });
    return key;
}

uint64_t PathKeyHash(std::string_view path) {
    uint64_t hash = kFnvOffset;
    ForEachKeyChar(path, [&](char c) { hash = (hash ^ static_cast<uint8_t>(c)) * kFnvPrime; });
    return hash;
}
