#include "Cli.hpp"

#include "Commands.hpp"
#include "runtime/FatalError.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

namespace korvane {

int runCli(const std::vector<std::string>& args, CliContext& context) {
    CLI::App app{"KorvaneDock command line: the incident monitor's core without the tray",
                 "korvane"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "korvane 1.0.0");
    addCommands(app, context);

    const auto verb = std::find_if(args.begin(), args.end(),
                                   [](const std::string& arg) { return !arg.starts_with('-'); });
    if (verb != args.end()) {
        context.command = *verb;
    }
    // CLI11 parses in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        return app.exit(error, context.out, context.err);
    } catch (const FatalError& error) {
        context.err << error.what() << "\n";
        return 1;
    }
    return context.exitCode;
}

} // namespace korvane
