#include "data/file_copy.h"

#include <string>

#include "platform/files.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

namespace {

constexpr size_t kBlockSize = 2048;

void ShowCopyProgress(int64_t position, int64_t size) {
    ShowProgress(static_cast<int32_t>(position), static_cast<int32_t>(size), 17, 16, 0x5B, 0x53, 2);
}

}  // namespace

int CopyFile(std::string_view source, std::string_view destination) {
    OpenProgress(2);
    if (source == destination) {
        RestoreWindow();
        return 1;
    }
    DataFile from;
    if (!OpenExisting(from, source)) {
        RestoreWindow();
        return 2;
    }
    // The destination is written beside the old file and put in its place
    // only when complete, so a full disk or a crash never leaves the board
    // with half a file: the old one stays until the new one is whole.
    DataFile to;
    if (!CreateReplacement(to, destination)) {
        CloseFile(from);
        RestoreWindow();
        return 3;
    }
    const int64_t size = FileSizeBytes(from);
    uint8_t buffer[kBlockSize];
    size_t n = 0;
    size_t w = 0;
    do {
        ShowCopyProgress(CurrentPosition(from), size);
        n = ReadBytes(from, buffer, kBlockSize);
        w = WriteBytes(to, buffer, n);
    } while (n != 0 && w == n);
    ShowCopyProgress(CurrentPosition(from), size);
    CloseFile(from);
    int result = w == n ? 0 : 4;
    if (result == 0) {
        if (!CommitReplacement(to)) result = 4;
    } else {
        DiscardReplacement(to);
    }
    RestoreWindow();
    return result;
}
