/*
 * Checks the search for a file along a directory list and the expansion of a path to an absolute
 * one. The fixture builds a small tree and makes it the working directory, so relative entries
 * resolve inside it. Both tests run a table of cases in which "{T}" stands for the tree's path,
 * known only at run time.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "support/guards.h"
#include "support/scratch_dir.h"
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string WithTree(std::string s, const std::string& tree) {
    // Text without the mark comes back unchanged, so relative expectations stay relative.
    for (size_t at; (at = s.find("{T}")) != std::string::npos;) s.replace(at, 3, tree);
    return s;
}

class Environment : public testing::Test {
protected:
    void SetUp() override {
        tree = scratch.path.string();
        for (const char* d : {"a", "b", "low", "dirs/tool.cfg", "sub"}) fs::create_directories(tree + "/" + d);
        for (const char* file : {"here.cfg", "a/tool.cfg", "b/tool.cfg", "b/only_b.cfg", "low/files.bbs"}) {
            std::ofstream(tree + "/" + file) << file;
        }
        fs::current_path(tree);
    }

    ScratchDir scratch;
    CwdGuard cwd;  // back out of the tree before it goes
    std::string tree;
};

TEST_F(Environment, SearchFile) {
    struct Case {
        const char* name;
        const char* list;
        const char* found;
    };
    // Both ':' and ';' separate entries, and empty ones are passed over. The result keeps the
    // entry's form, relative or absolute, but takes the file name's case from the disk; an empty
    // result means not found.
    const std::vector<Case> cases = {
        {"tool.cfg", "a:b", "a/tool.cfg"},
        {"tool.cfg", "b:a", "b/tool.cfg"},
        {"tool.cfg", "b;a", "b/tool.cfg"},
        {"tool.cfg", "dirs:a", "a/tool.cfg"},  // a directory of the name is no file
        {"only_b.cfg", "a/;b/", "b/only_b.cfg"},
        {"only_b.cfg", "{T}/a:{T}/b", "{T}/b/only_b.cfg"},
        {"only_b.cfg", "::;b", "b/only_b.cfg"},
        {"here.cfg", "a:b", "here.cfg"},  // the current directory comes first
        {"FILES.BBS", "a:low", "low/files.bbs"},
        {"Only_B.CFG", "{T}/b/", "{T}/b/only_b.cfg"},
        {"HERE.CFG", "", "here.cfg"},
        {"here.cfg", "", "here.cfg"},
        {"tool.cfg", "", ""},  // an empty list is the current directory only
        {"missing.cfg", "a:b:low", ""},
        {"a", "{T}", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchFile(c.name, WithTree(c.list, tree)), WithTree(c.found, tree)) << c.name << " in " << c.list;
    }
}

TEST_F(Environment, ExpandPath) {
    // Starting one level down gives "../files.bbs" a directory to climb out of, ending in the tree
    // itself.
    fs::current_path(tree + "/sub");
    // The expansion works on the text: the paths need not exist and keep their case. For
    // "a//b/../c" the doubled slash collapses and ".." removes b, leaving a/c below sub; ".." at
    // the root stays there.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"files.bbs", "{T}/sub/files.bbs"},
        {"Mixed/CASE.Bbs", "{T}/sub/Mixed/CASE.Bbs"},
        {"../files.bbs", "{T}/files.bbs"},
        {"./a/./b", "{T}/sub/a/b"},
        {"a/b/", "{T}/sub/a/b"},
        {"a//b/../c", "{T}/sub/a/c"},
        {"", "{T}/sub"},
        {"/usr//lib/../bin/", "/usr/bin"},
        {"/srv/bbs/DATA", "/srv/bbs/DATA"},
        {"/../..", "/"},
        {"/", "/"},
    };
    for (const auto& [path, expanded] : cases) {
        EXPECT_EQ(ExpandPath(path), WithTree(expanded, tree)) << path;
    }
}

}  // namespace
