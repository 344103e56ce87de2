// The single-line field editor all text input goes through, and its twin
// with a live preview of colour-coded text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "ui/colors.h"

// The key that left the last field (or toggle slot).
extern uint8_t EditExit;

// The values of EditExit: the character of Enter, Esc and Tab, the scan
// code of the extended keys that leave a field, and Stay, which the toggle
// slots of the record editors leave for a key that keeps the focus where
// it is.
namespace exits {
constexpr uint8_t Stay = 0;
constexpr uint8_t Enter = CharOf(key::Enter);  // 13
constexpr uint8_t Esc = CharOf(key::Esc);      // 27
constexpr uint8_t Tab = CharOf(key::Tab);      // 9
constexpr uint8_t Up = ScanOf(key::Up);        // 72
constexpr uint8_t Down = ScanOf(key::Down);    // 80
constexpr uint8_t F1 = ScanOf(key::F1);        // 59
constexpr uint8_t F10 = ScanOf(key::F10);      // 68
constexpr uint8_t Click = ScanOf(key::Mouse);  // a click on one of the click targets
}  // namespace exits

// Which characters a field takes, named for what is typed into it. A field
// refuses any other with a beep.
enum class CharClass : uint8_t {
    Printable,  // printable ASCII, 32..126
    AnyText,    // 32..254 but 183 and 227: descriptions, access strings, searches
    FileName,   // letters, digits and ~!@#$%^&()-_{} (no dot)
    FileMask,   // a file name's characters and . ? *
    Path,       // a file name's characters and : \ (no dot); "/" types "\"
    Number,     // digits and . - +
    Digits,     // digits alone
    DateTime,   // digits and : / .
};

// Where a field stands, what it takes and how it looks. The look defaults
// to the one every field of the program has: the field colours (the
// initial text in its own until the first key), empty cells in character 177.
struct FieldSpec {
    int col = 1;                                 // the first cell
    int row = 1;
    int maxLength = 0;                           // cells of the field and the longest text
    CharClass charClass = CharClass::Printable;  // which characters may be typed (AcceptedInClass)
    bool upperCase = false;                      // a..z typed as A..Z
    bool masked = false;                         // each character shown as a blank cell (code 0)
    uint8_t editAttr = color::FieldEdit;         // the fill, and everything written after the first key
    uint8_t initialAttr = color::FieldInitial;   // the initial text until the first key
    uint8_t fillChar = 177;                      // the empty cells
};

// Runs the field until it is left: dest then holds the text (initial again
// after Esc) and EditExit the key. dest and initial may be one variable.
// Every key is taken in the order it came: keys waiting when the field
// opens are typed into it, and those after the exit key stay for the caller.
void EditField(std::string& dest, std::string initial, const FieldSpec& field);

// The same, with the text's colours shown live from (previewCol, previewRow).
void EditColorField(std::string& dest, std::string initial, const FieldSpec& field, int previewCol,
                    int previewRow);

// Whether ch may be typed into a field of the class (the control keys the
// editor handles itself are accepted in every class).
bool AcceptedInClass(CharClass charClass, uint8_t ch);

// Cells of the screen (row, columns fromCol..toCol, 1-based) on which a
// left press ends the field or toggle slot being edited with exits::Click;
// the editor that set them reads LastMouseEvent for where. Any other mouse
// event does nothing in a field.
struct CellSpan {
    int row;
    int fromCol;
    int toCol;
};

// Sets the click targets for as long as it lives (the slot of an editor of
// several), and puts back the ones before.
struct ClickTargets {
    std::vector<CellSpan> was;
    explicit ClickTargets(std::vector<CellSpan> spans);
    ~ClickTargets();
    ClickTargets(const ClickTargets&) = delete;
    ClickTargets& operator=(const ClickTargets&) = delete;
};

// Whether the mouse event taken last is a left press on a click target.
bool ClickOnTarget();
