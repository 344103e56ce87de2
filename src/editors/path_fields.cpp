#include "editors/path_fields.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/board_path.h"
#include "platform/files.h"
#include "ui/dialogs.h"
#include "ui/field_editor.h"
#include "ui/screen_primitives.h"

namespace {

constexpr size_t kPathFieldLength = 40;

constexpr int kQuestionFirstRow = 10;
constexpr int kQuestionRows = 4;
constexpr size_t kQuestionBytes = kQuestionRows * 80 * 2;

// Three characters such as "C:\" or "D:X" are left alone: a drive root
// already has its backslash, and "D:X" is taken as the sysop wrote it.
bool KeptAsTyped(const std::string& path) { return path.size() == 3 && (path[1] == ':' || path[2] == '\\'); }

bool HasDrive(const std::string& s) { return s.size() >= 2 && s[1] == ':'; }

// The drive of s must exist before anything is created on it: a missing
// drive is a failure nobody can recover from inside the editor.
void RequireDrive(const std::string& s, const std::string& path) {
    if (!IsExistingDirectory(s.substr(0, 2) + "\\")) IoFailure(ENOENT, path);
}

// s with its drive: a path without one goes under the current directory,
// also when it starts with a backslash.
std::string WithDrive(const std::string& s, const std::string& path) {
    if (HasDrive(s)) {
        RequireDrive(s, path);
        return s;
    }
    const std::string current = CurrentBoardDirectory();
    if (current.empty()) IoFailure(ENOENT, path);  // nowhere to put it
    return s[0] == '\\' ? current + s : current + "\\" + s;
}

std::vector<size_t> BackslashPositions(const std::string& s) {
    std::vector<size_t> positions;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') positions.push_back(i);
    }
    return positions;
}

// Creates level when it is missing. Only the deepest level's failure is
// reported: an earlier one shows up anyway, as the failure of a later level
// that then has no parent.
void EnsureLevel(const std::string& level, bool deepest) {
    if (IsExistingDirectory(level)) return;
    errno = 0;
    if (MakeDirectory(level) || !deepest) return;
    IoFailure(errno != 0 ? errno : ENOENT, level);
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
    uint8_t saved[kQuestionBytes];
    uint8_t* rows = colorBuffer + (kQuestionFirstRow - 1) * 80 * 2;
    std::memcpy(saved, rows, kQuestionBytes);
    DrawBox(5, 10, 75, 12, 0x48, 0x4C, true);
    PutTextAt("The specified directory don't exist. Do you wish to create? (Y,n)", 11, 8, 0x4F);
    const uint16_t code = ReadKeyCode();
    std::memcpy(rows, saved, kQuestionBytes);
    return code != 0x316E && code != 0x314E;
}

// The working directory is never changed: entering a level becomes the test
// that it exists, so the program is where it was whatever happens.
void MakePath(const std::string& path) {
    const std::string s = WithDrive(AddBackslash(path), path);
    const std::vector<size_t> backslashes = BackslashPositions(s);
    // The first backslash, the one after the drive, starts no level.
    for (size_t j = 1; j < backslashes.size(); ++j) {
        EnsureLevel(s.substr(0, backslashes[j]), j + 1 == backslashes.size());
    }
}

void EditPathField(ShortString<40>& field, int row) {
    bool done = false;
    while (!done) {
        std::string text;
        EditField(text, Text(field), 4, 40, 27, row, 0x17, 0x3B, 177, false, true);
        text = NormalizePath(text, false);
        // Unchanged text leaves the field's bytes as they are.
        if (text != Text(field)) Assign(field, text);
        if (DirExists(text)) {
            done = true;
        } else {
            done = AskCreateDir();
            if (done) MakePath(text);
        }
    }
}
