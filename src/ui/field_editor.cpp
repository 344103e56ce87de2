#include "ui/field_editor.h"

#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/dialogs.h"
#include "ui/screen_primitives.h"

uint8_t EditExit = 0;

namespace {

std::vector<CellSpan> clickTargets;

constexpr std::string_view kFileNameChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890~!@#$%^&()-_{}";

bool InClass(CharClass charClass, uint8_t ch) {
    auto among = [ch](std::string_view set) { return set.find(static_cast<char>(ch)) != std::string_view::npos; };
    switch (charClass) {
        case CharClass::Printable: return ch >= 32 && ch <= 126;
        case CharClass::AnyText: return (ch >= 32 && ch <= 254) && ch != 183 && ch != 227;
        case CharClass::FileName: return among(kFileNameChars);
        case CharClass::FileMask: return among(kFileNameChars) || among(".?*");
        case CharClass::Path: return among(kFileNameChars) || among(":\\");
        case CharClass::Number: return among("1234567890.-+");
        case CharClass::Digits: return among("1234567890");
        case CharClass::DateTime: return among("1234567890:/.");
    }
    return false;
}

// The character a typed (or pasted) one becomes in the field. A path field
// stores the board's DOS form, so the "/" of a Linux habit or a pasted
// path is its separator "\" and never a refused key that would run the
// names together.
uint8_t AsTypedInto(const FieldSpec& spec, uint8_t ch) {
    if (spec.upperCase && ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
    if (spec.charClass == CharClass::Path && ch == '/') return '\\';
    return ch;
}

// The first byte of an extended key, before its scan code.
constexpr uint8_t kExtended = 0;

// One open field: where it is, how it looks, and what it holds.
struct Field {
    std::string& dest;
    std::string initial;
    const FieldSpec& spec;
    int previewCol = 0;  // 0: no preview
    int previewRow = 0;
    int cursorPos = 0;
    bool firstKey = true;
};

uint8_t Shown(const Field& f, char c) { return f.spec.masked ? 0 : static_cast<uint8_t>(c); }

void PlaceCursor(const Field& f) { GotoXY(f.spec.col + f.cursorPos, f.spec.row); }

void WriteFill(const Field& f, int count) {
    for (int i = 0; i < count; ++i) WriteChar(f.spec.fillChar);
}

// Writes the text from position `from` to its end, then fill characters up
// to the field's last cell, and puts the cursor back.
void RedrawFrom(const Field& f, int from) {
    GotoXY(f.spec.col + from, f.spec.row);
    for (size_t i = static_cast<size_t>(from); i < f.dest.size(); ++i) WriteChar(Shown(f, f.dest[i]));
    WriteFill(f, f.spec.maxLength - static_cast<int>(f.dest.size()));
    PlaceCursor(f);
}

// The first movement or edit keeps the text but drops its highlight.
void LeaveFirstKey(Field& f) {
    if (!f.firstKey) return;
    f.firstKey = false;
    GotoXY(f.spec.col, f.spec.row);
    for (char c : f.dest) WriteChar(Shown(f, c));
    PlaceCursor(f);
}

void RefreshPreview(const Field& f) {
    const int x = WhereX();
    const int y = WhereY();
    const uint8_t attr = textAttr;
    textAttr = color::PlainDescription;
    GotoXY(f.previewCol, f.previewRow);
    // The blanks never complete a code cut short at the end of dest.
    WriteColored(ColorCodeText(color::PlainDescription) + f.dest, f.dest.size() < 40 ? 40 - f.dest.size() : 0);
    textAttr = attr;
    GotoXY(x, y);
}

void DeleteUnderCursor(Field& f) {
    if (f.cursorPos >= static_cast<int>(f.dest.size())) return;
    f.dest.erase(static_cast<size_t>(f.cursorPos), 1);
    for (size_t i = static_cast<size_t>(f.cursorPos); i < f.dest.size(); ++i) WriteChar(Shown(f, f.dest[i]));
    WriteChar(f.spec.fillChar);
    PlaceCursor(f);
}

// Returns true when the key ends the field.
bool HandleExtendedKey(Field& f, uint8_t scan) {
    const int length = static_cast<int>(f.dest.size());
    switch (scan) {
        case ScanOf(key::Left):
            if (f.cursorPos > 0) --f.cursorPos;
            else Beep();
            break;
        case ScanOf(key::Right):
            if (f.cursorPos < length) ++f.cursorPos;
            else Beep();
            break;
        case ScanOf(key::Home): f.cursorPos = 0; break;
        case ScanOf(key::End): f.cursorPos = length; break;
        case ScanOf(key::Ins): SetOverwriteMode(insertMode); break;
        case ScanOf(key::Del): DeleteUnderCursor(f); break;
        case exits::Up:
        case exits::Down:
        case exits::F1:
        case exits::F10:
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
    GotoXY(f.spec.col, f.spec.row);
    WriteFill(f, f.spec.maxLength);
    f.firstKey = false;
    f.cursorPos = 0;
    PlaceCursor(f);
}

void Type(Field& f, char c) {
    const int length = static_cast<int>(f.dest.size());
    const int maxLength = f.spec.maxLength;
    const bool room = length < maxLength || (length == maxLength && !insertMode);
    if (!room && !f.firstKey) return;  // a full field in insert mode takes nothing, silently
    if (f.firstKey) {
        // The first typed character replaces the whole initial text.
        f.dest.clear();
        f.cursorPos = 0;
        GotoXY(f.spec.col, f.spec.row);
        WriteFill(f, maxLength);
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
    if (static_cast<int>(f.dest.size()) >= maxLength && f.cursorPos >= maxLength) return;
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

void RunField(Field& f) {
    const FieldSpec& spec = f.spec;
    TextEntryScope textEntry;
    UnderlineCursor();
    insertMode = true;
    f.firstKey = true;
    f.dest.clear();
    GotoXY(spec.col, spec.row);
    textAttr = spec.editAttr;
    WriteFill(f, spec.maxLength);
    GotoXY(spec.col, spec.row);
    // No key is discarded, here or anywhere in the field: over a link or
    // from a quick typist keys come in bursts, and what arrived with the key
    // that opened the field, or with an arrow key, was typed for it.
    textAttr = spec.initialAttr;
    f.dest = f.initial;
    for (char c : f.dest) WriteChar(Shown(f, c));
    f.cursorPos = static_cast<int>(f.dest.size());
    textAttr = spec.editAttr;

    bool done = false;
    while (!done) {
        if (f.previewCol > 0) RefreshPreview(f);
        const uint8_t ch = AsTypedInto(spec, ReadKey());
        if (!AcceptedInClass(spec.charClass, ch)) {
            Beep();
            continue;
        }
        switch (ch) {
            case kExtended: {
                const uint8_t scan = ReadKey();
                if (scan == ScanOf(key::Mouse)) {
                    // Only a click on another field leaves; the text and the
                    // first-key state stay as they are for any other.
                    if (ClickOnTarget()) {
                        EditExit = exits::Click;
                        done = true;
                    }
                    break;
                }
                if (scan == ScanOf(key::Untypeable)) {
                    // A character no field can hold, refused like any other:
                    // no highlight lost, and the keys after it (the rest of a
                    // paste) are still typed.
                    Beep();
                    break;
                }
                LeaveFirstKey(f);
                done = HandleExtendedKey(f, scan);
                break;
            }
            case CharOf(key::Backspace): Backspace(f); break;
            case CharOf(key::Tab):
                EditExit = exits::Tab;
                done = true;
                break;
            case CharOf(key::Enter):
                EditExit = exits::Enter;
                done = true;
                break;
            case CharOf(key::CtrlY): ClearField(f); break;
            case CharOf(key::Esc):
                f.dest = f.initial;
                EditExit = exits::Esc;
                done = true;
                break;
            default: Type(f, static_cast<char>(ch)); break;
        }
    }
    // The keys after the exit key belong to what comes next, a slot or the
    // browser, which take them in order.
    SetCursorShape(1);
}

}  // namespace

ClickTargets::ClickTargets(std::vector<CellSpan> spans) : was(std::exchange(clickTargets, std::move(spans))) {}

ClickTargets::~ClickTargets() { clickTargets = std::move(was); }

bool ClickOnTarget() {
    const MouseEvent& e = LastMouseEvent();
    if (e.kind != MouseKind::Press || e.button != MouseButton::Left) return false;
    for (const CellSpan& t : clickTargets) {
        if (e.row == t.row && e.col >= t.fromCol && e.col <= t.toCol) return true;
    }
    return false;
}

bool AcceptedInClass(CharClass charClass, uint8_t ch) {
    switch (ch) {
        case kExtended:
        case CharOf(key::Backspace):
        case CharOf(key::Tab):
        case CharOf(key::Enter):
        case CharOf(key::CtrlY):
        case CharOf(key::Esc): return true;
        default: return InClass(charClass, ch);
    }
}

void EditField(std::string& dest, std::string initial, const FieldSpec& field) {
    Field f{dest, std::move(initial), field};
    RunField(f);
}

void EditColorField(std::string& dest, std::string initial, const FieldSpec& field, int previewCol,
                    int previewRow) {
    Field f{dest, std::move(initial), field, previewCol, previewRow};
    RunField(f);
}
