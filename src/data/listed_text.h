// The words and texts of a list of areas, as `daxor list` writes them and
// `daxor apply` reads them back: board text (code page 437) as UTF-8, the
// flag bits by name, the scan types by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TextProblem : uint8_t {
    None,
    NotUtf8,        // a byte that begins no well-formed UTF-8 character
    NotInCodePage,  // a character code page 437 has no byte for
};

// utf8 as the board's bytes, into out (emptied first): each character
// back to the byte whose picture list shows for it. A space is byte 32,
// though byte 0 is shown as one too. A control character is none of code
// page 437's pictures and is refused. offending is set to the character
// refused.
TextProblem BoardTextFromUtf8(std::string_view utf8, std::string& out, char32_t& offending);

// Whether the listed bytes (from BoardTextFromUtf8) say what stored holds:
// byte for byte, but that a space in the list stands for a byte 0 stored
// too, since list shows both alike.
bool ListedAsStored(std::string_view listed, std::string_view stored);

// "U+0009" for a reason's text.
std::string CharacterName(char32_t c);
