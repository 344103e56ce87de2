#include "ui/field_editor.h"

#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/dialogs.h"
#include "ui/screen_primitives.h"

uint8_t EditExit = 0;

namespace {

constexpr std::string_view kClass2 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890~!@#$%^&()-_{}";

bool InClass(int charClass, uint8_t ch) {
    auto among = [ch](std::string_view set) { return set.find(static_cast<char>(ch)) != std::string_view::npos; };
    switch (charClass) {
        case 0: return ch >= 32 && ch <= 126;
        case 1: return (ch >= 32 && ch <= 254) && ch != 183 && ch != 227;
        case 2: return among(kClass2);
        case 3: return among(kClass2) || among(".?*");
        case 4: return among(kClass2) || among(":\\");
        case 5: return among("1234567890.-+");
        case 6: return among("1234567890");
        case 7: return among("1234567890:/.");
        default: return false;
    }
}

// One open field: where it is, how it looks, and what it holds.
struct Field {
    std::string& dest;
    std::string initial;
    int charClass;
    int maxLen;
    int col;
    int row;
    uint8_t editAttr;
    uint8_t fillChar;
    bool masked;
    bool upperCase;
    int previewCol;  // 0: no preview
    int previewRow;
    int cursorPos = 0;
    bool firstKey = true;
};

uint8_t Shown(const Field& f, char c) { return f.masked ? 0 : static_cast<uint8_t>(c); }

void PlaceCursor(const Field& f) { GotoXY(f.col + f.cursorPos, f.row); }

void WriteFill(const Field& f, int count) {
    for (int i = 0; i < count; ++i) WriteChar(f.fillChar);
}

// Writes the text from position `from` to its end, then fill characters up
// to the field's last cell, and puts the cursor back.
void RedrawFrom(const Field& f, int from) {
    GotoXY(f.col + from, f.row);
    for (size_t i = static_cast<size_t>(from); i < f.dest.size(); ++i) WriteChar(Shown(f, f.dest[i]));
    WriteFill(f, f.maxLen - static_cast<int>(f.dest.size()));
    PlaceCursor(f);
}

// The first movement or edit keeps the text but drops its highlight.
void LeaveFirstKey(Field& f) {
    if (!f.firstKey) return;
    f.firstKey = false;
    GotoXY(f.col, f.row);
    for (char c : f.dest) WriteChar(Shown(f, c));
    PlaceCursor(f);
}

void RefreshPreview(const Field& f) {
    const int x = WhereX();
    const int y = WhereY();
    const uint8_t attr = textAttr;
    textAttr = 0x07;
    GotoXY(f.previewCol, f.previewRow);
    std::string line = "`07" + f.dest;
    if (f.dest.size() < 40) line.append(40 - f.dest.size(), ' ');
    WriteColored(line);
    textAttr = attr;
    GotoXY(x, y);
}

void DeleteUnderCursor(Field& f) {
    if (f.cursorPos >= static_cast<int>(f.dest.size())) return;
    f.dest.erase(static_cast<size_t>(f.cursorPos), 1);
    for (size_t i = static_cast<size_t>(f.cursorPos); i < f.dest.size(); ++i) WriteChar(Shown(f, f.dest[i]));
    WriteChar(f.fillChar);
    PlaceCursor(f);
}

// Returns true when the key ends the field.
bool HandleExtendedKey(Field& f, uint8_t scan) {
    const int length = static_cast<int>(f.dest.size());
    switch (scan) {
        case 75:
            if (f.cursorPos > 0) --f.cursorPos;
            else Beep();
            break;
        case 77:
            if (f.cursorPos < length) ++f.cursorPos;
            else Beep();
            break;
        case 71: f.cursorPos = 0; break;
        case 79: f.cursorPos = length; break;
        case 82: SetOverwriteMode(insertMode); break;
        case 83: DeleteUnderCursor(f); break;
        case 72:
        case 80:
        case 59:
        case 68:
            EditExit = scan;
            return true;
        default: Beep(); break;
    }
    PlaceCursor(f);
    return false;
}

void Backspace(Field& f) {
    if (f.cursorPos == 0) {
        Beep();
        return;
    }
    LeaveFirstKey(f);
    f.dest.erase(static_cast<size_t>(f.cursorPos - 1), 1);
    --f.cursorPos;
    RedrawFrom(f, f.cursorPos);
}

void ClearField(Field& f) {
    f.dest.clear();
    GotoXY(f.col, f.row);
    WriteFill(f, f.maxLen);
    f.firstKey = false;
    f.cursorPos = 0;
    PlaceCursor(f);
}

void Type(Field& f, char c) {
    const int length = static_cast<int>(f.dest.size());
    const bool room = length < f.maxLen || (length == f.maxLen && !insertMode);
    if (!room && !f.firstKey) return;  // a full field in insert mode takes nothing, silently
    if (f.firstKey) {
        // The first typed character replaces the whole initial text.
        f.dest.clear();
        f.cursorPos = 0;
        GotoXY(f.col, f.row);
        WriteFill(f, f.maxLen);
        PlaceCursor(f);
        f.firstKey = false;
    }
    const size_t at = static_cast<size_t>(f.cursorPos);
    if (insertMode) {
        f.dest.insert(at, 1, c);
        ++f.cursorPos;
        RedrawFrom(f, f.cursorPos - 1);
        return;
    }
    if (static_cast<int>(f.dest.size()) >= f.maxLen && f.cursorPos >= f.maxLen) return;
    if (at < f.dest.size()) f.dest[at] = c;
    else f.dest.push_back(c);
    ++f.cursorPos;
    WriteChar(Shown(f, c));
}

// While a field is open, pasted characters and those code page 437 lacks
// reach it; they never reach the reader that follows.
struct TextEntryScope {
    bool was = SetTextEntry(true);
    ~TextEntryScope() { SetTextEntry(was); }
    TextEntryScope() = default;
    TextEntryScope(const TextEntryScope&) = delete;
    TextEntryScope& operator=(const TextEntryScope&) = delete;
};

void RunField(Field& f, uint8_t initialAttr) {
    TextEntryScope textEntry;
    UnderlineCursor();
    insertMode = true;
    f.firstKey = true;
    f.dest.clear();
    GotoXY(f.col, f.row);
    textAttr = f.editAttr;
    WriteFill(f, f.maxLen);
    GotoXY(f.col, f.row);
    FlushKeys();  // what was typed before the field opened is not meant for it
    textAttr = initialAttr;
    f.dest = f.initial;
    for (char c : f.dest) WriteChar(Shown(f, c));
    f.cursorPos = static_cast<int>(f.dest.size());
    textAttr = f.editAttr;

    bool done = false;
    while (!done) {
        if (f.previewCol > 0) RefreshPreview(f);
        uint8_t ch = ReadKey();
        if (f.upperCase && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
        if (!AcceptedInClass(f.charClass, ch)) {
            Beep();
            continue;
        }
        switch (ch) {
            case 0: {
                const uint8_t scan = ReadKey();
                if (scan == key::Untypeable >> 8) {
                    // A character no field can hold, refused like any other:
                    // no highlight lost, and the keys after it (the rest of a
                    // paste) are still typed.
                    Beep();
                    break;
                }
                LeaveFirstKey(f);
                done = HandleExtendedKey(f, scan);
                FlushKeys();
                break;
            }
            case 8: Backspace(f); break;
            case 9:
                EditExit = 9;
                done = true;
                break;
            case 13:
                EditExit = 13;
                done = true;
                break;
            case 25: ClearField(f); break;
            case 27:
                f.dest = f.initial;
                EditExit = 27;
                done = true;
                break;
            default: Type(f, static_cast<char>(ch)); break;
        }
    }
    FlushKeys();
    SetCursorShape(1);
}

}  // namespace

bool AcceptedInClass(int charClass, uint8_t ch) {
    switch (ch) {
        case 0:
        case 8:
        case 9:
        case 13:
        case 25:
        case 27: return true;
        default: return InClass(charClass, ch);
    }
}

void EditField(std::string& dest, std::string initial, int charClass, int maxLen, int col, int row,
               uint8_t editAttr, uint8_t initialAttr, uint8_t fillChar, bool masked, bool upperCase) {
    Field f{dest, std::move(initial), charClass, maxLen, col, row, editAttr, fillChar, masked, upperCase, 0, 0};
    RunField(f, initialAttr);
}

void EditColorField(std::string& dest, std::string initial, int charClass, int maxLen, int col, int row,
                    uint8_t editAttr, uint8_t initialAttr, uint8_t fillChar, bool masked, bool upperCase,
                    int previewCol, int previewRow) {
    Field f{dest,      std::move(initial), charClass, maxLen,     col,       row, editAttr,
            fillChar,  masked,             upperCase, previewCol, previewRow};
    RunField(f, initialAttr);
}
