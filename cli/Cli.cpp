/*
 * Runs the korvane command line by building a CLI11 app and registering every command, help and
 * completion on it. Before parsing, runCli checks the arguments in three ways: it answers an empty
 * list itself, it answers a leading "help" itself, and it checks the command words against
 * CommandTable so a mistyped word gets the tool's own suggestion rather than CLI11's text. Parsing
 * runs the chosen command's callback. Callbacks report failure through context.exitCode, which
 * runCli returns. Help, version, parse errors and FatalError are caught and turned into exit
 * statuses.
 */
#include "Cli.hpp"

#include "CommandTable.hpp"
#include "Commands.hpp"
#include "Completion.hpp"
#include "Messages.hpp"
#include "runtime/FatalError.hpp"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <string>

namespace korvane {

namespace {

// The command named by words (e.g. {"feeds", "add"}), printing the tool's own answer when a word
// is no command.
CLI::App* commandNamed(CLI::App& app, const std::vector<std::string>& words, CliContext& context) {
    // Walks down one level per word; path collects the words already matched, so the error names
    // the full command typed so far.
    CLI::App* command = &app;
    std::string path;
    for (const std::string& word : words) {
        CLI::App* next = CommandTable::subcommand(*command, word);
        if (next == nullptr) {
            context.err << CommandTable::unknownCommand(*command, path, word) << "\n";
            context.exitCode = exitUsage;
            return nullptr;
        }
        // E.g. {"feeds", "add"} gives path "feeds" and then "feeds add".
        path += (path.empty() ? "" : " ") + word;
        command = next;
    }
    return command;
}

// Listed, so that help and completion name it; runCli answers it before parsing, since CLI11
// would run a command named among its words.
void addHelpCommand(CLI::App& app) {
    auto* help = app.add_subcommand("help", std::string(Messages::helpHelp));
    const std::string description(Messages::helpHelpCommand);
    help->add_option("command", description);
}

int printHelp(CLI::App& app, const std::vector<std::string>& words, CliContext& context) {
    CLI::App* command = commandNamed(app, words, context);
    if (command == nullptr) {
        return exitUsage;
    }
    context.out << command->help();
    return exitSuccess;
}

void addCompletionCommand(CLI::App& app, CliContext& context) {
    // Hidden: the package installs its output; people rarely run it.
    auto* completion = app.add_subcommand("completion", std::string(Messages::helpCompletion));
    // An empty group keeps it out of help, and CommandTable::visible skips it, so suggestions and
    // command lists never name it.
    completion->group("");
    // Shared so the value outlives this function: CLI11 writes the option into it during parse,
    // and the callback reads it afterwards.
    auto shell = std::make_shared<std::string>();
    completion->add_option("shell", *shell, std::string(Messages::helpCompletionShell))
        ->required()
        ->check(CLI::IsMember({"bash", "zsh"}));
    completion->callback([&app, &context, shell] {
        // IsMember has already limited the value to bash or zsh, so anything other than bash here
        // is zsh.
        context.out << (*shell == "bash" ? Completion::bash(app) : Completion::zsh(app));
    });
}

// The words before the first option or argument that names no command, as the tool reads them.
bool commandWordsKnown(CLI::App& app, const std::vector<std::string>& args, CliContext& context) {
    CLI::App* command = &app;
    std::string path;
    for (const std::string& word : args) {
        // The first option ends the check; CLI11 validates options and whatever follows.
        if (word.starts_with("-")) {
            return true;
        }
        CLI::App* next = CommandTable::subcommand(*command, word);
        if (next == nullptr) {
            // A command below the top that needs no subcommand takes the word as its argument,
            // e.g. "dismiss clear" names an incident. The top level always rejects an unknown
            // word.
            if (command != &app && command->get_require_subcommand_min() == 0) {
                return true;
            }
            context.err << CommandTable::unknownCommand(*command, path, word) << "\n";
            return false;
        }
        path += (path.empty() ? "" : " ") + word;
        command = next;
    }
    // Words that stop at a group such as "feeds" name no runnable command, so the error lists that
    // group's subcommands.
    if (command != &app && command->get_require_subcommand_min() > 0) {
        context.err << message(Messages::subcommandRequired, path, CommandTable::names(*command));
        return false;
    }
    return true;
}

int usageError(CLI::App& app, const CLI::ParseError& error, CliContext& context) {
    // The deepest command parse reached, so the message can send the user to that command's help.
    const std::string path = CommandTable::parsedPath(app);
    context.err << (path.empty() ? message(Messages::parseError, error.what())
                                 : message(Messages::commandParseError, path, error.what(), path));
    return exitUsage;
}

} // namespace

OutputMode outputMode(bool isTerminal, const std::optional<std::string>& noColor,
                      const std::optional<std::string>& term) {
    // A missing TERM compares unequal to "dumb". E.g. a terminal with NO_COLOR unset or "" gives
    // {true, true}, NO_COLOR "1" gives {true, false}, and TERM=dumb gives {false, false}.
    const bool terminal = isTerminal && term != "dumb";
    return {terminal, terminal && (!noColor || noColor->empty())};
}

int runCli(const std::vector<std::string>& args, CliContext& context) {
    CLI::App app{std::string(Messages::helpKorvane), "korvane"};
    // At most one command: "korvane dismiss clear" names an incident, it never runs clear.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", "korvane 1.0.0");
    app.footer(std::string(Messages::helpFooter));
    addCommands(app, context);
    addHelpCommand(app);
    addCompletionCommand(app, context);

    // The first argument not starting with '-' is taken as the command; it is stored before any
    // check so the data folder's lock can name it.
    const auto verb = std::find_if(args.begin(), args.end(),
                                   [](const std::string& arg) { return !arg.starts_with('-'); });
    if (verb != args.end()) {
        context.command = *verb;
    }
    if (args.empty()) {
        context.err << Messages::commandRequired << app.help();
        return exitUsage;
    }
    // Only a leading "help" is answered here, e.g. "help feeds add"; it never reaches CLI11's
    // parse.
    if (args.front() == "help") {
        return printHelp(app, {args.begin() + 1, args.end()}, context);
    }
    if (!commandWordsKnown(app, args, context)) {
        return exitUsage;
    }
    // CLI11 parses in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp& error) {
        // app.exit prints help or the version on the context's streams and returns CLI11's status
        // for it.
        return app.exit(error, context.out, context.err);
    } catch (const CLI::CallForAllHelp& error) {
        return app.exit(error, context.out, context.err);
    } catch (const CLI::CallForVersion& error) {
        return app.exit(error, context.out, context.err);
    } catch (const CLI::ParseError& error) {
        return usageError(app, error, context);
    } catch (const FatalError& error) {
        context.err << error.what() << "\n";
        return exitFailure;
    }
    // Whatever the command's callback set, 0 when it reported nothing.
    return context.exitCode;
}

} // namespace korvane
