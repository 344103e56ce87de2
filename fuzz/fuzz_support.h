// What the fuzz targets share: reading an input piece by piece, the keys a
// byte stands for, a scratch directory per process, and the check that
// stops the fuzzer with a message when a promise of the program fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Prints what failed and aborts, which libFuzzer reports as a crash and
// saves the input that caused it.
[[noreturn]] void FuzzFailure(const char* file, int line, const std::string& what);
#define FUZZ_CHECK(cond, what)                                  \
    do {                                                        \
        if (!(cond)) FuzzFailure(__FILE__, __LINE__, (what));   \
    } while (0)

// The directory the fuzzer started in, and going back to it: libFuzzer
// reads its inputs and writes its findings relative to it.
void ReturnToStartDirectory();
struct StartDirectoryGuard {
    ~StartDirectoryGuard() { ReturnToStartDirectory(); }
};

// The input, taken from the front. Past its end every read gives zeros or
// nothing, so that any input, however short, is a complete case.
struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};
uint8_t TakeByte(ByteReader& r);
uint16_t TakeWord(ByteReader& r);  // little-endian
std::string TakeBytes(ByteReader& r, size_t count);
// A length word, then that many bytes (fewer when the input ends first).
std::string TakeChunk(ByteReader& r);
std::string TakeRest(ByteReader& r);
bool AtEnd(const ByteReader& r);

// The key a script byte stands for: the keys the program acts on are most
// of the low values, every other byte types its own character.
uint16_t KeyForByte(uint8_t b);

// A directory in /dev/shm (else the temporary directory), made on first use and
// removed when the process ends; one left by a fuzzer process that died
// (a finding aborts it) is removed by the next.
const std::filesystem::path& FuzzScratch();
// Removes everything inside dir, leaving dir itself.
void EmptyDirectory(const std::filesystem::path& dir);

void WriteBytesTo(const std::filesystem::path& path, const std::string& bytes);
std::string ReadBytesFrom(const std::filesystem::path& path);

// Directories may be made only below this one while it is set (see mkdir in
// fuzz_support.cpp): typed paths must not litter the machine. "" allows all.
void ConfineDirectoriesTo(const std::filesystem::path& root);

// The descriptors open now, and closing those opened since: a run that ends
// through an exception leaves open what a real process would close on exit.
std::set<int> OpenDescriptors();
void CloseDescriptorsSince(const std::set<int>& before);
struct DescriptorGuard {
    std::set<int> before = OpenDescriptors();
    ~DescriptorGuard() { CloseDescriptorsSince(before); }
};

// The global state a fresh process starts with, put back between runs.
void ResetProgramState();

// (name, number) entries of an index file's records, and the entries the
// index of an area file must hold: "Sorted" 1, then each named area.
struct IndexEntry {
    std::string name;
    uint16_t number;
    bool operator==(const IndexEntry&) const = default;
};
std::vector<IndexEntry> IndexEntriesOf(const std::string& indexBytes);
std::vector<IndexEntry> IndexEntriesFor(const std::string& areaBytes);
