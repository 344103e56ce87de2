/*
 * Runs the program inside this process on scripted keys and keeps the last screen it drew. Shots
 * pairs picture names with key scripts, and CaptureShot builds a board for one of them, points the
 * environment and working directory at it, starts the headless backend and calls RunProgram. These
 * settings belong to the whole process, so captures have to run one after another.
 */
#include "screenshots/shots.h"

#include <cstdlib>
#include <optional>

#include "app/startup.h"
#include "board/sample_board.h"
#include "data/area_file.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "ui/window_stack.h"

namespace fs = std::filesystem;

namespace {

// Gives each key a batch of its own.
std::vector<KeyBatch> Typed(std::initializer_list<uint16_t> keys) {
    std::vector<KeyBatch> out;
    for (uint16_t k : keys) out.push_back({k});
    return out;
}

std::vector<KeyBatch> Then(std::vector<KeyBatch> a, const std::vector<KeyBatch>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two areas tagged, the cursor on the third: the tags, the counter and the
// colour codes of the descriptions all show.
const std::vector<KeyBatch> kTagTwo = Typed({key::Space, key::Down, key::Space, key::Down});

// Sets a variable for the length of a scope. An empty optional records that it was not set before,
// so the destructor removes it instead of leaving it as an empty string.
struct SetEnv {
    std::string name;
    std::optional<std::string> saved;
    SetEnv(std::string n, const std::string& value) : name(std::move(n)) {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* v = std::getenv(name.c_str())) saved = v;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~SetEnv() {
        if (saved) setenv(name.c_str(), saved->c_str(), 1);
        else unsetenv(name.c_str());
    }
    SetEnv(const SetEnv&) = delete;
    SetEnv& operator=(const SetEnv&) = delete;
};

struct InDirectory {
    // Initialised before the constructor's body runs, so it holds the directory from before the
    // change.
    fs::path saved = fs::current_path();
    explicit InDirectory(const fs::path& dir) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(saved); }
};

}  // namespace

const std::vector<Shot>& Shots() {
    static const std::vector<Shot> shots = {
        {"main.png", kTagTwo},
        {"area-editor.png", Then(Typed({key::Down, key::Down, key::Down, key::Down}), Typed({key::Enter}))},
        {"global-change.png", Then(kTagTwo, Typed({KeyCodeForChar('G'), key::Down, key::Tab}))},
        // The archive type is the twelfth field of the area editor.
        {"archive-list.png",
         Then(Typed({key::Enter, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
                     key::Down, key::Down, key::Down, key::Down}),
              Typed({key::F1, key::Down}))},
    };
    return shots;
}

bool CaptureShot(const Shot& shot, const fs::path& scratch, std::vector<uint8_t>& grid, std::string& error) {
    const fs::path root = scratch / (fs::path(shot.fileName).stem().string() + "-board");
    // Clears what an earlier capture of the same name left, so that the keys meet the same board
    // each time.
    fs::remove_all(root);
    const BoardSpec spec = SampleBoard(root);
    WriteBoard(spec);
    // Every directory the areas name exists, so that no question about
    // creating one comes between the keys and the screen.
    fs::create_directories(root / "bbs" / "fb");
    for (size_t n = 0; n < spec.areas.size(); ++n) fs::create_directories(root / "bbs" / "files" / ("area" + std::to_string(n)));
    const fs::path work = root / "work";
    fs::create_directories(work);

    // These guards are undone in reverse order on every way out, exceptions included: first the
    // directory, then the variables.
    SetEnv vp("VP", spec.configDir.string());
    SetEnv drives("DAXOR_DRIVES", "C=" + root.string());
    SetEnv bbs("BBS", "");
    InDirectory in(work);
    StartHeadlessBackend(shot.keys);
    bool ranOut = false;
    int code = 0;
    // Running out of keys is the ending wanted here. A normal return or a ProgramExit leaves
    // ranOut false, which is reported below as a failure with the exit code.
    try {
        code = RunProgram();
    } catch (const ProgramExit& e) {
        code = e.code;
    } catch (const KeyScriptExhausted&) {
        ranOut = true;
    }
    // A run stopped in the middle leaves what a process would close at exit.
    if (AreaFile.fd >= 0) CloseFile(AreaFile);
    EmptyWindowStack();
    // The last frame is copied out before the backend is stopped. If there is none, grid stays as
    // the caller passed it, and an empty one fails the size check below.
    if (ranOut && !HeadlessFrames().empty()) grid = HeadlessFrames().back();
    StopHeadlessBackend();
    if (!ranOut) {
        error = shot.fileName + ": the program ended (exit code " + std::to_string(code) + ") before its keys did";
        return false;
    }
    if (grid.size() != static_cast<size_t>(kScreenBytes)) {
        error = shot.fileName + ": the program showed no screen";
        return false;
    }
    return true;
}
