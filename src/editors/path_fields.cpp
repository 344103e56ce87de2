#include "editors/path_fields.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/board_path.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"

namespace {

constexpr size_t kPathFieldLength = 40;

// The question stands where it always stood, a column left of the centre.
constexpr int kCreateQuestionCol = 8;

// Three characters such as "C:\" or "D:X" are left alone: a drive root
// already has its backslash, and "D:X" is taken as the sysop wrote it.
bool KeptAsTyped(const std::string& path) { return path.size() == 3 && (path[1] == ':' || path[2] == '\\'); }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(const std::string& s) { return s.size() >= 2 && s[1] == ':' && IsAsciiLetter(s[0]); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The drive must be there before anything is made on it. A drive letter
// that DAXOR_DRIVES leaves out is the usual slip; a mapped one whose
// directory is missing (an unmounted disk) is another.
bool DriveReady(const std::string& s, std::string& reason) {
    if (!HasDrive(s) || IsExistingDirectory(s.substr(0, 2) + "\\")) return true;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    const bool mapped = !DrivesFromEnvironment().root[static_cast<size_t>(letter - 'A')].empty();
    reason = std::string("drive ") + letter + (mapped ? " is not ready" : " is not mapped");
    return false;
}

// The levels of s, each ending before one of its separators. The first
// separator starts no level when s names a drive or starts at a root: it
// follows the drive ("C:\") or is the root itself. A relative path starts
// at the current directory, which exists, so each of its names is a level.
std::vector<std::string> Levels(const std::string& s) {
    const bool rooted = HasDrive(s) || (!s.empty() && IsSeparator(s[0]));
    std::vector<std::string> levels;
    bool skip = rooted;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!IsSeparator(s[i])) continue;
        if (!skip) levels.push_back(s.substr(0, i));
        skip = false;
    }
    return levels;
}

// The message fits the box: the path gives way from the left, since its
// end names the directory that was wanted.
std::string FailureMessage(const std::string& path, const std::string& reason) {
    const std::string head = "Unable to create ";
    const std::string tail = ": " + reason;
    const size_t room = kMessageWidth > head.size() + tail.size() ? kMessageWidth - head.size() - tail.size() : 0;
    std::string shown = path;
    if (shown.size() > room) shown = room > 3 ? "..." + shown.substr(shown.size() - (room - 3)) : "...";
    return head + shown + tail;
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

bool AskCreateDir() {
    const uint16_t code =
        AskInQuestionBox("The specified directory don't exist. Do you wish to create? (Y,n)", kCreateQuestionCol);
    // Unlike Confirm's, Esc answers yes here: only N refuses.
    return code != key::LowerN && code != key::UpperN;
}

// Every level is tested and made through the board path mapping that
// DirExists uses, so a directory is made where it is looked for; the
// working directory is never changed. The first level that cannot be made
// ends the work: the levels below it could not be made either.
bool MakePath(const std::string& path, std::string& reason) {
    const std::string s = AddBackslash(path);
    if (!DriveReady(s, reason)) return false;
    for (const std::string& level : Levels(s)) {
        if (IsExistingDirectory(level)) continue;
        if (!MakeDirectory(level, reason)) return false;
    }
    return true;
}

bool PathCouldBeMade(const std::string& path, std::string& reason) {
    const std::string s = AddBackslash(path);
    if (!DriveReady(s, reason)) return false;
    for (const std::string& level : Levels(s)) {
        if (IsExistingDirectory(level)) continue;
        if (!IsExistingFile(level)) return true;  // nothing below a missing level exists either
        reason = DirectoryFailureReason(EEXIST);
        return false;
    }
    return true;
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
        if (!AskCreateDir()) continue;
        std::string reason;
        if (MakePath(text, reason)) return;
        // Not made: back to the field as after No.
        ShowMessage(FailureMessage(text, reason));
    }
}
