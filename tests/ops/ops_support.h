// A work copy of lettered areas (A, B, C, ...) in a scratch directory,
// opened as the AreaFile, for the operations' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/sample_board.h"
#include "data/area_file.h"
#include "data/board_config.h"
#include "data/session_state.h"
#include "data/tag_set.h"
#include "platform/backend.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "support/guards.h"
#include "support/program_runner.h"
#include "ui/dialogs.h"
#include "ui/progress_log.h"
#include "ui/screen_primitives.h"
#include "ui/window_stack.h"

// Each test works in its own scratch directory: Make writes FAREAS.DAX there, an operation changes
// it through the global AreaFile, and the readers below fetch it again to compare with original.
class WorkCopyTest : public ::testing::Test {
protected:
    ScratchDir dir;
    // Declared after dir and so destroyed before it: the working directory is restored while the
    // scratch directory still exists.
    CwdGuard cwd;
    // The records as Make wrote them; an index here is a position before the operation, not after
    // it.
    std::vector<AreaRecord> original;
    std::vector<ProgressCall> calls;

    void SetUp() override {
        std::filesystem::current_path(dir.path);
        const auto config = ConfigBytes("C:\\BBS\\DATA\\", "C:\\BBS\\FILES\\NEW\\");
        // Copies a full configRecord, so ConfigBytes must yield at least that many bytes.
        std::memcpy(&configRecord, config.data(), sizeof configRecord);
        InitScreen();
        StartHeadlessBackend({});
        UntagAll();
        topArea = 10;
        taggedCount = 0;
        progressLog = &calls;
    }
    void TearDown() override {
        // The global pointer must not outlive calls, which goes with the fixture.
        progressLog = nullptr;
        fileFaults = FileFaults{};
        if (AreaFile.fd >= 0) CloseFile(AreaFile);
        StopHeadlessBackend();
        UntagAll();
        EmptyWindowStack();
    }

    // Areas named by the letters of `letters`, each with its own host bytes.
    void Make(const std::string& letters) {
        original.clear();
        for (size_t i = 0; i < letters.size(); ++i)
            original.push_back(MakeArea(static_cast<int>(i), std::string(1, letters[i]), "F" + std::string(1, letters[i])));
        // The unnamed stream closes at the end of this statement, so the records are written out
        // before OpenAreaFile reads them.
        std::ofstream(dir.path / "FAREAS.DAX", std::ios::binary)
            .write(reinterpret_cast<const char*>(original.data()),
                   static_cast<std::streamsize>(original.size() * sizeof(AreaRecord)));
        ASSERT_TRUE(OpenAreaFile());
    }
    // Looks positions up in original, so tag before an operation moves areas, and name each letter
    // once, as taggedCount rises for repeats too.
    void Tag(const std::string& letters) {
        for (char c : letters) {
            SetTag(static_cast<int32_t>(Index(c)));
            ++taggedCount;
        }
    }
    // The first match wins, so letters must be distinct; SIZE_MAX means there is none.
    size_t Index(char letter) const {
        for (size_t i = 0; i < original.size(); ++i)
            if (Text(original[i].description) == std::string(1, letter)) return i;
        return SIZE_MAX;
    }

    std::vector<AreaRecord> Records() {
        std::vector<AreaRecord> out(static_cast<size_t>(AreaCount()));
        for (size_t i = 0; i < out.size(); ++i) ReadAreaAt(static_cast<int32_t>(i), out[i]);
        return out;
    }
    // The file as letters: a copy (empty file name) gets a quote, a new
    // area is '*'.
    std::string Order() {
        // An area A, its copy and a new area read as "AA'*".
        std::string s;
        for (const auto& r : Records()) {
            const std::string d = Text(r.description);
            if (d == kNewAreaDescription) {
                s += '*';
                continue;
            }
            s += d;
            if (IsEmpty(r.fileName)) s += '\'';
        }
        return s;
    }
    // Gives letters in file order, whatever order they were tagged in.
    std::string Tagged() {
        std::string s;
        const auto recs = Records();
        for (size_t i = 0; i < recs.size(); ++i)
            if (IsTagged(static_cast<int32_t>(i))) s += Text(recs[i].description);
        return s;
    }
    // Every area that is not new carries every byte of its original, apart
    // from a copy's file name length.
    void ExpectBytesCarried() {
        for (const auto& r : Records()) {
            const std::string d = Text(r.description);
            if (d == kNewAreaDescription) continue;
            const AreaRecord& o = original[Index(d[0])];
            AreaRecord expect = o;
            // Only the length may differ; memcmp still compares the name's remaining bytes.
            if (IsEmpty(r.fileName)) expect.fileName.length = 0;
            EXPECT_EQ(std::memcmp(&r, &expect, sizeof r), 0) << "area " << d;
        }
    }
    // Keeps the (done, total) pairs of one row in the order they were reported.
    std::vector<std::pair<int32_t, int32_t>> Calls(int row) const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& c : calls)
            if (c.row == row) out.push_back({c.done, c.total});
        return out;
    }
};
