// The key codes of a PC keyboard as its BIOS gives them: the scan code in
// the high byte, the character in the low byte (0 for an extended key). The
// terminal's decoder makes them from the bytes a terminal sends; the rest
// of the program reads them through the keyboard (platform/keyboard.h).
#pragma once

#include <cstdint>

// Key codes of the keys the program names. The rest of the program uses
// these names and never the numbers: code that reads a key a byte at a time
// (ReadKey) compares the halves with ScanOf and CharOf below.
namespace key {
constexpr uint16_t Esc = 0x011B;
constexpr uint16_t Enter = 0x1C0D;
constexpr uint16_t Tab = 0x0F09;
constexpr uint16_t BackTab = 0x0F00;  // Shift+Tab
constexpr uint16_t Backspace = 0x0E08;
constexpr uint16_t Space = 0x3920;
constexpr uint16_t Up = 0x4800;
constexpr uint16_t Down = 0x5000;
constexpr uint16_t Left = 0x4B00;
constexpr uint16_t Right = 0x4D00;
constexpr uint16_t Home = 0x4700;
constexpr uint16_t End = 0x4F00;
constexpr uint16_t PgUp = 0x4900;
constexpr uint16_t PgDn = 0x5100;
constexpr uint16_t Ins = 0x5200;
constexpr uint16_t Del = 0x5300;
constexpr uint16_t F1 = 0x3B00;
constexpr uint16_t F2 = 0x3C00;
constexpr uint16_t F3 = 0x3D00;
constexpr uint16_t F4 = 0x3E00;
constexpr uint16_t F5 = 0x3F00;
constexpr uint16_t F6 = 0x4000;
constexpr uint16_t F7 = 0x4100;
constexpr uint16_t F8 = 0x4200;
constexpr uint16_t F9 = 0x4300;
constexpr uint16_t F10 = 0x4400;
constexpr uint16_t CtrlY = 0x1519;
// The answers that say no to a question. Only the plain letter counts:
// Alt+N or Ctrl+N carry other codes and answer yes like any other key.
constexpr uint16_t UpperN = 0x314E;
constexpr uint16_t LowerN = 0x316E;
// A character the terminal sent that code page 437 has no byte for (the
// euro sign): an extended key from the range DOS leaves unused, which a
// field refuses with a beep.
constexpr uint16_t Untypeable = 0xFE00;
}  // namespace key

// The halves of a key code: the scan code ReadKey returns after the 0 of an
// extended key, and the character it returns for any other key. Usable as
// case labels: `case ScanOf(key::Up):`.
constexpr uint8_t ScanOf(uint16_t code) { return static_cast<uint8_t>(code >> 8); }
constexpr uint8_t CharOf(uint16_t code) { return static_cast<uint8_t>(code & 0xFF); }

// A character that arrived inside a paste: the scan code 0xFD, unused by
// DOS, with the character. The keyboard hands it on as the character's own
// key code (while a field is edited) or not at all.
constexpr uint16_t PastedKey(uint8_t ch) { return static_cast<uint16_t>(0xFD00 | ch); }
constexpr bool IsPastedKey(uint16_t code) { return ScanOf(code) == 0xFD && CharOf(code) != 0; }

// The key code a US PC keyboard gives for a character typed on it (Ctrl
// combinations as the control characters 1..31 included). 0 for bytes no
// key produces.
uint16_t KeyCodeForChar(uint8_t ch);

// The scan code of the key that types a letter or digit with Alt held; 0
// when the character has none.
uint8_t AltScanCode(uint8_t ch);
