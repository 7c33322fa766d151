#pragma once

#include "store/Composition.hpp"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class Clock;

// Where a command writes, what it reads time from and what main read from the environment; tests
// pass string streams, a fixed clock and explicit folders.
struct CliContext {
    std::ostream& out;
    std::ostream& err;
    const Clock& clock;
    // Standard output is a terminal that can redraw a line: progress lines, tables cut to columns.
    bool terminal = false;
    bool colour = false;      // ANSI colours, only on a terminal and without NO_COLOR
    std::size_t columns = 80; // the terminal's width
    // Tests only: the time limit of each source in place of the real 20 s.
    std::optional<double> raceSeconds = std::nullopt;
    int exitCode = 0;
    std::istream* in = nullptr; // what "-" reads; main passes std::cin
    // The command being run ("watch"), which the data folder's lock names to other processes.
    std::string command = {};
    // The data folder, bundle and locale come from here, never from the process environment.
    Composition::Environment environment = {};
};

// How output looks for what main read: TERM=dumb is no terminal, a non-empty NO_COLOR no colours.
struct OutputMode {
    bool terminal = false;
    bool colour = false;
};
OutputMode outputMode(bool isTerminal, const std::optional<std::string>& noColor,
                      const std::optional<std::string>& term);

// The exit statuses scripts may rely on.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// Runs the korvane command line (args without the program name) and returns the exit status.
int runCli(const std::vector<std::string>& args, CliContext& context);

} // namespace korvane
