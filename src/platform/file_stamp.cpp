/*
 * Maps the board path first, then fills the whole stamp from a single stat call.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/board_path.h"

std::optional<FileStamp> StampOfFile(std::string_view boardPath) {
    const std::optional<std::string> path = MapBoardPath(boardPath);
    if (!path) {
        // Set by hand, because stat, which sets errno itself, is not reached on this path.
        errno = ENOENT;
        return std::nullopt;
    }
    struct stat st;
    if (stat(path->c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}
