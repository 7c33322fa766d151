#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace korvane {

class Clock;

// Where a command writes and what it reads time from; tests pass string streams and a fixed clock.
struct CliContext {
    std::ostream& out;
    std::ostream& err;
    const Clock& clock;
    bool colour = false; // ANSI colours, only when standard output is a terminal
    int exitCode = 0;
    std::istream* in = nullptr; // what "-" reads; main passes std::cin
};

// Runs the korvane command line (args without the program name) and returns the exit status.
int runCli(const std::vector<std::string>& args, CliContext& context);

} // namespace korvane
