// Writes the sample board into a directory and prints the environment that
// points the program at it:  make_sample_board DIR
#include <cstdio>
#include <filesystem>

#include "board/sample_board.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_board DIR\n");
        return 2;
    }
    const auto root = std::filesystem::absolute(argv[1]);
    const BoardSpec spec = SampleBoard(root);
    WriteBoard(spec);
    // The areas' own directories, lower case as a DOS disk copied over
    // would leave them; the default area path for new areas is missing on
    // purpose, so that the directory creation can be tried on it.
    for (const char* dir : {"bbs/files/area0", "bbs/files/area1", "bbs/files/area2", "bbs/fb"})
        std::filesystem::create_directories(root / dir);
    std::printf("VP=%s\nDAXOR_DRIVES=C=%s\n", spec.configDir.c_str(), root.c_str());
    return 0;
}
