// The keyboard as a PC BIOS presents it: 16-bit key codes with the scan code
// in the high byte and the character in the low byte (0 for extended keys),
// named in terminal/key_codes.h, queued as they arrive from the back end.
#pragma once

#include <cstdint>

#include "terminal/key_codes.h"
#include "terminal/mouse_event.h"

// Blocking read of one key as a DOS console does it: a character, or 0
// followed (on the next call) by the scan code of an extended key.
uint8_t ReadKey();

// True when a key is waiting. Never blocks.
bool KeyPressed();

// Blocking read of one keystroke as its 16-bit key code.
uint16_t WaitKeyCode();

// Blocks until a key is available, without taking it.
void WaitUntilKeyAvailable();

// Set while a field is edited: pasted characters and characters code page
// 437 lacks (key::Untypeable) then reach the reader, which types or refuses
// them like any typed character. Otherwise both are dropped where the keys
// are taken, so that a paste never acts as commands and never answers a
// question. Returns the previous setting.
bool SetTextEntry(bool on);

// Set while the reader can use the mouse: a mouse event then arrives as
// key::Mouse (ReadKey gives 0, then its scan code), and LastMouseEvent says
// what it was, on the screen's cells (1-based, row 25 the status line
// whatever the terminal's size). Otherwise mouse events are dropped where
// the keys are taken, so that a click never answers a question and never
// counts as "any key". Returns the previous setting.
bool SetMouseWanted(bool on);

// The mouse event of the key::Mouse taken last.
const MouseEvent& LastMouseEvent();

// Sets whether the mouse is wanted for as long as it lives (a reader's
// scope, or a question inside one with false), and gives back the setting
// found.
struct MouseSetting {
    bool was;
    explicit MouseSetting(bool on) : was(SetMouseWanted(on)) {}
    ~MouseSetting() { SetMouseWanted(was); }
    MouseSetting(const MouseSetting&) = delete;
    MouseSetting& operator=(const MouseSetting&) = delete;
};
