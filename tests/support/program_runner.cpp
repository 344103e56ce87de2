/*
 * Plays a key script against RunProgram inside the test process and gathers the outcome in a
 * RunResult. The back end, the open area file, the window stack and the working directory outlast
 * a run, so RunProgramWith resets them before the next one.
 */
#include "support/program_runner.h"

#include <fstream>
#include <iterator>

#include "app/startup.h"
#include "data/area_file.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;

BoardSpec SmallBoard(const fs::path& dir, int areas) {
    BoardSpec spec;
    spec.root = dir;
    spec.configDir = dir / "bbs";
    spec.dataDir = dir / "bbs" / "data";
    spec.dataPath = spec.dataDir.string() + "/";
    spec.defaultAreaPath = "C:\\BBS\\FILES\\NEW\\";
    spec.archivers = {"ZIP", "", "", "ARJ"};
    for (int i = 0; i < areas; ++i) spec.areas.push_back(MakeArea(i, "Area " + std::to_string(i), "AREA" + std::to_string(i)));
    return spec;
}

RunResult RunProgramWith(const fs::path& workDir, std::vector<KeyBatch> keys) {
    RunResult result;
    const fs::path oldDir = fs::current_path();
    fs::current_path(workDir);
    StartHeadlessBackend(std::move(keys));
    // A run ends by returning, by ProgramExit, or by running out of keys, which leaves exitCode at
    // -1.
    try {
        result.exitCode = RunProgram();
    } catch (const ProgramExit& e) {
        result.exitCode = e.code;
    } catch (const KeyScriptExhausted& e) {
        result.scriptExhausted = true;
        result.failure = e.what();
    }
    // A run that ended early leaves what a real process would close on exit.
    if (AreaFile.fd >= 0) CloseFile(AreaFile);
    EmptyWindowStack();
    // The frames and bells are the back end's, so they are collected before it is stopped.
    result.frames = HeadlessFrames();
    result.bells = HeadlessBellCount();
    result.ioReport = LastIoReport();
    result.leavingNote = LeavingNote();
    StopHeadlessBackend();
    fs::current_path(oldDir);
    return result;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string FrameText(const std::vector<uint8_t>& frame, int row, int fromCol, int toCol) {
    std::string s;
    // Each cell is two bytes, the character first, and rows and columns count from 1: row 2,
    // column 3 is byte (80 + 2) * 2 = 164.
    for (int c = fromCol; c <= toCol; ++c) s += static_cast<char>(frame[((row - 1) * 80 + (c - 1)) * 2]);
    return s;
}
