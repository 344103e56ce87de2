#include "app/browser.h"

#include <algorithm>

#include "app/bulk_keys.h"
#include "app/find_jump.h"
#include "app/import_key.h"
#include "app/key_help.h"
#include "data/area_file.h"
#include "data/tag_set.h"
#include "data/undo_history.h"
#include "editors/area_editor.h"
#include "editors/global_change.h"
#include "ops/copy_tagged.h"
#include "ops/delete_areas.h"
#include "ops/insert_area.h"
#include "ops/move_tagged.h"
#include "ops/sort_areas.h"
#include "ops/tag_moves.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/colors.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"

std::string rowDescriptions[kBrowserRows];
uint8_t browserKey = 0;

namespace {

// The note the lower box shows until the next key; "" for none.
std::string lowerBoxNote;
bool lowerBoxNoteBeeps = false;
// Set by a key that has put the view where it wants it for the number of
// areas there are now (an undo, a redo), not the number before the key.
bool viewSetForNewCount = false;

// The lower box's rows as empty ones in its colours, the note centred on
// the middle one (cut to the box's 40 cells).
void DrawLowerBoxNote() {
    const std::string text = lowerBoxNote.substr(0, 40);
    for (int r = 1; r <= kBrowserRows; ++r) {
        std::string line(42, ' ');
        if (r == (kBrowserRows + 1) / 2) line.replace(1 + (40 - text.size()) / 2, text.size(), text);
        PutText(line, LowerListRow(r), 36, color::PlainDescription);
    }
}

bool RowHasArea(int r) {
    const int32_t q = topArea + r - 2;
    return q >= 0 && q < areaCount;
}

void ReadVisibleRows() {
    AreaRecord rec;
    for (int r = 1; r <= kBrowserRows; ++r) {
        if (RowHasArea(r)) {
            ReadAreaAt(topArea + r - 2, rec);
            rowDescriptions[r - 1] = Text(rec.description);
        } else {
            rowDescriptions[r - 1].clear();
        }
    }
}

// The cells a description fills in the lower box: its characters as the
// screen shows them, the host's byte-3 codes included.
size_t ShownCells(const std::string& text) { return StripColors(text, HostCodes::Shown).size(); }

// The longest beginning of d that fills at most 40 cells, so that a row
// never runs over the box's frame.
std::string FitForDisplay(const std::string& d) {
    std::string shown = d;
    while (ShownCells(shown) > 40) shown.pop_back();
    return shown;
}

void DrawUpperRow(int r) {
    const int row = UpperListRow(r);
    if (!RowHasArea(r)) {
        PutText(" ", row, 36, color::TagMark);
        PutText(std::string(40, ' '), row, 37, color::ListRow);
        return;
    }
    const std::string& d = rowDescriptions[r - 1];
    PutText(IsTagged(topArea + r - 2) ? "\xFE" : " ", row, 36, color::TagMark);
    std::string padded = d;
    padded.resize(40, ' ');
    PutText(padded, row, 37, r == cursorRow ? color::ListHighlight : color::ListRow);
}

void DrawLowerRow(int r) {
    const int row = LowerListRow(r);
    GotoXY(36, row);
    const std::string plain = ColorCodeText(color::PlainDescription);
    const std::string arrow = ColorCodeText(color::LowerListArrow);
    if (!RowHasArea(r)) {
        WriteColored(plain + std::string(41, ' '));
        WriteColored(plain + " ");
        return;
    }
    const bool cursor = r == cursorRow;
    const std::string d = FitForDisplay(rowDescriptions[r - 1]);
    std::string line = cursor ? arrow + "\x10" + plain : plain + " ";
    line += d;
    // The blanks go apart from d, so that a code cut short at its end
    // ("end`") is read as it stands and not completed by them.
    WriteColored(line, 40 - ShownCells(d));
    GotoXY(77, row);
    WriteColored(cursor ? arrow + "\x11" : plain + " ");
}

void PutNumber(int col, int32_t value, bool trailingBlank) {
    PutText("     ", 25, col, color::StatusNumber);
    std::string text = std::to_string(value);
    if (trailingBlank) text += ' ';
    PutText(text, 25, col, color::StatusNumber);
}

void DrawStatusLine() {
    // An empty work copy has no highest record number to show.
    PutNumber(27, std::max<int32_t>(areaCount - 1, 0), true);
    PutNumber(50, CursorArea(), false);
    PutNumber(72, taggedCount, true);
}

void DrawBrowser() {
    for (int r = 1; r <= kBrowserRows; ++r) {
        DrawUpperRow(r);
        if (lowerBoxNote.empty()) DrawLowerRow(r);
    }
    if (!lowerBoxNote.empty()) DrawLowerBoxNote();
    if (lowerBoxNoteBeeps) {
        Beep();
        lowerBoxNoteBeeps = false;
    }
    SetCursorShape(0);
    DrawStatusLine();
}

void CursorDown() {
    if (cursorRow == kBrowserRows) ++topArea;
    else ++cursorRow;
}

void CursorUp() {
    if (cursorRow == 1) --topArea;
    else --cursorRow;
}

bool CursorOnArea() { return CursorArea() >= 0 && CursorArea() < areaCount; }

void ToggleTag() {
    const int32_t p = CursorArea();
    if (IsTagged(p)) {
        ClearTag(p);
        --taggedCount;
    } else {
        SetTag(p);
        ++taggedCount;
    }
    CursorDown();
}

// A change of the board as one step of the history, named for what it did
// once it is done. A change that changed nothing (a question answered No,
// an editor left with Esc) leaves no step.
template <typename Change, typename Name>
void AsStep(Change change, Name name) {
    BeginStep();
    change();
    EndStep(name());
}

std::string AreasText(int32_t n) { return n == 1 ? std::string("1 area") : std::to_string(n) + " areas"; }

std::string AreaText(int32_t n) { return "area " + std::to_string(n); }

// After an undo or a redo: the cursor on the first area the step touched,
// the view showing it, and a word of what happened until the next key.
void ShowHistoryStep(const std::string& text, int32_t firstArea) {
    areaCount = static_cast<uint16_t>(AreaCount());
    PutCursorOn(firstArea);
    viewSetForNewCount = true;
    NoteInLowerBox(text);
}

void UndoKey() {
    StepDone done;
    if (!UndoStep(done)) {
        NoteInLowerBox("Nothing to undo", true);
        return;
    }
    ShowHistoryStep("Undone: " + done.what, done.firstArea);
}

void RedoKey() {
    StepDone done;
    if (!RedoStep(done)) {
        NoteInLowerBox("Nothing to redo", true);
        return;
    }
    ShowHistoryStep("Redone: " + done.what, done.firstArea);
}

void EditDescription() {
    const int32_t p = CursorArea();
    AreaRecord rec;
    ReadAreaAt(p, rec);
    std::string& d = rowDescriptions[cursorRow - 1];
    d = Text(rec.description);
    const FieldSpec field{.col = 37,
                          .row = UpperListRow(cursorRow),
                          .maxLength = 40,
                          .charClass = CharClass::AnyText,
                          .initialAttr = color::DescriptionInitial};
    EditColorField(d, d, field, 37, LowerListRow(cursorRow));
    if (EditExit != exits::Esc) {
        Assign(rec.description, d);
        WriteAreaAt(p, rec);
    }
    SetCursorShape(0);
}

void EditCursorArea() {
    const int32_t p = CursorArea();
    ReadAreaAt(p, editRecord);
    EditArea();
    if (EditExit == exits::F10) WriteAreaAt(p, editRecord);
}

// The index holds 16-bit record numbers and the tag set 32000 bits: the
// work copy never grows past that.
bool RoomFor(int32_t more) { return areaCount + more <= kMaxAreas; }

void InsertKey() {
    if (!RoomFor(1)) {
        Beep();
        return;
    }
    AsStep([] { InsertArea(CursorArea()); }, [] { return std::string("insert of a new area"); });
}

void CopyKey() {
    if (taggedCount == 0) return;
    if (!RoomFor(taggedCount)) {
        Beep();
        return;
    }
    const int32_t copies = taggedCount;
    if (Confirm(Question::CopyTagged)) {
        AsStep([] { CopyTagged(CursorArea()); }, [copies] { return "copy of " + AreasText(copies); });
    }
}

void DeleteKey() {
    if (!CursorOnArea()) return;
    if (!Confirm(Question::DeleteTagged)) return;
    const int32_t before = AreaCount();
    const int32_t cursorArea = CursorArea();
    // Without a tag among the areas, the one under the cursor goes.
    const bool tagged = CountTagged(before) > 0;
    AsStep([] { DeleteTagged(CursorArea()); },
           [before, cursorArea, tagged] {
               return tagged ? "delete of " + AreasText(before - AreaCount()) : "delete of " + AreaText(cursorArea);
           });
}

void MoveKey() {
    if (taggedCount == 0 || !Confirm(Question::MoveTagged)) return;
    const int32_t moved = taggedCount;
    AsStep([] { MoveTagged(CursorArea()); }, [moved] { return "move of " + AreasText(moved); });
}

// The tagged areas among their own positions, or all of them; the cursor
// stays on its area wherever it goes.
void SortKeyPressed() {
    const int32_t tagged = CountTagged(areaCount);
    const std::optional<SortChoice> choice = AskSortChoice(areaCount, tagged);
    if (!choice) return;
    const int32_t p = CursorArea();
    int32_t now = p;
    AsStep([&] { now = SortAreas(choice->key, choice->reverse, p); }, [&] { return SortStepName(*choice); });
    PutCursorOn(now);
}

// The areas of a list before the cursor's area, tagged and alone tagged,
// the cursor on the first of them.
void ImportKeyPressed() {
    if (!RoomFor(1)) {
        Beep();
        return;
    }
    const int32_t at = CursorOnArea() ? CursorArea() : areaCount;
    const std::optional<ImportChoice> choice = AskImport(at, areaCount);
    if (!choice) return;
    const auto added = static_cast<int32_t>(choice->areas.size());
    AsStep([&] { InsertAreas(at, choice->areas); }, [added] { return ImportStepName(added); });
    areaCount = static_cast<uint16_t>(AreaCount());
    PutCursorOn(at);
    viewSetForNewCount = true;
}

// The list row (1..kBrowserRows) under a cell of the screen, in either
// list box (the tag mark and the arrows of the lower box included); 0 off
// both.
int ListRowAt(int row, int col) {
    for (int r = 1; r <= kBrowserRows; ++r) {
        if (row == UpperListRow(r) && col >= 36 && col <= 76) return r;
        if (row == LowerListRow(r) && col >= 36 && col <= 77) return r;
    }
    return 0;
}

void HandleCharacterKey(uint8_t ch);

// Rows a notch of the wheel moves the cursor.
constexpr int kWheelRows = 3;

// A click on an area's row puts the cursor there, where the arrow keys
// would take it without moving the view; the second click of a
// double-click opens the area as Enter does. A notch of the wheel is three
// Up or Down keys, each with its view rules.
void MouseKey() {
    const MouseEvent& e = LastMouseEvent();
    if (e.kind == MouseKind::WheelUp || e.kind == MouseKind::WheelDown) {
        for (int i = 0; i < kWheelRows; ++i) {
            if (e.kind == MouseKind::WheelUp) CursorUp();
            else CursorDown();
            ClampView(areaCount);
        }
        return;
    }
    if (e.kind != MouseKind::Press || e.button != MouseButton::Left) return;
    const int r = ListRowAt(e.row, e.col);
    if (r == 0 || !RowHasArea(r)) return;
    cursorRow = static_cast<uint8_t>(r);
    if (e.doubleClick) HandleCharacterKey(CharOf(key::Enter));
}

void HandleExtendedKey(uint8_t scan) {
    switch (scan) {
        case ScanOf(key::Up): CursorUp(); break;
        case ScanOf(key::Down): CursorDown(); break;
        case ScanOf(key::PgUp): topArea = static_cast<int16_t>(topArea - kBrowserRows); break;
        case ScanOf(key::PgDn): topArea = static_cast<int16_t>(topArea + kBrowserRows); break;
        case ScanOf(key::Home):
            cursorRow = 1;
            topArea = 1;
            break;
        case ScanOf(key::End):
            cursorRow = kBrowserRows;
            topArea = static_cast<int16_t>(LastTopArea(areaCount));
            break;
        case ScanOf(key::Ins): InsertKey(); break;
        case ScanOf(key::Del): DeleteKey(); break;
        // Not in the help box: the window that names every key, those of
        // the help box and those it has no room for.
        case ScanOf(key::F1): ShowKeyHelp(); break;
        case ScanOf(key::Mouse): MouseKey(); break;
        default: break;
    }
}

void HandleCharacterKey(uint8_t ch) {
    switch (ch) {
        case CharOf(key::Enter):
            if (CursorOnArea()) {
                const int32_t p = CursorArea();
                AsStep(EditCursorArea, [p] { return "edit of " + AreaText(p); });
            }
            break;
        case ' ':
            if (CursorOnArea()) ToggleTag();
            break;
        case 'E':
        case 'e':
            if (CursorOnArea()) {
                const int32_t p = CursorArea();
                AsStep(EditDescription, [p] { return "description of " + AreaText(p); });
            }
            break;
        case 'C':
        case 'c': CopyKey(); break;
        case 'M':
        case 'm': MoveKey(); break;
        case 'D':
        case 'd': DeleteKey(); break;
        case 'G':
        case 'g':
            AsStep(GlobalChange, [] { return "global change of " + AreasText(RecordsWrittenInStep()); });
            break;
        // Not in the help box: the way back from a wrong key, and forth again.
        case 'S':
        case 's': SortKeyPressed(); break;
        case 'I':
        case 'i': ImportKeyPressed(); break;
        case 'U':
        case 'u': UndoKey(); break;
        case 'R':
        case 'r': RedoKey(); break;
        case '+':
            TagAll(areaCount);
            taggedCount = areaCount;
            break;
        case '-':
            UntagAll();
            taggedCount = 0;
            break;
        // Not in the help box: a large board's ways to an area.
        case '/': FindKey(); break;
        case '#': JumpKey(); break;
        default: break;
    }
}

}  // namespace

int32_t CursorArea() { return cursorRow + topArea - 2; }

void NoteInLowerBox(const std::string& text, bool beep) {
    lowerBoxNote = text;
    lowerBoxNoteBeeps = beep;
}

void ClampView(int32_t countBefore) {
    if (countBefore < kBrowserRows) {
        // Fewer records than rows: the view starts at record 0 and the
        // cursor stays on the records there are (on row 1 when there are none).
        const int32_t p = std::clamp<int32_t>(CursorArea(), 0, std::max<int32_t>(countBefore - 1, 0));
        topArea = 1;
        cursorRow = static_cast<uint8_t>(p + 1);
        return;
    }
    if (topArea > LastTopArea(countBefore)) {
        cursorRow = kBrowserRows;
        topArea = static_cast<int16_t>(LastTopArea(countBefore));
    }
    if (topArea < 1) {
        cursorRow = 1;
        topArea = 1;
    }
}

void RunBrowser() {
    // Every session starts with nothing to search for again, and nothing
    // to undo.
    lastFindText.clear();
    ClearHistory();
    do {
        areaCount = static_cast<uint16_t>(AreaCount());
        const int32_t countBefore = areaCount;
        ReadVisibleRows();
        DrawBrowser();
        {
            const MouseSetting mouse(true);
            browserKey = ReadKey();
        }
        lowerBoxNote.clear();  // shown for one key, which acts as usual
        viewSetForNewCount = false;
        if (browserKey == 0) HandleExtendedKey(ReadKey());
        else HandleCharacterKey(browserKey);
        ClampView(viewSetForNewCount ? AreaCount() : countBefore);
    } while (browserKey != CharOf(key::Esc));
    // The history ends with the session, written back or not.
    ClearHistory();
}
