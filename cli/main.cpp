#include "Cli.hpp"

#include "model/Clock.hpp"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    korvane::CliContext context{std::cout, std::cerr, korvane::systemClock()};
    context.colour = ::isatty(STDOUT_FILENO) == 1;
    context.in = &std::cin;
    return korvane::runCli(args, context);
}
