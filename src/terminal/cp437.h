// Code page 437 as Unicode. The bytes 0x01-0x1F and 0x7F are the PC's
// graphic characters (smileys, arrows, the house), never controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 encoding of the character a PC shows for a code-page-437 byte.
// Byte 0 is shown as a blank.
const std::string& Cp437ToUtf8(uint8_t ch);
char32_t Cp437ToUnicode(uint8_t ch);
// Board text (a record's field, a board path) as UTF-8, byte by byte: it
// never holds a control, so it can go to a terminal as it is.
std::string Cp437TextToUtf8(std::string_view text);
