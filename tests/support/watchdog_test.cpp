// The tests' watchdog: each case runs in a forked child, which starts a
// watcher of its own, with standard error taken back; and the watcher of
// this program takes none of the signals sent to it.
#include "support/watchdog.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Longer than any case takes, should its watcher never fire.
constexpr auto kChildLimit = 30s;

struct ChildEnd {
    bool aborted = false;  // by SIGABRT
    bool exitedCleanly = false;
    std::string err;
    Clock::duration took{};
};

// Runs body in a child that ends with status 0 after it, its standard error
// read back; a child still running after kChildLimit is killed.
ChildEnd RunInChild(const std::function<void()>& body) {
    ChildEnd end;
    int fds[2];
    if (pipe(fds) != 0) return end;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        body();
        _exit(0);  // nothing of the test process may run here
    }
    close(fds[1]);
    bool killed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + kChildLimit - Clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        char buf[1024];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        end.err.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    end.took = Clock::now() - start;
    end.aborted = !killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    end.exitedCleanly = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return end;
}

// Every test is watched from its start, by its full name; unless the
// environment turns the watch off.
TEST(Watchdog, WatchesEveryTest) {
    if (const char* set = std::getenv("DAXOR_TEST_TIME_LIMIT"); set != nullptr && std::string(set) == "0") {
        EXPECT_EQ(WatchedTest(), "");
    } else {
        EXPECT_EQ(WatchedTest(), "Watchdog.WatchesEveryTest");
    }
}

[[noreturn]] void NeverEnd() {
    for (;;) std::this_thread::sleep_for(1s);
}

TEST(Watchdog, AbortsWhatRunsPastItsLimitAndNamesIt) {
    struct Case {
        const char* name;
        std::function<void()> body;
        std::string message;  // "" for a child that is to end by itself
    };
    const Case cases[] = {
        {"a loop that never ends",
         [] {
             ArmWatchdog("Probe.NeverEnds", 300ms);
             NeverEnd();
         },
         "[ WATCHDOG ] Probe.NeverEnds is still running after 300 ms, its time limit: aborting the test program"},
        {"arming again starts the limit afresh, and disarming ends the watch",
         [] {
             ArmWatchdog("Probe.First", 600ms);
             std::this_thread::sleep_for(350ms);
             ArmWatchdog("Probe.Second", 600ms);
             std::this_thread::sleep_for(350ms);
             DisarmWatchdog();
             std::this_thread::sleep_for(900ms);
         },
         ""},
        {"a test's own limit replaces the one it started with",
         [] {
             ArmWatchdog("Probe.Long", 300ms);
             SetTestTimeLimit(20s);
             std::this_thread::sleep_for(600ms);
         },
         ""},
        {"DAXOR_TEST_TIME_LIMIT=0 turns the watch off",
         [] {
             setenv("DAXOR_TEST_TIME_LIMIT", "0", 1);
             ArmWatchdog("Probe.Unwatched", 300ms);
             SetTestTimeLimit(1s);
             std::this_thread::sleep_for(600ms);
         },
         ""},
        {"DAXOR_TEST_TIME_LIMIT sets the limit over a test's own",
         [] {
             setenv("DAXOR_TEST_TIME_LIMIT", "1", 1);
             SetTestTimeLimit(300s);
             NeverEnd();
         },
         "[ WATCHDOG ] Watchdog.AbortsWhatRunsPastItsLimitAndNamesIt is still running after 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildEnd end = RunInChild(c.body);
        if (c.message.empty()) {
            EXPECT_TRUE(end.exitedCleanly) << end.err;
            EXPECT_EQ(end.err, "");
        } else {
            EXPECT_TRUE(end.aborted) << end.err;
            EXPECT_NE(end.err.find(c.message), std::string::npos) << end.err;
            EXPECT_LT(end.took, 10s) << "found out at once, not at a later timeout";
        }
    }
}

std::atomic<bool> signalTaken{false};
void TakeSignal(int) { signalTaken = true; }

// A signal sent to the process while the test's thread blocks it waits for
// that thread: no other thread of the program takes it.
TEST(Watchdog, LeavesTheSignalsOfTheProcessToTheTestsThread) {
    struct sigaction take {};
    take.sa_handler = TakeSignal;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR1, &take, &before), 0);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t mask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &mask), 0);
    signalTaken = false;

    ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(signalTaken) << "another thread took the signal";
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGUSR1), 1);

    const timespec none{0, 0};
    sigtimedwait(&usr1, nullptr, &none);  // whatever is pending goes before the mask and the handler are put back
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
