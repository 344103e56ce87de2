// Put back what a test changes in the process: the working directory and
// environment variables, however the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

struct CwdGuard {
    std::string saved = std::filesystem::current_path().string();
    ~CwdGuard() { std::filesystem::current_path(saved); }
};

struct EnvGuard {
    std::string name;
    std::optional<std::string> saved;
    explicit EnvGuard(std::string n) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) saved = v;
    }
    ~EnvGuard() {
        if (saved) {
            setenv(name.c_str(), saved->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
};
