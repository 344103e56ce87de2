#include "app/host_config.h"

#include <cerrno>

#include "platform/backend.h"
#include "platform/environment.h"
#include "platform/files.h"

std::string configPath;

namespace {
constexpr const char* kConfigName = "CONFIG.VP";
}

std::string LocateConfig() {
    bool found = false;
    std::string result;
    // VP is searched even after BBS found one, and wins; each search tries
    // the current directory first, so a CONFIG.VP there always wins.
    std::string s = SearchFile(kConfigName, GetEnvironment("BBS"));
    if (!s.empty()) {
        found = true;
        result = ExpandPath(s);
    }
    s = SearchFile(kConfigName, GetEnvironment("VP"));
    if (!s.empty()) {
        found = true;
        result = ExpandPath(s);
    }
    if (!found) {
        s = SearchFile(kConfigName, GetEnvironment("PATH"));
        if (!s.empty()) {
            found = true;
            result = ExpandPath(s);
        }
    }
    if (!found) {
        s = SearchFile(kConfigName, ".");
        if (!s.empty()) result = ExpandPath(s);
    }
    return result;
}

void ReadConfig() {
    DataFile file;
    if (!OpenForReading(file, configPath)) IoFailure(errno != 0 ? errno : 2, configPath);
    if (ReadBytes(file, &configRecord, sizeof configRecord) != sizeof configRecord) IoFailure(100, configPath);
    CloseFile(file);
}
