// The directories of a tree that hold files, for an import that makes one
// area per such directory.
#pragma once

#include <string>
#include <vector>

struct FoundDirectory {
    std::string where;               // its Linux path, for a message
    std::vector<std::string> parts;  // the names from below the top down to it, as on disk
};

// Every directory below top (a Linux path; not top itself) that holds a
// file, sorted by its names, so that two runs over the same tree agree. A
// symbolic link to a file counts as a file; directories behind links are
// not entered, so no walk goes round. False, with the system's reason
// (after the path it could not read), when the tree cannot be read.
bool DirectoriesHoldingFiles(const std::string& top, std::vector<FoundDirectory>& found, std::string& reason);
