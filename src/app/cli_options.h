// The arguments of a command, read as GNU tools read theirs: an option
// that takes a value has it as "--format=json" or as the next argument,
// "--format json"; "--" ends the options, so that an operand may start
// with "-" (a file named "-x"); "-" alone is an operand (standard input).
// Every command reads its arguments through here, so that each takes them
// the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The options a command knows, with their leading "--".
struct OptionNames {
    std::vector<std::string_view> flags = {};   // without a value: "--dry-run"
    std::vector<std::string_view> valued = {};  // with one: "--format"
};

// One argument as read: an option and its value ("" for a flag), or an
// operand, whose option is "" and whose value is the argument.
struct ReadArgument {
    std::string option;
    std::string value;

    bool IsOperand() const { return option.empty(); }
};

struct ReadArguments {
    std::vector<ReadArgument> read;  // in the order given
    std::string error;               // the usage error's message; "" when all were read
};

// args from index first on (those before it name the command).
ReadArguments ReadOptions(const std::vector<std::string>& args, size_t first, const OptionNames& names);

// "unknown argument 'ARG'": the usage error of an argument a command does
// not take, the same words for every command.
std::string UnknownArgument(std::string_view arg);
