#include "data/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_replace.h"
#include "platform/files.h"

namespace {

// Many of the bar's 2048-byte steps at a time: a system call per 2048 bytes
// costs more than the copying itself.
constexpr size_t kBlockSize = 256 * 1024;

ProgressNote Note(ProgressNote::Stage stage) { return ProgressNote{.stage = stage}; }

}  // namespace

bool CopyBlocks(DataFile& from, DataFile& to, const ProgressReport& report) {
    const int64_t size = FileSizeBytes(from);
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBlockSize]);
    int64_t position = CurrentPosition(from);
    for (;;) {
        const size_t n = ReadBytes(from, buffer.get(), kBlockSize);
        if (n == 0) {
            Tell(report, {.stage = ProgressNote::Stage::Ended, .position = position, .total = size});
            return true;
        }
        const size_t w = WriteBytes(to, buffer.get(), n);
        Tell(report, {.stage = ProgressNote::Stage::Block,
                      .position = position,
                      .count = static_cast<int64_t>(n),
                      .written = static_cast<int64_t>(w),
                      .total = size});
        if (w < n) return false;
        position += static_cast<int64_t>(n);
    }
}

CopyResult CopyFile(std::string_view source, std::string_view destination, const ProgressReport& report) {
    Tell(report, Note(ProgressNote::Stage::Begin));
    const auto done = [&report](CopyResult result) {
        const int error = errno;  // for the report of a file not opened or created
        Tell(report, Note(ProgressNote::Stage::Done));
        errno = error;
        return result;
    };
    if (source == destination) return done(CopyResult::SameName);
    DataFile from;
    if (!OpenExisting(from, source)) return done(CopyResult::SourceNotOpened);
    // The destination is written beside the old file and put in its place
    // only when complete, so a full disk or a crash never leaves the board
    // with half a file: the old one stays until the new one is whole.
    DataFile to;
    if (!CreateReplacement(to, destination)) {
        CloseFile(from);
        return done(CopyResult::DestinationNotCreated);
    }
    const bool whole = CopyBlocks(from, to, report);
    CloseFile(from);
    if (!whole) {
        DiscardReplacement(to);
        return done(CopyResult::ShortWrite);
    }
    return done(CommitReplacement(to) ? CopyResult::Copied : CopyResult::ShortWrite);
}

CopyResult CopyFileInto(std::string_view source, DataFile& destination, const ProgressReport& report) {
    Tell(report, Note(ProgressNote::Stage::Begin));
    DataFile from;
    if (!OpenExisting(from, source)) {
        const int error = errno;
        Tell(report, Note(ProgressNote::Stage::Done));
        errno = error;
        return CopyResult::SourceNotOpened;
    }
    // Cut first: on a nearly full disk the old contents' blocks are the
    // room the new ones need.
    SeekBytes(destination, 0);
    TruncateAtPosition(destination);
    const bool whole = CopyBlocks(from, destination, report);
    CloseFile(from);
    Tell(report, Note(ProgressNote::Stage::Done));
    return whole ? CopyResult::Copied : CopyResult::ShortWrite;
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
