// Text from the file system and the system (Linux paths, names found on
// disk, the current directory, the system's error texts) made fit to be
// shown on a terminal. A Linux path is meant to be UTF-8, but a name on disk
// may hold any bytes, and a control among them would act on the terminal
// that shows it: an escape sequence retitling the window or moving the
// cursor, a bell, a line broken in two.
#pragma once

#include <string>
#include <string_view>

// text as well-formed UTF-8 that holds no control character:
//  - a byte below 0x20 and 0x7F show as code page 437 draws them, as the
//    board's own text does (0x1B as "←", a line feed as "◙", 0x7F as "⌂";
//    byte 0 as a blank);
//  - a C1 control (U+0080..U+009F), and each byte that is not part of a
//    well-formed UTF-8 character (a stray continuation byte, a sequence cut
//    short or overlong, a surrogate, a code beyond U+10FFFF), show as
//    U+FFFD "�", one for each such byte or C1 control.
// Well-formed UTF-8 without controls comes back unchanged, so text already
// turned from code page 437 into UTF-8 passes through as it is.
std::string ShownText(std::string_view text);

// Board text (code page 437: a record's field, a board path) as UTF-8, byte
// by byte: every byte has a picture there, so it holds no control.
std::string BoardTextUtf8(std::string_view text);

// The length of the well-formed UTF-8 character at text[at] (Unicode's
// table of well-formed byte sequences: no overlong form, no surrogate,
// nothing beyond U+10FFFF), 0 where the bytes there form none.
size_t WellFormedUtf8Length(std::string_view text, size_t at);
