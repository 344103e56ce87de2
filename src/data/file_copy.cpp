#include "data/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_replace.h"
#include "platform/files.h"
#include "ui/dialogs.h"
#include "ui/window_stack.h"

namespace {

// The bar moves in steps of 2048 bytes, one call per step, as it always
// has; the bytes move in blocks of many steps, since a system call per
// 2048 bytes costs more than the copying itself.
constexpr size_t kStep = 2048;
constexpr size_t kBlockSize = 128 * kStep;

void ShowCopyProgress(int64_t position, int64_t size) {
    ShowProgress(static_cast<int32_t>(position), static_cast<int32_t>(size), kLowerBar);
}

}  // namespace

bool CopyBlocks(DataFile& from, DataFile& to) {
    const int64_t size = FileSizeBytes(from);
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBlockSize]);
    int64_t position = CurrentPosition(from);
    for (;;) {
        const size_t n = ReadBytes(from, buffer.get(), kBlockSize);
        if (n == 0) {
            // The step that found the end, then the finished bar.
            ShowCopyProgress(position, size);
            ShowCopyProgress(position, size);
            return true;
        }
        const size_t w = WriteBytes(to, buffer.get(), n);
        for (size_t step = 0; step < n; step += kStep) {
            ShowCopyProgress(position + static_cast<int64_t>(step), size);
            const size_t stepEnd = std::min(step + kStep, n);
            if (w < stepEnd) {
                ShowCopyProgress(position + static_cast<int64_t>(stepEnd), size);
                return false;
            }
        }
        position += static_cast<int64_t>(n);
    }
}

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
    const std::unique_ptr<uint8_t[]> fromWhole(new uint8_t[kBlockSize]);
    const std::unique_ptr<uint8_t[]> fromPart(new uint8_t[kBlockSize]);
    for (;;) {
        const size_t n = ReadBytes(part, fromPart.get(), kBlockSize);
        if (n == 0) return true;
        if (ReadBytes(whole, fromWhole.get(), n) != n || std::memcmp(fromWhole.get(), fromPart.get(), n) != 0) return false;
    }
}
