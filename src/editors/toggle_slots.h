// The slots of the two editors that are not text fields: the scan type
// cycle, the flag toggles and the CD-ROM YES/NO toggle, and the panel texts
// both editors draw the same way.
#pragma once

#include <cstdint>
#include <string>

#include "data/short_string.h"
#include "ui/screen_primitives.h"

// One key as the toggle slots see it: the character, or for an extended
// key its scan code. Only this byte is compared, so "H" is Up (72), "P"
// Down (80) and "D" F10 (68) here.
uint8_t ReadToggleKey();

// "Default ON ", "Default OFF", "Mandatory  ", or nothing for other values.
const char* ScanTypeText(uint8_t scanType);

// Enter or Space steps the value 0, 1, 2, 0; EditExit 72 Up, 80 Down,
// 27 Esc, 9 Tab, 68 F10 (which ends the editor with the changes kept, as
// in every other slot), 0 for any other key so that the slot stays.
void ScanTypeSlot(uint8_t& scanType, int col, int row);

// Enter or Space flips `bit` as long as they come; EditExit 27 Esc, 68
// F10, 72 Up, 9 Tab when tabStays (the global change editor marks fields
// with it), 13 for every other key.
void FlagToggleSlot(uint8_t& flags, uint8_t bit, const char* name, int nameCol, int markCol, int row,
                    bool tabStays);

// Enter or Space flips the CD-ROM bit; EditExit as ScanTypeSlot.
void CdRomSlot(uint8_t& flags, int col, int row);

// The check mark for a set bit, a blank for a clear one.
const char* Mark(bool set);

// text padded with blanks to width (a shorter value wipes out a longer one).
std::string Padded(const std::string& text, size_t width);

// A record's text value on a panel, padded to its field's capacity.
template <size_t N>
void PutValue(const ShortString<N>& s, int row, int col) {
    PutText(Padded(Text(s), N), row, col, 0x1B);
}

inline void PutLabel(const char* text, int row, int col) { PutText(text, row, col, 0x1F); }

// The colour preview line: colour code 07, the text, blanks up to 40.
void DrawColourPreview(const std::string& description, int col, int row);
