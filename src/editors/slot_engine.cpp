#include "editors/slot_engine.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/session_state.h"
#include "data/short_string.h"
#include "editors/archive_pick.h"
#include "editors/path_fields.h"
#include "editors/text_slot.h"
#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

constexpr int kPreviewWidth = 40;

bool CdLabelOpen(const AreaRecord& r) { return (r.areaFlags & CdRom) != 0; }

// The check mark for a set bit, a blank for a clear one.
const char* Mark(bool set) { return set ? "\xFB" : " "; }

// A shorter value wipes out a longer one drawn before.
std::string Padded(const std::string& text, size_t width) {
    std::string s = text;
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

template <size_t N>
void PutValue(const ShortString<N>& s, int row, int col) {
    PutText(Padded(Text(s), N), row, col, color::Value);
}

const char* ScanTypeText(uint8_t scanType) {
    switch (scanType) {
        case 0: return "Default ON ";
        case 1: return "Default OFF";
        case 2: return "Mandatory  ";
        default: return nullptr;
    }
}

const char* FlagName(uint8_t bit) {
    switch (bit) {
        case NoRatio: return "NoRatio";
        case Visible: return "Visible";
        case GifSpec: return "GifSpec";
        default: return "";
    }
}

// The mark of a flag stands inside the brackets after its name.
int FlagMarkCol(const Slot& s) { return s.col + 9; }

void DrawLabel(const SlotPanel& p, const Slot& s, const AreaRecord& r) {
    if (s.label == nullptr) return;
    const bool shut = s.kind == SlotKind::CdLabel && !CdLabelOpen(r);
    PutText(s.label, s.row, s.labelCol, shut ? color::ShutLabel : color::Label);
    // The mark goes into the brackets that start the label.
    if (p.marks != nullptr)
        PutText(Mark((*p.marks & s.markBit) != 0), s.row, s.labelCol + 1, shut ? color::ShutMark : color::Mark);
}

void DrawValue(const SlotPanel& p, const Slot& s, const AreaRecord& r) {
    switch (s.kind) {
        case SlotKind::Text:
        case SlotKind::Path: WithTextField(r, s.field, [&](const auto& f) { PutValue(f, s.row, s.col); }); break;
        case SlotKind::Description: {
            PutValue(r.description, s.row, s.col);
            // The preview starts in light grey, so that text before the
            // first colour code shows as plain text does. The blanks never
            // complete a code cut short at the end.
            const std::string d = Text(r.description);
            GotoXY(s.col, s.row + 1);
            WriteColored(ColorCodeText(color::PlainDescription) + d, static_cast<size_t>(kPreviewWidth) - d.size());
            break;
        }
        case SlotKind::ArchiveType: PutValue(r.archiveType, s.row, s.col); break;
        case SlotKind::ScanType:
            if (const char* text = ScanTypeText(r.scanType)) PutText(text, s.row, s.col, color::Value);
            break;
        case SlotKind::Flag: PutText(Mark((r.areaFlags & s.bit) != 0), s.row, FlagMarkCol(s), color::Value); break;
        case SlotKind::CdRom: PutText(CdLabelOpen(r) ? "YES" : "NO ", s.row, s.col, color::Value); break;
        case SlotKind::CdLabel:
            // The label is kept while the bit is clear, and comes back with it.
            if (!CdLabelOpen(r)) PutText(p.cdDisabled, s.row, s.col, color::ShutValue);
            else if (IsEmpty(r.cdLabel)) PutText("<none>     ", s.row, s.col, color::ShutValue);
            else PutValue(r.cdLabel, s.row, s.col);
            break;
    }
}

// A toggle slot reads whole key codes: an extended key is told from a
// character by its zero character byte, never by its scan code alone,
// which "H", "P" and "D" share with Up, Down and F10.
bool IsExtendedKey(uint16_t code, uint16_t named) { return CharOf(code) == 0 && ScanOf(code) == ScanOf(named); }

bool IsCharacterKey(uint16_t code, uint16_t named) { return CharOf(code) != 0 && CharOf(code) == CharOf(named); }

bool Flips(uint16_t code) { return IsCharacterKey(code, key::Enter) || IsCharacterKey(code, key::Space); }

// A key for a toggle slot: a mouse event only when it is a click on
// another slot (see ClickTargets), so that the wheel or a stray click
// neither flips nor moves on.
uint16_t WaitSlotKey() {
    for (;;) {
        const uint16_t k = WaitKeyCode();
        if (k != key::Mouse || ClickOnTarget()) return k;
    }
}

// The exit a key names in a toggle slot: Up, Down, F10, Esc, Tab, Enter or
// a click on another slot; Stay for every other key, a letter as much as F2.
uint8_t NamedExit(uint16_t code) {
    if (code == key::Mouse) return exits::Click;
    for (const uint16_t named : {key::Up, key::Down, key::F10}) {
        if (IsExtendedKey(code, named)) return ScanOf(named);
    }
    for (const uint16_t named : {key::Esc, key::Tab, key::Enter}) {
        if (IsCharacterKey(code, named)) return CharOf(named);
    }
    return exits::Stay;
}

// The exit of the scan type and CD-ROM slots, which keep the focus for
// every key that does not move it, mark it or end the editor. F10 ends the
// editor with the changes kept, as in every other slot.
uint8_t StayingExit(uint16_t code) {
    const uint8_t named = NamedExit(code);
    return named == exits::Enter ? exits::Stay : named;
}

void ScanTypeSlot(uint8_t& scanType, const Slot& s) {
    if (const char* text = ScanTypeText(scanType)) PutText(text, s.row, s.col, color::Focus);
    const uint16_t k = WaitSlotKey();
    if (Flips(k)) scanType = scanType >= 2 ? 0 : static_cast<uint8_t>(scanType + 1);
    EditExit = StayingExit(k);
}

// Enter and Space flip the bit as long as they come; any key but Esc, F10
// and Up then moves on, Tab too unless it marks the slot.
void FlagSlot(uint8_t& flags, const Slot& s, bool tabMarks) {
    PutText(FlagName(s.bit), s.row, s.col, color::Focus);
    uint16_t k;
    do {
        PutText(Mark((flags & s.bit) != 0), s.row, FlagMarkCol(s), color::Value);
        k = WaitSlotKey();
        if (Flips(k)) flags ^= s.bit;
    } while (Flips(k));
    switch (const uint8_t named = NamedExit(k)) {
        case exits::Esc:
        case exits::F10:
        case exits::Click:
        case exits::Up: EditExit = named; break;
        case exits::Tab: EditExit = tabMarks ? exits::Tab : exits::Enter; break;
        default: EditExit = exits::Enter; break;
    }
}

void CdRomSlot(uint8_t& flags, const Slot& s) {
    PutText((flags & CdRom) ? "YES" : "NO ", s.row, s.col, color::Focus);
    const uint16_t k = WaitSlotKey();
    if (Flips(k)) flags ^= CdRom;
    EditExit = StayingExit(k);
}

// The area editor's path loop (path_fields) works on the 40-character
// path fields at column 27; the template's paths are normalised only.
template <size_t N>
void PathSlot(ShortString<N>& field, const Slot& s, bool tested) {
    if constexpr (N == 40) {
        if (tested) {
            EditPathField(field, s.row);
            return;
        }
    }
    EditTextSlot(field, {.col = s.col, .row = s.row, .charClass = CharClass::Path, .upperCase = true});
    const std::string normal = NormalizePath(Text(field), true);
    if (normal != Text(field)) Assign(field, normal);
}

void RunSlot(const SlotPanel& p, const Slot& s) {
    AreaRecord& r = editRecord;
    switch (s.kind) {
        case SlotKind::Text: {
            const FieldSpec spec{.col = s.col, .row = s.row, .charClass = s.charClass, .upperCase = s.upperCase};
            WithTextField(r, s.field, [&](auto& f) { EditTextSlot(f, spec); });
            break;
        }
        case SlotKind::Description:
            EditColorTextSlot(r.description, {.col = s.col, .row = s.row, .charClass = CharClass::AnyText}, s.col,
                              s.row + 1);
            break;
        case SlotKind::Path: WithTextField(r, s.field, [&](auto& f) { PathSlot(f, s, p.testPaths); }); break;
        // The list's items begin with a blank: its box stands one column
        // left of the field so that the types line up with it.
        case SlotKind::ArchiveType: ArchiveTypeSlot(s.col, s.col - 1); break;
        case SlotKind::ScanType: ScanTypeSlot(r.scanType, s); break;
        case SlotKind::Flag: FlagSlot(r.areaFlags, s, p.marks != nullptr); break;
        case SlotKind::CdRom: CdRomSlot(r.areaFlags, s); break;
        case SlotKind::CdLabel:
            EditTextSlot(r.cdLabel, {.col = s.col, .row = s.row, .charClass = CharClass::FileName});
            break;
    }
}

int LastSlot(const SlotPanel& p) {
    const int n = static_cast<int>(p.slots.size());
    const bool labelShut = p.slots.back().kind == SlotKind::CdLabel && !CdLabelOpen(editRecord);
    return labelShut ? n - 1 : n;
}

// The cells a click on slot i (0-based) lands on: its row from its label
// (or its value, for a slot without one) up to the next slot on the row or
// the panel's frame.
CellSpan SlotSpan(const SlotPanel& p, size_t i) {
    auto start = [&](const Slot& s) { return s.label != nullptr ? s.labelCol : s.col; };
    const Slot& s = p.slots[i];
    int to = p.right - 1;
    if (i + 1 < p.slots.size() && p.slots[i + 1].row == s.row) to = start(p.slots[i + 1]) - 1;
    return {s.row, start(s), to};
}

// The slots other than slot that can take the focus now.
std::vector<CellSpan> OtherSlots(const SlotPanel& p, int slot) {
    std::vector<CellSpan> spans;
    for (int i = 1; i <= LastSlot(p); ++i) {
        if (i != slot) spans.push_back(SlotSpan(p, static_cast<size_t>(i - 1)));
    }
    return spans;
}

// The slot (1-based) the mouse event taken last clicked on; 0 for none.
int ClickedSlot(const SlotPanel& p) {
    const MouseEvent& e = LastMouseEvent();
    for (int i = 1; i <= LastSlot(p); ++i) {
        const CellSpan span = SlotSpan(p, static_cast<size_t>(i - 1));
        if (e.row == span.row && e.col >= span.fromCol && e.col <= span.toCol) return i;
    }
    return 0;
}

}  // namespace

void DrawSlotPanel(const SlotPanel& panel) {
    for (const Slot& s : panel.slots) {
        DrawLabel(panel, s, editRecord);
        DrawValue(panel, s, editRecord);
    }
}

void RunSlotEditor(const SlotPanel& panel) {
    // Rows 4..25: both boxes and their shadows.
    SaveWindow(panel.left, 4, 22, panel.right - panel.left + 1);
    DrawBox(panel.left, 4, panel.right, 18, color::PanelFrame, color::PanelEdge, true);
    DrawBox(panel.left, 19, panel.right, panel.helpBottom, color::PanelFrame, color::PanelEdge, true);
    for (const HelpText& h : panel.help) PutText(h.text, h.row, h.col, h.attr);
    int slot = 1;
    do {
        DrawSlotPanel(panel);
        const Slot& s = panel.slots[static_cast<size_t>(slot - 1)];
        {
            // A click on another slot leaves this one as Down would (a path
            // is tested), and the focus goes to the slot clicked.
            const MouseSetting mouse(true);
            const ClickTargets targets(OtherSlots(panel, slot));
            RunSlot(panel, s);
        }
        if (EditExit == exits::Click) {
            if (const int clicked = ClickedSlot(panel)) slot = clicked;
        } else if (EditExit == exits::Tab && panel.marks != nullptr) *panel.marks ^= s.markBit;
        else if (EditExit == exits::Up) --slot;
        else if (EditExit == exits::Enter || EditExit == exits::Down) ++slot;
        // Round with the CD-ROM bit as the slot just left it.
        if (slot > LastSlot(panel)) slot = 1;
        if (slot < 1) slot = LastSlot(panel);
    } while (EditExit != exits::Esc && EditExit != exits::F10);
    RestoreWindow();
}
