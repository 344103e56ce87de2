// The single-line field editor all text input goes through, and its twin
// with a live preview of colour-coded text.
#pragma once

#include <cstdint>
#include <string>

// The key that left the last field: 13 Enter, 27 Esc, 9 Tab, or the scan
// code of Up (72), Down (80), F1 (59), F10 (68).
extern uint8_t EditExit;

void EditField(std::string& dest, std::string initial, int charClass, int maxLen, int col, int row,
               uint8_t editAttr, uint8_t initialAttr, uint8_t fillChar, bool masked, bool upperCase);

void EditColorField(std::string& dest, std::string initial, int charClass, int maxLen, int col, int row,
                    uint8_t editAttr, uint8_t initialAttr, uint8_t fillChar, bool masked, bool upperCase,
                    int previewCol, int previewRow);

// Whether ch may be typed into a field of the class (the control keys the
// editor handles itself are accepted in every class).
bool AcceptedInClass(int charClass, uint8_t ch);
