#include "platform/backend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend_internal.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/pending_files.h"
#include "platform/screen.h"
#include "platform/session_lock.h"
#include "platform/shown_text.h"
#include "terminal/cp437.h"
#include "terminal/emulator_env.h"
#include "terminal/terminal.h"

namespace {

enum class Backend { None, Terminal, Headless };
Backend active = Backend::None;

using Clock = std::chrono::steady_clock;
Clock::time_point lastPresent;
// About 30 frames a second: often enough to look live, rarely enough that a
// progress bar redrawn for every record never waits on the terminal.
constexpr auto kFrameInterval = std::chrono::milliseconds(33);

std::vector<KeyBatch> script;
size_t nextBatch = 0;
bool headlessF10Taken = false;
std::vector<std::vector<uint8_t>> frames;
std::vector<std::vector<uint8_t>> presentedFrames;
int bells = 0;
std::string lastIoReport;
// Printed by the way out, after the terminal is back.
std::string fatalReport;
// Printed by the way out: where the edits of a session are that was not
// written back.
std::string leavingNote;
// Printed by every way out after the others, while a board file is being
// rewritten in place.
std::string unfinishedWriteNote;
// Printed by every way out before the others: settings the start could
// not use.
std::vector<std::string> settingProblemNotes;

void SnapshotFrame() { frames.emplace_back(screenMemory, screenMemory + kScreenBytes); }

const char* DosErrorText(DosError error) {
    switch (error) {
        case DosError::ShortRead: return "disk read error";
        case DosError::ShortWrite: return "disk write error";
    }
    return "";
}

[[noreturn]] void ReportIoFailure(int code, const char* text, const std::string& fileName) {
    // The terminal comes back first so that the report lands on the normal
    // screen and stays readable after the program has gone.
    StopTerminalBackend();
    lastIoReport =
        "daxor: run-time error " + std::to_string(code) + " (" + text + ") on " + Cp437TextToUtf8(fileName);
    if (active != Backend::Headless) std::fprintf(stderr, "%s\n", lastIoReport.c_str());
    ExitProgram(code);
}

}  // namespace

bool StartTerminalBackend() {
    // Half-written replacements would stay beside the board's files, as
    // large as they are, and fill a nearly full disk for the next session.
    if (!TerminalOpen(RemovePendingReplacements)) return false;
    active = Backend::Terminal;
    lastPresent = Clock::now() - kFrameInterval;
    return true;
}

void StopTerminalBackend() {
    if (active != Backend::Terminal) return;
    TerminalClose();
    active = Backend::None;
}

void StartHeadlessBackend(std::vector<KeyBatch> keys) {
    active = Backend::Headless;
    script = std::move(keys);
    nextBatch = 0;
    frames.clear();
    presentedFrames.clear();
    bells = 0;
    lastIoReport.clear();
    fatalReport.clear();
    leavingNote.clear();
    unfinishedWriteNote.clear();
    settingProblemNotes.clear();
    DiscardQueuedKeys();
    // A program before this one that ended without the way out (its key
    // script ran out) must not keep the next one from its board.
    ReleaseSessionLocks();
}

void StopHeadlessBackend() {
    if (active == Backend::Headless) active = Backend::None;
    DiscardQueuedKeys();
    ReleaseSessionLocks();
}

bool HeadlessActive() { return active == Backend::Headless; }

bool TerminalMayTakeF10() {
    if (active == Backend::Headless) return headlessF10Taken;
    return active == Backend::Terminal && EmulatorMayTakeF10(ReadEmulatorEnv());
}

void SetHeadlessF10Taken(bool taken) { headlessF10Taken = taken; }
const std::vector<std::vector<uint8_t>>& HeadlessFrames() { return frames; }
const std::vector<std::vector<uint8_t>>& HeadlessPresentedFrames() { return presentedFrames; }
int HeadlessBellCount() { return bells; }
const std::string& LastIoReport() { return lastIoReport; }
const std::string& LastFatalReport() { return fatalReport; }

void NoteFileFailure(std::string_view boardPath, int error) {
    fatalReport = "daxor: " + ShownText(DescribeFileFailure(boardPath, error));
}

void NoteFileReason(std::string_view boardPath, std::string_view reason) {
    fatalReport = "daxor: " + ShownText(LinuxPathOf(boardPath) + ": " + std::string(reason));
}

void NoteOnLeaving(std::string_view text) { leavingNote = ShownText(text); }
const std::string& LeavingNote() { return leavingNote; }

void NoteSettingProblems(const std::vector<std::string>& lines) {
    settingProblemNotes.clear();
    for (const std::string& line : lines) settingProblemNotes.push_back(ShownText(line));
}
const std::vector<std::string>& SettingProblemNotes() { return settingProblemNotes; }

void NoteUnfinishedWrite(std::string_view text) { unfinishedWriteNote = ShownText(text); }
const std::string& UnfinishedWriteNote() { return unfinishedWriteNote; }

void PresentScreen() {
    if (active == Backend::Headless) presentedFrames.emplace_back(screenMemory, screenMemory + kScreenBytes);
    if (active != Backend::Terminal) return;
    TerminalPresent(screenMemory, WhereY(), WhereX(), CurrentCursorLook());
    lastPresent = Clock::now();
}

void PresentScreenIfDue() {
    if (active != Backend::Terminal) return;
    if (Clock::now() - lastPresent >= kFrameInterval) PresentScreen();
}

void FetchKeys(std::deque<uint16_t>& queue, bool wait) {
    if (active == Backend::Headless) {
        if (!wait) return;
        SnapshotFrame();
        if (nextBatch >= script.size()) {
            throw KeyScriptExhausted("the program waits for a key the script does not have; screen:\n" +
                                     GridAsText(screenMemory));
        }
        const KeyBatch& batch = script[nextBatch++];
        queue.insert(queue.end(), batch.begin(), batch.end());
        return;
    }
    if (active == Backend::Terminal) {
        if (wait) PresentScreen();
        TerminalReadKeys(wait ? -1 : 0, queue);
        return;
    }
    // No back end (a tool or benchmark that never reads keys): nothing comes.
    if (wait) {
        std::fputs("daxor: keyboard read without a terminal\n", stderr);
        std::exit(1);
    }
}

void RingBell() {
    if (active == Backend::Headless) {
        ++bells;
    } else if (active == Backend::Terminal) {
        TerminalBell();
    }
}

void ExitProgram(int code) {
    RemovePendingReplacements();
    ReleaseSessionLocks();
    if (active == Backend::Headless) throw ProgramExit{code};
    StopTerminalBackend();
    for (const std::string& line : settingProblemNotes) std::fprintf(stderr, "daxor: %s\n", line.c_str());
    if (!fatalReport.empty()) std::fprintf(stderr, "%s\n", fatalReport.c_str());
    if (!leavingNote.empty()) std::fprintf(stderr, "daxor: %s\n", leavingNote.c_str());
    if (!unfinishedWriteNote.empty()) std::fprintf(stderr, "daxor: %s\n", unfinishedWriteNote.c_str());
    std::fflush(stdout);
    std::exit(code);
}

void IoFailure(int error, const std::string& fileName) { ReportIoFailure(error, std::strerror(error), fileName); }

void IoFailure(DosError error, const std::string& fileName) {
    ReportIoFailure(static_cast<int>(error), DosErrorText(error), fileName);
}

std::string GridAsText(const uint8_t* grid, bool withAttributes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        const uint8_t* row = grid + r * kScreenCols * 2;
        for (int c = 0; c < kScreenCols; ++c) out += Cp437ToUtf8(row[c * 2]);
        out += '\n';
        if (withAttributes) {
            for (int c = 0; c < kScreenCols; ++c) {
                out += hex[row[c * 2 + 1] >> 4];
                out += hex[row[c * 2 + 1] & 15];
            }
            out += '\n';
        }
    }
    return out;
}
