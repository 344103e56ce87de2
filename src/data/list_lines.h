// What the readers and writers of area lists (area_lists.h) share: a
// list's text cut into lines, the words of a line, and how a place in a
// list is named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The record's fields that lists fill: a description and a files path
// of 40 characters each.
inline constexpr size_t kListDescriptionLength = 40;
inline constexpr size_t kListPathLength = 40;

inline bool IsListBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDigits(std::string_view s);

// s without blanks at either end.
std::string_view TrimBlanks(std::string_view s);

// The first word of s; s is left with what follows it, the blanks after
// the word passed over.
std::string_view NextWord(std::string_view& s);

// Whether a path names its drive, as "C:" does.
bool HasDrive(std::string_view path);

// A list's text without a UTF-8 byte order mark before it and from DOS's
// end-of-file mark (0x1A) on.
std::string_view ListBody(std::string_view text);

struct TextLine {
    int number;             // from 1
    std::string_view text;  // without its line end, DOS's or Unix's
};

std::vector<TextLine> LinesOf(std::string_view body);

// "DIRS.TXT:12": a line of a list as a message names it.
std::string Where(std::string_view label, int line);

// 'TEXT': code page 437 text quoted for a message, in UTF-8.
std::string Quoted(std::string_view cp437);

// 'TEXT': UTF-8 text of a list (TSV, JSON) quoted as it is; a message is
// made fit for a terminal where it is shown.
std::string QuotedUtf8(std::string_view utf8);

// Its first n characters (all of a shorter text).
std::string FirstCharacters(std::string_view text, size_t n);

// "... is 45 characters, more than the 40 of its field".
std::string TooLong(size_t length, size_t capacity);
