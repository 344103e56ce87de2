/*
 * Each slot draws its value, reads a key, changes the caller's value in place and leaves the
 * outcome in the shared EditExit. The scan type and CD-ROM slots take one key per call, so a
 * change shows only when the caller runs them again. The flag slot loops by itself until another
 * key comes.
 */
#include "editors/toggle_slots.h"

#include "data/area_record.h"
#include "platform/keyboard.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kSpace = 32;

bool Flips(uint8_t k) { return k == kEnter || k == kSpace; }

// The exit of the scan type and CD-ROM slots, which keep the focus for
// every key that does not move it or end the editor.
uint8_t StayingExit(uint8_t k) {
    switch (k) {
        case 72:
        case 80:
        case 27:
        case 9:
        case 68: return k;
        default: return 0;
    }
}

}  // namespace

uint8_t ReadToggleKey() {
    const uint8_t ch = ReadKey();
    return ch == 0 ? ReadKey() : ch;
}

const char* ScanTypeText(uint8_t scanType) {
    switch (scanType) {
        case 0: return "Default ON ";
        case 1: return "Default OFF";
        case 2: return "Mandatory  ";
        default: return nullptr;
    }
}

void ScanTypeSlot(uint8_t& scanType, int col, int row) {
    if (const char* text = ScanTypeText(scanType)) PutText(text, row, col, 0x3B);
    const uint8_t k = ReadToggleKey();
    // Steps 1 to 2, and 2 or any larger value to 0, so a value without a text re-enters the cycle.
    if (Flips(k)) scanType = scanType >= 2 ? 0 : static_cast<uint8_t>(scanType + 1);
    EditExit = StayingExit(k);
}

void FlagToggleSlot(uint8_t& flags, uint8_t bit, const char* name, int nameCol, int markCol, int row,
                    bool tabStays) {
    PutText(name, row, nameCol, 0x3B);
    uint8_t k;
    do {
        // Drawn inside the loop so that each flip shows before the next key is awaited.
        PutText(Mark((flags & bit) != 0), row, markCol, 0x1B);
        k = ReadToggleKey();
        if (Flips(k)) flags ^= bit;
    } while (Flips(k));
    switch (k) {
        case 27:
        case 68:
        case 72: EditExit = k; break;
        case 9: EditExit = tabStays ? 9 : 13; break;
        // Down (80) ends here too, so the caller sees it as 13, like Enter.
        default: EditExit = 13; break;
    }
}

void CdRomSlot(uint8_t& flags, int col, int row) {
    PutText((flags & CdRom) ? "YES" : "NO ", row, col, 0x3B);
    const uint8_t k = ReadToggleKey();
    if (Flips(k)) flags ^= CdRom;
    EditExit = StayingExit(k);
}

const char* Mark(bool set) { return set ? "\xFB" : " "; }

std::string Padded(const std::string& text, size_t width) {
    std::string s = text;
    // A longer text is returned whole, never cut; the test also keeps the unsigned subtraction
    // from wrapping.
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

void DrawColourPreview(const std::string& description, int col, int row) {
    GotoXY(col, row);
    WriteColored("`07" + Padded(description, 40));
}
