// The commands of the command line run by a test: in the test's own
// process (the test seams steer them), or as the real binary with no
// terminal, as cron runs it; and everything under a directory as it was,
// so that a command that was to write nothing can be held to that.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/area_record.h"

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

// RunCommandLine with the working directory dir for the while.
CliRun RunCommandIn(const std::filesystem::path& dir, const std::vector<std::string>& args);

// The real daxor in dir, standard input from input (/dev/null unless
// given), its output to files in outDir and no controlling terminal; the
// environment is the test's.
CliRun RunBinaryIn(const std::filesystem::path& dir, const std::filesystem::path& outDir, const std::vector<std::string>& args,
                   const std::filesystem::path& input = "/dev/null");

// Each name under root with its bytes (regular files) and modification
// time: a file written, touched, made or removed shows.
struct SeenFile {
    std::vector<uint8_t> bytes;
    std::filesystem::file_time_type mtime;
    bool operator==(const SeenFile&) const = default;
};
using SeenTree = std::map<std::string, SeenFile>;
SeenTree SnapshotOf(const std::filesystem::path& root);

// The regular files only: a write-back that fails may have made and
// removed a file beside the board's, which touches its directory.
SeenTree RegularFilesOf(const std::filesystem::path& root);

// The names of the entries that differ between two snapshots, for a
// failure's message.
std::string ChangedNames(const SeenTree& before, const SeenTree& after);

std::vector<std::string> TextLines(const std::string& text);

// paths' output with each explanation that went beneath its line, indented
// to fit 80 columns, joined back to it by a blank: every line as it would
// stand unbroken.
std::string Unwrapped(const std::string& text);
std::vector<std::string> SplitAt(const std::string& line, char sep);

// A usage error: exit 2, nothing on standard output, line first on
// standard error and the usage after it.
void ExpectUsageError(const CliRun& r, const std::string& line);

// The bytes of records as a board file holds them, one run of bytes after
// another, and a file made of bytes.
std::vector<uint8_t> BytesOf(const std::vector<AreaRecord>& areas);
std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b);
void PutBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);

// Board text (code page 437) as the commands print it.
std::string Utf8(std::string_view cp437);
