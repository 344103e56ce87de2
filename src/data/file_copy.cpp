#include "data/file_copy.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

namespace {

constexpr size_t kBlockSize = 2048;

void ShowCopyProgress(int64_t position, int64_t size) {
    ShowProgress(static_cast<int32_t>(position), static_cast<int32_t>(size), kLowerBar);
}

// The copy loop from from's current position: true when every byte read
// was written.
bool CopyBlocks(DataFile& from, DataFile& to) {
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
    return w == n;
}

}  // namespace

int CopyFile(std::string_view source, std::string_view destination) {
    OpenProgress(ProgressBox::Lower);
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
    const bool whole = CopyBlocks(from, to);
    CloseFile(from);
    int result = whole ? 0 : 4;
    if (result == 0) {
        if (!CommitReplacement(to)) result = 4;
    } else {
        DiscardReplacement(to);
    }
    RestoreWindow();
    return result;
}

int CopyBack(DataFile& source, std::string_view destination, WriteWay way, std::string_view backup) {
    OpenProgress(ProgressBox::Lower);
    SeekBytes(source, 0);
    DataFile to;
    if (!StartRewrite(to, destination, way, FileSizeBytes(source))) {
        const int error = errno;
        RestoreWindow();
        errno = error;  // for the report that names the file
        return IsFullDiskError(error) ? 4 : 3;
    }
    int result = 4;
    if (CopyBlocks(source, to)) {
        // A rewrite in place keeps no backup: there is nowhere to put one.
        if (CommitReplacement(to, way == WriteWay::InPlace ? std::string_view() : backup)) result = 0;
    } else {
        DiscardReplacement(to);
    }
    RestoreWindow();
    return result;
}

int CopyFileInto(std::string_view source, DataFile& destination) {
    OpenProgress(ProgressBox::Lower);
    DataFile from;
    if (!OpenExisting(from, source)) {
        const int error = errno;
        RestoreWindow();
        errno = error;
        return 2;
    }
    // Cut first: on a nearly full disk the old contents' blocks are the
    // room the new ones need.
    SeekBytes(destination, 0);
    TruncateAtPosition(destination);
    const bool whole = CopyBlocks(from, destination);
    CloseFile(from);
    RestoreWindow();
    return whole ? 0 : 4;
}

bool BeginsWith(DataFile& whole, DataFile& part) {
    if (FileSizeBytes(part) > FileSizeBytes(whole)) return false;
    SeekBytes(whole, 0);
    SeekBytes(part, 0);
    uint8_t fromWhole[kBlockSize];
    uint8_t fromPart[kBlockSize];
    for (;;) {
        const size_t n = ReadBytes(part, fromPart, kBlockSize);
        if (n == 0) return true;
        if (ReadBytes(whole, fromWhole, n) != n || std::memcmp(fromWhole, fromPart, n) != 0) return false;
    }
}
