#include "platform/backend.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The report names the error by its number and its text and the file by
// its board name; the number is the exit code. A DOS error reads as DOS
// wrote it, a system error as the system words it.
TEST(IoFailureReport, NamesTheErrorAndTheFileAndExitsWithTheNumber) {
    const std::string file = "C:\\BBS\\DATA\\FAREAS.DAX";
    struct ReportCase {
        const char* name;
        std::function<void()> fail;
        int code;
        std::string text;
    };
    const ReportCase cases[] = {
        {"ShortRead", [&] { IoFailure(DosError::ShortRead, file); }, 100, "disk read error"},
        {"ShortWrite", [&] { IoFailure(DosError::ShortWrite, file); }, 101, "disk write error"},
        {"SystemError", [&] { IoFailure(EIO, file); }, EIO, std::strerror(EIO)},
        {"FullDiskAsASystemError", [&] { IoFailure(ENOSPC, file); }, ENOSPC, std::strerror(ENOSPC)},
        // errno 101 is the system's own (ENETUNREACH), not the DOS short write.
        {"SystemErrorOfTheDosNumber", [&] { IoFailure(ENETUNREACH, file); }, ENETUNREACH, std::strerror(ENETUNREACH)},
    };
    for (const ReportCase& c : cases) {
        StartHeadlessBackend({});
        try {
            c.fail();
            ADD_FAILURE() << c.name << ": the failure returned";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, c.code) << c.name;
        }
        EXPECT_EQ(LastIoReport(),
                  "daxor: run-time error " + std::to_string(c.code) + " (" + c.text + ") on " + file)
            << c.name;
        StopHeadlessBackend();
    }
}

}  // namespace
