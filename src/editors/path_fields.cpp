#include "editors/path_fields.h"

#include <cstdint>
#include <optional>

#include "data/list_text.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/new_directories.h"
#include "ui/colors.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

namespace {

constexpr size_t kPathFieldLength = 40;

// The question stands where it always stood, a column left of the centre.
constexpr int kCreateQuestionCol = 8;

// Three characters such as "C:\" or "D:X" are left alone: a drive root
// already has its backslash, and "D:X" is taken as the sysop wrote it.
bool KeptAsTyped(const std::string& path) { return path.size() == 3 && (path[1] == ':' || path[2] == '\\'); }

// The text gives way from the left, since its end names the directory
// that was wanted.
std::string CutFromLeft(const std::string& text, size_t room) {
    if (text.size() <= room) return text;
    return room > 3 ? "..." + text.substr(text.size() - (room - 3)) : "...";
}

// A Linux path in the screen's cells: the characters of code page 437 as
// their bytes; a name on disk in another alphabet (or no UTF-8 at all)
// keeps its ASCII and shows "?" for the rest.
std::string ScreenSpelling(const std::string& linuxPath) {
    if (std::optional<std::string> cp437 = Cp437OfUtf8(linuxPath)) return *cp437;
    std::string shown = linuxPath;
    for (char& c : shown) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte >= 0x7F) c = '?';
    }
    return shown;
}

// Where a yes puts the directory, on the status line beneath the question,
// whose box keeps its text; the line comes back as it was when the note
// goes.
struct StatusLineNote {
    explicit StatusLineNote(const std::string& linuxPath) {
        const std::string lead = " Creates ";
        const size_t room = kNoteWidth - lead.size() - 1;
        std::string text = lead + CutFromLeft(ScreenSpelling(linuxPath), room);
        text.resize(kNoteWidth, ' ');
        SaveWindow(1, kStatusRow, 1, static_cast<int>(kNoteWidth) - 2);  // the width and its two shadow columns
        PutText(text, kStatusRow, 1, color::CreateNote);
    }
    ~StatusLineNote() { RestoreWindow(); }
    StatusLineNote(const StatusLineNote&) = delete;
    StatusLineNote& operator=(const StatusLineNote&) = delete;

    static constexpr int kStatusRow = 25;
    static constexpr size_t kNoteWidth = 80;
};

// The message fits the box.
std::string FailureMessage(const std::string& path, const std::string& reason) {
    const std::string head = "Unable to create ";
    const std::string tail = ": " + reason;
    const size_t room = kMessageWidth > head.size() + tail.size() ? kMessageWidth - head.size() - tail.size() : 0;
    return head + CutFromLeft(path, room) + tail;
}

}  // namespace

std::string AddBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path;
    return path + "\\";
}

std::string NormalizePath(const std::string& path, bool keepEmpty) {
    if (path.empty() && keepEmpty) return path;
    const std::string normal = KeptAsTyped(path) ? path : AddBackslash(path);
    return normal.substr(0, kPathFieldLength);
}

bool DirExists(const std::string& path) {
    std::string name = path;
    while (!name.empty() && name.back() == '\\') name.pop_back();
    return IsExistingDirectory(name + "\\.");
}

bool AskCreateDir(const std::string& linuxPath) {
    const StatusLineNote note(linuxPath);
    const uint16_t code =
        AskInQuestionBox("The specified directory don't exist. Do you wish to create? (Y,n)", kCreateQuestionCol);
    // Unlike Confirm's, Esc answers yes here: only N refuses.
    return code != key::LowerN && code != key::UpperN;
}

void EditPathField(ShortString<40>& field, int row) {
    const ShortString<40> entered = field;
    for (;;) {
        std::string text;
        EditField(text, Text(field),
                  {.col = 27, .row = row, .maxLength = 40, .charClass = CharClass::Path, .upperCase = true});
        if (EditExit == exits::Esc) {
            // Esc leaves with what the slot held when it was entered, untested:
            // a path given up on must not keep the sysop in the field.
            field = entered;
            return;
        }
        text = NormalizePath(text, false);
        // Unchanged text leaves the field's bytes as they are.
        if (text != Text(field)) Assign(field, text);
        if (DirExists(text)) return;
        std::string reason;
        // A drive that is not mapped can hold no directory: the red box at
        // once, with no question that only a failure could follow.
        const std::optional<std::string> target = NewDirectoryLinuxPath(text, reason);
        if (target && !AskCreateDir(*target)) continue;
        if (target && MakeBoardDirectories(text, reason)) return;
        // Not made: back to the field as after No.
        ShowMessage(FailureMessage(text, reason));
    }
}
