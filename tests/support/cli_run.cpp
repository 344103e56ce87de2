/*
 * Runs a daxor command in one of two ways, through RunCommandLine inside the test process or as a
 * forked child, and returns both as the same CliRun, so that one set of checks serves either.
 * SnapshotOf reads a directory tree into a map keyed by path; a test takes one before a run and
 * one after, and ChangedNames words the difference. The remaining functions cut printed text into
 * pieces or build the bytes a test compares or writes.
 */
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/cli.h"
#include "support/guards.h"
#include "support/kill_harness.h"
#include "support/program_runner.h"
#include "terminal/cp437.h"

namespace fs = std::filesystem;

CliRun RunCommandIn(const fs::path& dir, const std::vector<std::string>& args) {
    // The working directory belongs to the whole process, so the guard puts it back even when
    // RunCommandLine throws.
    CwdGuard cwd;
    fs::current_path(dir);
    std::ostringstream out, err;
    CliRun r;
    r.code = RunCommandLine(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

CliRun RunBinaryIn(const fs::path& dir, const fs::path& outDir, const std::vector<std::string>& args, const fs::path& input) {
    const fs::path outFile = outDir / "out", errFile = outDir / "err";
    const std::string binary = DaxorBinary();
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The three files are opened before chdir, so relative paths for them still count from the
        // test's directory and not from dir.
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves at once, without running the exit handlers or flushing the buffers the
        // child copied from the test. 120 means the setup failed, 121 that the binary could not be
        // started.
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setsid();
        execv(binary.c_str(), argv.data());
        _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    CliRun r;
    // -1 stands for an end without an exit code, such as death by a signal.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto out = ReadAll(outFile), err = ReadAll(errFile);
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    return r;
}

SeenTree SnapshotOf(const fs::path& root) {
    SeenTree all;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        SeenFile s;
        s.mtime = fs::last_write_time(e.path());
        // Other entries, such as directories, keep empty bytes and are compared by their time
        // alone.
        if (e.is_regular_file()) s.bytes = ReadAll(e.path());
        all[e.path().string()] = s;
    }
    return all;
}

SeenTree RegularFilesOf(const fs::path& root) {
    SeenTree files = SnapshotOf(root);
    // The kind is looked up on disk now, not taken from the snapshot; symlink_status does not
    // follow links, so a link to a regular file is dropped too.
    std::erase_if(files, [](const auto& entry) { return !fs::is_regular_file(fs::symlink_status(entry.first)); });
    return files;
}

std::string ChangedNames(const SeenTree& before, const SeenTree& after) {
    std::string changed;
    for (const auto& [name, seen] : before) {
        const auto now = after.find(name);
        if (now == after.end()) {
            changed += name + " (gone)\n";
        } else if (!(now->second == seen)) {
            changed += name + (now->second.bytes == seen.bytes ? " (touched)\n" : " (changed)\n");
        }
    }
    for (const auto& [name, seen] : after)
        if (before.count(name) == 0) changed += name + " (new)\n";
    return changed;
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Unwrapped(const std::string& text) {
    std::string joined;
    for (const std::string& line : TextLines(text)) {
        if (line.rfind("    ", 0) == 0 && !joined.empty()) {
            // The newline that ended the line before becomes the joining blank: "a\n" followed by
            // "    b" gives "a b\n". An indented first line has nothing to join and stays as it
            // is.
            joined.back() = ' ';
            joined += line.substr(line.find_first_not_of(' '));
        } else {
            joined += line;
        }
        joined += '\n';
    }
    return joined;
}

std::vector<std::string> SplitAt(const std::string& line, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    // i runs one past the last character so that the end closes the last part: "a::b" gives "a",
    // "" and "b", and an empty line gives one empty part.
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == sep) {
            parts.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

void ExpectUsageError(const CliRun& r, const std::string& line) {
    EXPECT_EQ(r.code, kBadArguments) << r.err;
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = TextLines(r.err);
    ASSERT_GT(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0], line);
    EXPECT_EQ(lines[1].rfind("Usage: daxor", 0), 0u) << lines[1];
}

std::vector<uint8_t> BytesOf(const std::vector<AreaRecord>& areas) {
    const auto* p = reinterpret_cast<const uint8_t*>(areas.data());
    return {p, p + areas.size() * sizeof(AreaRecord)};
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void PutBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read as soon as the function returns.
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf8(std::string_view cp437) {
    std::string s;
    for (const char c : cp437) s += Cp437ToUtf8(static_cast<uint8_t>(c));
    return s;
}
