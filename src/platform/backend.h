// Which back end drives the grid and the keyboard: the real terminal, or a
// headless one for tests whose keys come from a script. Nothing above the
// platform knows which one runs.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Starts the real terminal (raw mode, alternate screen, signal handling).
// Returns false with a message on standard error when there is no terminal.
bool StartTerminalBackend();

// Puts the terminal back as it was found. Safe to call more than once.
void StopTerminalBackend();

// Sends the grid's changed cells to the terminal now (no-op headless).
void PresentScreen();

// Sends them only when the last present is more than about 1/30 s ago, so
// that an operation redrawing a bar for every record is never held up.
void PresentScreenIfDue();

// Whether the terminal emulator may keep F10 (and F1) for itself by
// default, so that the sysop should hear of Alt+0 (and Alt+1). Headless it
// is what SetHeadlessF10Taken last said (false unless told), so that the
// environment the tests run in does not change their screens.
bool TerminalMayTakeF10();
void SetHeadlessF10Taken(bool taken);

// Restores the terminal and ends the program with the code. Headless, it
// throws ProgramExit instead so that a test sees the code.
[[noreturn]] void ExitProgram(int code);

// The two run-time errors of DOS that are no system error: a read or a
// write that moved fewer bytes than asked for (a record cut short, a full
// disk). Each is its own exit code.
enum class DosError {
    ShortRead = 100,   // "disk read error"
    ShortWrite = 101,  // "disk write error"
};

// An unexpected input/output failure: terminal restored, a one-line report
// naming the error and the file on standard error, then the error's number
// as the exit code. error is an errno value.
[[noreturn]] void IoFailure(int error, const std::string& fileName);
[[noreturn]] void IoFailure(DosError error, const std::string& fileName);

// ---- headless back end ----

struct ProgramExit {
    int code;
};

// Raised when the program waits for a key that the script does not have.
struct KeyScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A batch of keys is delivered at once, when the program next blocks on an
// empty keyboard. Keys of one batch are therefore "typed ahead" of each
// other; separate batches arrive one wait at a time, as a person types.
using KeyBatch = std::vector<uint16_t>;

void StartHeadlessBackend(std::vector<KeyBatch> script);
void StopHeadlessBackend();
bool HeadlessActive();

// What the screen showed each time the program blocked for a key, oldest
// first (the frame at index k is what was visible before batch k arrived).
const std::vector<std::vector<uint8_t>>& HeadlessFrames();
// What the screen showed at each PresentScreen (the frames the program
// makes sure have reached the terminal before a long wait), oldest first.
// The rate-limited PresentScreenIfDue leaves none headless.
const std::vector<std::vector<uint8_t>>& HeadlessPresentedFrames();
// Bells rung so far.
int HeadlessBellCount();

// The grid as 25 lines of text (UTF-8), and optionally each row's
// attributes as hex pairs beneath it; what a failing screen test prints.
std::string GridAsText(const uint8_t* grid, bool withAttributes = false);

// The last unexpected-I/O report, kept for tests of the headless back end.
const std::string& LastIoReport();

// Notes the file a fatal error is about to be raised for and why (errno
// error): the error box names no file, so once the terminal is restored the
// way out adds "daxor: <full path>: <reason>" on standard error. Headless,
// the line is kept for LastFatalReport instead.
void NoteFileFailure(std::string_view boardPath, int error);
const std::string& LastFatalReport();

// As NoteFileFailure, with a reason of the program's own.
void NoteFileReason(std::string_view boardPath, std::string_view reason);

// A line for the sysop that the way out prints on standard error ("daxor: "
// and the text) once the terminal is restored, until it is cleared with
// "": where the work of a session that was not written back is. Headless
// it is only kept.
void NoteOnLeaving(std::string_view text);
const std::string& LeavingNote();

// Lines about the settings the program started with (an entry of
// DAXOR_DRIVES it does not use) that every way out prints on standard
// error ("daxor: " and each), once the terminal is restored and before
// the others: while the screen holds the terminal, nothing written to
// standard error would be seen. Headless they are only kept.
void NoteSettingProblems(const std::vector<std::string>& lines);
const std::vector<std::string>& SettingProblemNotes();

// A line that every way out prints on standard error after any other
// ("daxor: " and the text), whatever the end, until it is cleared with "":
// what the sysop must know should the program end while a board file is
// half written. Headless it is only kept.
void NoteUnfinishedWrite(std::string_view text);
const std::string& UnfinishedWriteNote();
