// The signals of a terminal program: fatal ones restore the terminal (and
// run the cleanup the program asks for) before the process dies of them, Ctrl+Z
// restores it for the shell and sets it up again on fg, and a window-size
// change or a resume reaches the main loop through a self-pipe.
#pragma once

#include <signal.h>

#include <string>

// The self-pipe; false with errorText set when it cannot be made.
bool OpenSignalPipe(std::string& errorText);
void CloseSignalPipe();
// The end the main loop polls.
int SignalPipeFd();

// Empties the pipe. True when a signal asked for a repaint since the last
// call: the terminal's size or contents may be anything now.
bool TakeSignalEvents();

// Holds back (and lets through again) every signal handled here, so that
// none finds the terminal half set up or half restored.
void BlockHandledSignals(sigset_t& oldMask);
void RestoreSignalMask(const sigset_t& oldMask);

// Installs the handlers; signals the program was started with ignored
// (nohup, a background job without job control) stay ignored. cleanup,
// when given, runs first in the handler of a fatal signal: it must be
// async-signal-safe.
void InstallSignalHandlers(void (*cleanup)() = nullptr);
// Puts back the handlers found.
void RemoveSignalHandlers();
