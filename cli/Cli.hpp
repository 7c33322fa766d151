#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class Clock;

// Where a command writes and what it reads time from; tests pass string streams and a fixed clock.
struct CliContext {
    std::ostream& out;
    std::ostream& err;
    const Clock& clock;
    bool colour = false;      // ANSI colours, only when standard output is a terminal
    std::size_t columns = 80; // the terminal's width, for the progress line of a scan
    // Tests only: the time limit of each source in place of the real 20 s.
    std::optional<double> raceSeconds = std::nullopt;
    int exitCode = 0;
    std::istream* in = nullptr; // what "-" reads; main passes std::cin
};

// Runs the korvane command line (args without the program name) and returns the exit status.
int runCli(const std::vector<std::string>& args, CliContext& context);

} // namespace korvane
