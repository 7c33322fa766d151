#include "Cli.hpp"

#include "runtime/Clock.hpp"

#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    korvane::CliContext context{std::cout, std::cerr, korvane::systemClock()};
    context.colour = ::isatty(STDOUT_FILENO) == 1;
    winsize size{};
    if (context.colour && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        context.columns = size.ws_col;
    }
    context.in = &std::cin;
    return korvane::runCli(args, context);
}
