// The text of the lists that areas come in and go out as (import and
// export): code page 437 bytes as DOS wrote them, or UTF-8 as list and
// export write board text, each character the picture of one byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether bytes are well-formed UTF-8 throughout (ASCII is).
bool IsWellFormedUtf8(std::string_view bytes);

// UTF-8 text as the code page 437 bytes whose pictures its characters are,
// the inverse of BoardTextUtf8 (the pictures of 0x01-0x1F and 0x7F give
// those bytes). nullopt when it is not well-formed UTF-8, holds a control
// (a tab included: no field holds one) or a character code page 437
// lacks; refused then names that character (or the byte that is not UTF-8).
std::optional<std::string> Cp437OfUtf8(std::string_view utf8, std::string* refused = nullptr);

// The first byte of text that no line of a text file holds, as a raw
// control (below 0x20 but the tab, and 0x7F); npos for none.
size_t FirstControl(std::string_view text);

// "0x07": a byte as a message names it.
std::string ByteName(char byte);
