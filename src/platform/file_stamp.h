// How large a file is and when it was last written, as the system keeps
// it: what a later look compares to tell whether the file changed since.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct FileStamp {
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;  // 0 .. 999999999
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file boardPath names, links followed as an open follows
// them; none (errno telling why) when nothing is there or its drive is not
// mapped.
std::optional<FileStamp> StampOfFile(std::string_view boardPath);
