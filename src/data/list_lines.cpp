/*
 * Cuts a list's text into numbered lines and words, and builds the quoted texts and places that
 * messages show. The cutting functions copy nothing: the views they return, those in TextLine
 * included, point into the caller's text, which must outlive them. The message functions return
 * strings of their own.
 */
#include "data/list_lines.h"

#include <algorithm>

#include "platform/shown_text.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kDosEndOfFile = '\x1A';

}  // namespace

bool IsDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsListBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsListBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Expects s to start with a word: a leading blank gives an empty word and is only passed over, so
// callers trim first. "A  B" gives "A" and leaves "B"; an empty s gives an empty word.
std::string_view NextWord(std::string_view& s) {
    size_t end = 0;
    while (end < s.size() && !IsListBlank(s[end])) ++end;
    const std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    while (!s.empty() && IsListBlank(s.front())) s.remove_prefix(1);
    return word;
}

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string_view ListBody(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    // Without the mark find gives npos, and substr then keeps the whole text.
    return text.substr(0, text.find(kDosEndOfFile));
}

std::vector<TextLine> LinesOf(std::string_view body) {
    std::vector<TextLine> lines;
    int number = 0;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back({++number, line});
        // A last line without a newline ends here; one with it leaves body empty and adds no
        // further line.
        if (end == std::string_view::npos) break;
        body.remove_prefix(end + 1);
    }
    return lines;
}

std::string Where(std::string_view label, int line) { return std::string(label) + ":" + std::to_string(line); }

std::string Quoted(std::string_view cp437) { return "'" + BoardTextUtf8(cp437) + "'"; }

std::string QuotedUtf8(std::string_view utf8) { return "'" + std::string(utf8) + "'"; }

std::string FirstCharacters(std::string_view text, size_t n) { return std::string(text.substr(0, std::min(n, text.size()))); }

std::string TooLong(size_t length, size_t capacity) {
    return std::to_string(length) + " characters, more than the " + std::to_string(capacity) + " of its field";
}
