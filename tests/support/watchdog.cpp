#include "support/watchdog.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How late after its limit a test is found out.
constexpr milliseconds kPollInterval{50};

// The sanitized build (Debug, AddressSanitizer and UndefinedBehaviorSanitizer)
// runs the heaviest tests up to some forty times slower: the longest normal
// test, 3 s here, takes two minutes there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSlowdown = 10;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

struct Watch {
    std::mutex lock;
    bool threadRunning = false;
    bool armed = false;
    std::string testName;
    milliseconds limit{0};
    Clock::time_point deadline;
};

// Never destroyed: the thread reads it until the program is gone, and a
// forked child that ends through exit() must find no destructor to run.
Watch& TheWatch() {
    static Watch* const watch = new Watch;
    return *watch;
}

std::string Shown(milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

[[noreturn]] void Expire(const Watch& w) {
    std::fprintf(stderr,
                 "\n[ WATCHDOG ] %s is still running after %s, its time limit: aborting the test program "
                 "(a loop that never ends, or a wait for something that never comes?)\n",
                 w.testName.c_str(), Shown(w.limit).c_str());
    std::fflush(stderr);
    std::abort();
}

void WatchUntilExpired() {
    Watch& w = TheWatch();
    for (;;) {
        std::this_thread::sleep_for(kPollInterval);
        const std::lock_guard guard(w.lock);
        if (w.armed && Clock::now() >= w.deadline) Expire(w);
    }
}

// A fork copies only the thread that forks: the child has no watcher, and
// the lock is taken across the fork so that the child's copy is not one
// the watcher held.
void BeforeFork() { TheWatch().lock.lock(); }
void AfterForkInParent() { TheWatch().lock.unlock(); }
void AfterForkInChild() {
    Watch& w = TheWatch();
    w.threadRunning = false;
    w.armed = false;
    w.lock.unlock();
}

// With every signal blocked, which the thread keeps: a signal sent to the
// process goes to a thread of the test, as it did before there was a
// watcher.
void StartWatcher(Watch& w) {
    static const bool forkHandled = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;
    (void)forkHandled;
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    std::thread(WatchUntilExpired).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    w.threadRunning = true;
}

// DAXOR_TEST_TIME_LIMIT, in seconds, when it holds a number.
std::optional<std::chrono::seconds> LimitFromEnvironment() {
    const char* text = std::getenv("DAXOR_TEST_TIME_LIMIT");
    if (text == nullptr) return std::nullopt;
    const std::string_view s(text);
    long seconds = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), seconds);
    if (error != std::errc() || end != s.data() + s.size() || seconds < 0) return std::nullopt;
    return std::chrono::seconds(seconds);
}

void ArmForTest(const std::string& testName, std::chrono::seconds wanted) {
    const std::optional<std::chrono::seconds> set = LimitFromEnvironment();
    const std::chrono::seconds limit = set ? *set : wanted * kSlowdown;
    if (limit.count() == 0) {
        DisarmWatchdog();
        return;
    }
    ArmWatchdog(testName, limit);
}

std::string NameOf(const ::testing::TestInfo& test) { return std::string(test.test_suite_name()) + "." + test.name(); }

std::string RunningTestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test == nullptr ? std::string("a test") : NameOf(*test);
}

class WatchdogListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override { ArmForTest(NameOf(test), kTestTimeLimit); }
    void OnTestEnd(const ::testing::TestInfo&) override { DisarmWatchdog(); }
};

// Before main: gtest_main runs every test with the listener in place.
[[maybe_unused]] const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener);
    return true;
}();

}  // namespace

void ArmWatchdog(const std::string& testName, milliseconds limit) {
    Watch& w = TheWatch();
    const std::lock_guard guard(w.lock);
    w.testName = testName;
    w.limit = limit;
    w.deadline = Clock::now() + limit;
    w.armed = true;
    if (!w.threadRunning) StartWatcher(w);
}

void DisarmWatchdog() {
    Watch& w = TheWatch();
    const std::lock_guard guard(w.lock);
    w.armed = false;
}

std::string WatchedTest() {
    Watch& w = TheWatch();
    const std::lock_guard guard(w.lock);
    return w.armed ? w.testName : std::string();
}

void SetTestTimeLimit(std::chrono::seconds limit) { ArmForTest(RunningTestName(), limit); }
