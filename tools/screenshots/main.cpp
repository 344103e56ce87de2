// Draws the program's screens as PNG pictures:
//   daxor_screenshots FONT OUTDIR
// FONT is a console font (.psf or .psf.gz) with the glyphs of code page
// 437; each picture of Shots() is written into OUTDIR.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "screenshots/png_image.h"
#include "screenshots/screen_image.h"
#include "screenshots/shots.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: daxor_screenshots FONT OUTDIR\n");
        return 2;
    }
    Cp437Font font;
    std::string error;
    if (!LoadPsfFont(argv[1], font, error)) {
        std::fprintf(stderr, "daxor_screenshots: %s\n", error.c_str());
        return 1;
    }
    const fs::path out = fs::absolute(argv[2]);
    std::error_code ec;
    fs::create_directories(out, ec);
    // The boards are made away from OUTDIR, so that it holds the pictures only.
    const fs::path scratch = fs::temp_directory_path() / ("daxor-screenshots-" + std::to_string(getpid()));
    int status = 0;
    for (const Shot& shot : Shots()) {
        std::vector<uint8_t> grid;
        if (!CaptureShot(shot, scratch, grid, error) ||
            !WriteFileBytes((out / shot.fileName).string(), EncodePng(RenderGrid(grid.data(), font)), error)) {
            std::fprintf(stderr, "daxor_screenshots: %s\n", error.c_str());
            status = 1;
        }
    }
    fs::remove_all(scratch, ec);
    return status;
}
