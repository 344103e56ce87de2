// The options of the commands as GNU tools take them: a value after "=" or
// as the next argument, "--" ending the options, "-" an operand; the same
// for every command, and a usage error (2, the usage) for what cannot be
// read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_options.h"
#include "support/board_test.h"
#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

std::string Shown(const ReadArguments& r) {
    if (!r.error.empty()) return "error: " + r.error;
    std::string s;
    for (const ReadArgument& a : r.read) s += "[" + (a.IsOperand() ? std::string("operand") : a.option) + " " + a.value + "]";
    return s;
}

TEST(ReadOptions, ValuesEitherWayAndTheEndOfOptions) {
    const OptionNames names{.flags = {"--dry-run", "--quiet"}, .valued = {"--format", "--at"}};
    struct Case {
        std::vector<std::string> args;
        std::string read;
    };
    const Case cases[] = {
        {{"--format=json"}, "[--format json]"},
        {{"--format", "json"}, "[--format json]"},
        {{"--format="}, "[--format ]"},
        {{"--format=a=b"}, "[--format a=b]"},
        // The next argument is the value whatever it looks like, as getopt has it.
        {{"--format", "--dry-run"}, "[--format --dry-run]"},
        {{"--at", "0", "FILE", "--quiet"}, "[--at 0][operand FILE][--quiet ]"},
        {{"-"}, "[operand -]"},
        {{"--", "-x", "--dry-run", "--"}, "[operand -x][operand --dry-run][operand --]"},
        {{"--dry-run", "--", "--format"}, "[--dry-run ][operand --format]"},
        {{"--format"}, "error: --format needs a value"},
        {{"--quiet", "--at"}, "error: --at needs a value"},
        {{"--dry-run=yes"}, "error: unknown argument '--dry-run=yes'"},
        {{"--form=json"}, "error: unknown argument '--form=json'"},
        {{"-x", "--", "y"}, "error: unknown argument '-x'"},
        {{"---"}, "error: unknown argument '---'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"command"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Shown(ReadOptions(args, 1, names)), c.read) << c.args.front();
    }
}

class CommandOptionsTest : public BoardTest {
protected:
    ScopedEnv drives{"DAXOR_DRIVES", ""};

    void SetUp() override {
        BoardTest::SetUp();
        WriteTheBoard();
    }

    CliRun Run(const std::vector<std::string>& args) { return RunCommandIn(work, args); }
};

// Each command reads "--name value" as "--name=value": both give the same
// output, code and errors, and the board is read or left alike.
TEST_F(CommandOptionsTest, EveryCommandTakesAValueAsTheNextArgument) {
    std::ofstream(work / "DIRS.TXT") << "NEWAREA\n";
    const std::string list = (work / "DIRS.TXT").string();
    struct Case {
        std::vector<std::string> joined, apart;
    };
    const Case cases[] = {
        {{"list", "--format=json"}, {"list", "--format", "json"}},
        {{"sort", "--by=filename", "--reverse", "--dry-run"}, {"sort", "--by", "filename", "--reverse", "--dry-run"}},
        {{"import", "--format=dirs", "--root=C:\\CD\\", "--at=2", "--cd-label=DISC", "--dry-run", list},
         {"import", "--format", "dirs", "--root", "C:\\CD\\", "--at", "2", "--cd-label", "DISC", "--dry-run", list}},
        {{"export", "--format=dirs", "--root=D:\\"}, {"export", "--format", "dirs", "--root", "D:\\"}},
        // A value refused is refused in the same words.
        {{"list", "--format=xml"}, {"list", "--format", "xml"}},
        {{"sort", "--by=size"}, {"sort", "--by", "size"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart.front() + " " + c.apart[1]);
        const CliRun joined = Run(c.joined), apart = Run(c.apart);
        EXPECT_EQ(apart.code, joined.code);
        EXPECT_EQ(apart.out, joined.out);
        EXPECT_EQ(apart.err, joined.err);
        EXPECT_FALSE(joined.out.empty() && joined.err.empty());
    }
    EXPECT_EQ(Run({"list", "--format", "json"}).out.front(), '[');
    EXPECT_NE(Run({"import", "--at", "2", "--dry-run", list}).out.find("would add 1 area"), std::string::npos);
}

// After "--" an argument that starts with "-" is an operand: a list file
// named "-x", a backup named "-1"; before it, either is an unknown option.
TEST_F(CommandOptionsTest, DoubleDashEndsTheOptions) {
    std::ofstream(work / "-x") << "NEWAREA\n";
    const CliRun imported = Run({"import", "--dry-run", "--", "-x"});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_NE(imported.out.find("would add 1 area from -x (dirs)"), std::string::npos) << imported.out;
    ExpectUsageError(Run({"import", "--dry-run", "-x"}), "daxor: unknown argument '-x'");

    std::ofstream(work / "-l") << Run({"list"}).out;
    const CliRun applied = Run({"apply", "--dry-run", "--", "-l"});
    EXPECT_EQ(applied.code, 0) << applied.err;
    EXPECT_NE(applied.out.find("8 areas, as the list has them already"), std::string::npos) << applied.out;
    ExpectUsageError(Run({"apply", "-l"}), "daxor: unknown argument '-l'");

    const CliRun restored = Run({"restore", "--dry-run", "--", "-1"});
    EXPECT_EQ(restored.code, kNothingRestored) << restored.err;
    EXPECT_NE(restored.err.find("-1: no such backup"), std::string::npos) << restored.err;
    ExpectUsageError(Run({"restore", "--dry-run", "-1"}), "daxor: unknown argument '-1'");

    // "--" alone changes nothing; what follows it is still an operand that
    // a command without operands refuses.
    EXPECT_EQ(Run({"list", "--"}).out, Run({"list"}).out);
    EXPECT_EQ(Run({"paths", "--"}).code, 0);
    for (const char* command : {"list", "check", "paths", "backups", "sort", "export"}) {
        SCOPED_TRACE(command);
        ExpectUsageError(Run({command, "--", "--dry-run"}), "daxor: unknown argument '--dry-run'");
    }
}

TEST_F(CommandOptionsTest, AnOptionWithoutItsValueIsAUsageError) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"list", "--format"}, "daxor: --format needs a value"},
        {{"sort", "--reverse", "--by"}, "daxor: --by needs a value"},
        {{"import", "FILE", "--cd-label"}, "daxor: --cd-label needs a value"},
        {{"export", "--format=dirs", "--root"}, "daxor: --root needs a value"},
        {{"check", "--create-missing=yes"}, "daxor: unknown argument '--create-missing=yes'"},
        {{"check", "--dry-run"}, "daxor: --dry-run goes with --create-missing"},
        {{"restore", "--quiet=no"}, "daxor: unknown argument '--quiet=no'"},
        {{"apply", "--dry-run=yes", "-"}, "daxor: unknown argument '--dry-run=yes'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ExpectUsageError(Run(c.args), c.line);
    }
}

}  // namespace
