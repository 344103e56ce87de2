// The directories of a tree on disk that hold files: what an import of a
// tree makes areas of.
#pragma once

#include <string>
#include <vector>

// A directory below the top of a tree.
struct TreeDirectory {
    std::string where;               // its Linux path, for a message
    std::vector<std::string> parts;  // the names from the top down to it, as the file system gives them
};

// Every directory below top (not top itself) that holds at least one
// regular file (a symbolic link to one counts), in the order of their
// parts, so that two runs over the same tree agree. Directories behind
// symbolic links are not entered, so that no walk goes round in a circle.
// False when some directory cannot be read: failedAt names it (or the
// entry the walk stood at), why says what the system said.
bool DirectoriesHoldingFiles(const std::string& top, std::vector<TreeDirectory>& found, std::string& failedAt, std::string& why);
