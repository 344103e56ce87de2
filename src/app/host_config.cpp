#include "app/host_config.h"

#include <cerrno>

#include "platform/backend.h"
#include "platform/environment.h"
#include "platform/files.h"

std::string configPath;

namespace {

constexpr const char* kConfigName = "CONFIG.VP";

// SearchFile along the variable's list (the current directory alone for
// ""), noting each place tried in looks.
std::string SearchAlong(const char* variable, std::vector<ConfigLook>* looks) {
    const std::string list = *variable != '\0' ? GetEnvironment(variable) : std::string(".");
    std::vector<std::string> tried;
    const std::string s = SearchFile(kConfigName, list, looks ? &tried : nullptr);
    for (size_t i = 0; i < tried.size(); ++i) {
        const bool hit = i + 1 == tried.size() && !s.empty();
        // SearchFile tries the name alone first.
        looks->push_back({variable, i == 0, ExpandPath(tried[i]), hit ? ExpandPath(s) : std::string()});
    }
    return s;
}

}  // namespace

std::string LocateConfig(std::vector<ConfigLook>* looks) {
    bool found = false;
    std::string result;
    // VP is searched even after BBS found one, and wins; each search tries
    // the current directory first, so a CONFIG.VP there always wins.
    std::string s = SearchAlong("BBS", looks);
    if (!s.empty()) {
        found = true;
        result = ExpandPath(s);
    }
    s = SearchAlong("VP", looks);
    if (!s.empty()) {
        found = true;
        result = ExpandPath(s);
    }
    if (!found) {
        s = SearchAlong("PATH", looks);
        if (!s.empty()) {
            found = true;
            result = ExpandPath(s);
        }
    }
    if (!found) {
        s = SearchAlong("", looks);
        if (!s.empty()) result = ExpandPath(s);
    }
    return result;
}

ConfigReading ReadConfigRecord() {
    ConfigReading reading;
    DataFile file;
    if (!OpenForReading(file, configPath)) {
        reading.openError = errno != 0 ? errno : ENOENT;
        return reading;
    }
    reading.opened = true;
    reading.bytesRead = ReadBytes(file, &configRecord, sizeof configRecord);
    CloseFile(file);
    return reading;
}

void ReadConfig() {
    const ConfigReading reading = ReadConfigRecord();
    if (!reading.opened) IoFailure(reading.openError, configPath);
    if (reading.bytesRead != sizeof configRecord) IoFailure(DosError::ShortRead, configPath);
}
