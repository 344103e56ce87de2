// A watchdog over every test of daxor_tests: a test still running past its
// time limit (a loop that never ends, a wait for something that never
// comes) is named on standard error and the test program aborted, at once
// rather than at ctest's timeout, and with the test's name instead of a
// bare "Timeout". It watches from a thread of its own that takes no
// signal, so the tests' own alarms and signals reach them as before; a
// child that a test forks runs unwatched unless it arms the watchdog
// itself. DAXOR_TEST_TIME_LIMIT=<seconds> sets every test's limit (0: no
// watchdog), for a run under a debugger.
#pragma once

#include <chrono>
#include <string>

// A test's limit unless it sets its own: generous, so that only a test
// that will never end reaches it on a loaded machine. A sanitized build,
// much slower, gives every test ten times its limit.
inline constexpr std::chrono::seconds kTestTimeLimit{60};

// testName is to end before limit has passed from now, or the program is
// aborted. Arming again starts afresh; DisarmWatchdog stops the watch.
void ArmWatchdog(const std::string& testName, std::chrono::milliseconds limit);
void DisarmWatchdog();

// The test being watched now, as the watchdog would name it; "" when none.
std::string WatchedTest();

// For a test that runs long by design: the running test's limit, counted
// from now, in place of kTestTimeLimit.
void SetTestTimeLimit(std::chrono::seconds limit);
