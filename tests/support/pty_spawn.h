// Starts a program on a new pseudo-terminal of the given size, as a terminal
// emulator would: its own session, the terminal as its controlling terminal
// and as standard input, output and error.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct PtyChild {
    int master = -1;
    pid_t pid = -1;
};

// binary runs in dir with exactly env as its environment. A failure to make
// the terminal is a test failure; the child ends with 126 when it cannot
// enter dir and 127 when it cannot be started.
inline PtyChild SpawnOnPty(const std::string& binary, const std::filesystem::path& dir,
                           const std::vector<std::string>& env, int rows, int cols) {
    PtyChild child;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int slave = -1;
    if (openpty(&child.master, &slave, nullptr, nullptr, &ws) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return child;
    }
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string cwd = dir.string();
    child.pid = fork();
    if (child.pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        close(child.master);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
        execve(binary.c_str(), argv, envp.data());
        _exit(127);
    }
    close(slave);
    return child;
}
