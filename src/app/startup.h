// The program from start to end: start-up, the browser, shutdown.
#pragma once

// Runs the program on whichever back end has been started (main starts the
// terminal; tests start the headless one) and returns the exit code of a
// normal end. Fatal ends leave through ExitProgram.
int RunProgram();

// The whole program as main runs it: terminal back end, then RunProgram.
int RunDaxor();
