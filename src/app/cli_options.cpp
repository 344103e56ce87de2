#include "app/cli_options.h"

#include <algorithm>

namespace {

constexpr std::string_view kEndOfOptions = "--";

bool Among(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "-" is standard input, and anything else that starts with "-" looks like
// an option: were it taken as a file, a mistyped option would name one.
bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

std::string UnknownArgument(std::string_view arg) { return "unknown argument '" + std::string(arg) + "'"; }

ReadArguments ReadOptions(const std::vector<std::string>& args, size_t first, const OptionNames& names) {
    ReadArguments result;
    bool optionsEnded = false;
    for (size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !LooksLikeOption(arg)) {
            result.read.push_back({"", arg});
            continue;
        }
        if (arg == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (Among(names.flags, name) && equals == std::string::npos) {
            result.read.push_back({name, ""});
        } else if (Among(names.valued, name) && equals != std::string::npos) {
            result.read.push_back({name, arg.substr(equals + 1)});
        } else if (Among(names.valued, name)) {
            // As getopt has it, the next argument is the value whatever it
            // looks like: "--root -" gives the root "-", which is refused
            // for what it is.
            if (i + 1 == args.size()) {
                result.error = name + " needs a value";
                return result;
            }
            result.read.push_back({name, args[++i]});
        } else {
            result.error = UnknownArgument(arg);
            return result;
        }
    }
    return result;
}
