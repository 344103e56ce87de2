#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/startup.h"

// No arguments: the full-screen program. Any argument: a command that only
// looks at the board (app/cli.h).
int main(int argc, char** argv) {
    if (argc > 1) return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    return RunDaxor();
}
