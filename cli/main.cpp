/*
 * Program entry point that builds the command line context and passes the arguments to runCli. The
 * context gets the standard streams, the system clock, whether stdout is a terminal and takes
 * colour, the window width, and data-folder and locale settings from the environment.
 */
#include "Cli.hpp"

#include "runtime/Clock.hpp"
#include "text/LocaleID.hpp"

#include <cstdlib>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // argv[0], the program path, is dropped; runCli sees only the arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    korvane::CliContext context{std::cout, std::cerr, korvane::systemClock()};
    const korvane::OutputMode mode =
        korvane::outputMode(::isatty(STDOUT_FILENO) == 1, variable("NO_COLOR"), variable("TERM"));
    context.terminal = mode.terminal;
    context.colour = mode.colour;
    winsize size{};
    // The column count is set only for a terminal whose size query succeeds with a non-zero width;
    // otherwise it keeps the context's default.
    if (context.terminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        context.columns = size.ws_col;
    }
    context.in = &std::cin;
    // The locale comes from LC_ALL, LC_MESSAGES and LANG, passed in that order; unset variables
    // arrive as empty optionals.
    context.environment = {variable("XDG_DATA_HOME"), variable("HOME"), variable("KORVANE_BUNDLE"),
                           korvane::LocaleID::fromEnvironment(
                               variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG"))};
    return korvane::runCli(args, context);
}
