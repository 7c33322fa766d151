/*
 * Registers the forward subcommands add, list, remove and test with CLI11 and carries each out.
 * add, remove and test run inside DataFolder::whileOwning and open a Forwarder over the data
 * folder, with a local RunLoop as its executor. list only reads the forwarding file and takes no
 * lock. A target is named either by its address or by its 1-based position in the list output.
 * Addresses are passed through TargetAddress::masked before they are printed.
 */
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"
#include "Messages.hpp"

#include "forward/Forwarder.hpp"
#include "forward/ForwardingFile.hpp"
#include "forward/TargetAddress.hpp"
#include "present/Export.hpp"
#include "present/RelativeTime.hpp"
#include "runtime/RunLoop.hpp"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

namespace korvane {

namespace {

// One instance serves every subcommand, and require_subcommand(1) lets only one run per
// invocation. So target holds the url for add and the name for remove and test.
struct ForwardOptions {
    std::string target; // an address, or a number from `forward list`
    // Used when --min is not given.
    std::string minimum = "high";
    std::string type;
};

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string minimumText(Severity minimum) {
    return minimum == Severity::critical
               ? std::string(Messages::criticalOnly)
               : message(Messages::severityAndAbove, SeverityInfo::label(minimum));
}

// At most five digits, so stoul below cannot overflow. "123456" is not a number here and is looked
// up as an address.
bool isNumber(const std::string& text) {
    return !text.empty() && text.size() < 6 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// A name as a command may print it: a number as it is, an address masked.
std::string shownName(const std::string& name) {
    const std::string text = trimmed(name);
    return isNumber(text) ? text : TargetAddress::masked(text);
}

// The target a command names, by its address or its number in the list.
std::optional<std::string> targetNamed(const std::vector<ForwardTarget>& targets,
                                       const std::string& name) {
    const std::string text = trimmed(name);
    if (isNumber(text)) {
        // Numbers count from 1 as listTargets prints them; 0 or one past the end of the list
        // yields nullopt.
        const std::size_t number = std::stoul(text);
        if (number >= 1 && number <= targets.size()) {
            return targets[number - 1].url;
        }
        return std::nullopt;
    }
    for (const ForwardTarget& target : targets) {
        // An address matches only if it equals the stored url exactly, once the blanks around the
        // given name are trimmed.
        if (target.url == text) {
            return text;
        }
    }
    return std::nullopt;
}

// A forwarder over the data folder, for a command that owns it; a file it had to set aside is
// reported.
std::unique_ptr<Forwarder> openForwarder(Executor& executor, CliContext& context) {
    auto forwarder =
        std::make_unique<Forwarder>(DataFolder::path(context), executor, context.clock);
    // A problem is printed to the error stream but does not stop the command.
    if (const auto problem = forwarder->problem()) {
        context.err << *problem << "\n";
    }
    return forwarder;
}

void addTarget(const ForwardOptions& options, CliContext& context) {
    const auto minimum = Export::parseSeverityFilter(options.minimum);
    if (!minimum) {
        fail(context, std::string(Messages::minTakes));
        return;
    }
    std::optional<ForwardKind> kind;
    // The assignment inside the condition parses and tests in one step. With no --type, kind stays
    // empty and is passed to add that way.
    if (!options.type.empty() && !(kind = ForwardKindInfo::fromName(options.type))) {
        fail(context, std::string(Messages::typeTakes));
        return;
    }
    // The loop serves only as the forwarder's executor here; add and remove never run it, only
    // testTarget does.
    RunLoop loop;
    const auto forwarder = openForwarder(loop, context);
    const std::string url = trimmed(options.target);
    if (const auto refused = forwarder->add(url, minimum->severity, kind)) {
        fail(context, message(Messages::targetRefused, *refused, TargetAddress::masked(url)));
        return;
    }
    // The target just accepted is taken as the last one, and its stored kind and minimum are what
    // gets printed.
    const ForwardTarget& added = forwarder->targets().back();
    context.out << message(Messages::addedTarget, ForwardKindInfo::label(added.kind),
                           TargetAddress::masked(url), minimumText(added.minimum));
}

void listTargets(CliContext& context) {
    // Reads the file directly, without a Forwarder. A reported problem still lets the targets that
    // were read be listed.
    const auto contents = ForwardingFile::read(DataFolder::path(context));
    if (contents.problem) {
        context.err << *contents.problem << "\n";
    }
    if (contents.targets.empty()) {
        context.out << Messages::noTargets;
        return;
    }
    const TimePoint now = context.clock.now();
    std::size_t number = 0;
    for (const ForwardTarget& target : contents.targets) {
        std::string result(Messages::targetNotUsedYet);
        // An error outranks a successful send, and an error with no time uses the shorter
        // targetFailed text.
        if (target.lastError) {
            result = target.lastErrorAt ? message(Messages::targetFailedAt,
                                                  RelativeTime::format(*target.lastErrorAt, now),
                                                  *target.lastError)
                                        : message(Messages::targetFailed, *target.lastError);
        } else if (target.lastSentAt) {
            result = message(Messages::targetSent, RelativeTime::format(*target.lastSentAt, now));
        }
        // The counter runs from 1 in file order. padded never truncates, so a long value pushes
        // the later columns right.
        context.out << Format::padded(std::to_string(++number), 3)
                    << Format::padded(std::string(ForwardKindInfo::label(target.kind)), 9)
                    << Format::padded(minimumText(target.minimum), 18)
                    << Format::padded(TargetAddress::masked(target.url), 40) << "  " << result
                    << "\n";
    }
}

void removeTarget(const std::string& name, CliContext& context) {
    RunLoop loop;
    const auto forwarder = openForwarder(loop, context);
    const auto url = targetNamed(forwarder->targets(), name);
    if (!url) {
        fail(context, message(Messages::noTargetToRemove, shownName(name)));
        return;
    }
    // remove returns an error text on failure and nothing on success.
    if (const auto failed = forwarder->remove(*url)) {
        fail(context, *failed);
        return;
    }
    context.out << message(Messages::removedTarget, TargetAddress::masked(*url));
}

void testTarget(const std::string& name, CliContext& context) {
    RunLoop loop;
    const auto forwarder = openForwarder(loop, context);
    const auto url = targetNamed(forwarder->targets(), name);
    if (!url) {
        fail(context, message(Messages::noTargetToTest, shownName(name)));
        return;
    }
    std::optional<DeliveryResult> outcome;
    // The connection lives until the function returns. The first delivery result is stored and
    // quits the loop, which ends the run below.
    const Connection done = forwarder->delivered().connect([&](const DeliveryResult& result) {
        outcome = result;
        loop.quit();
    });
    forwarder->sendTest(*url);
    loop.run();
    if (outcome && outcome->error) {
        fail(context, message(Messages::testFailed, TargetAddress::masked(*url), *outcome->error));
        return;
    }
    context.out << message(Messages::testSent, TargetAddress::masked(*url));
}

} // namespace

void addForwardCommands(CLI::App& app, CliContext& context) {
    auto* forward = app.add_subcommand("forward", std::string(Messages::helpForward));
    forward->require_subcommand(1);
    // Held by shared_ptr so each callback keeps the options alive after this function returns;
    // CLI11 writes into its fields while parsing.
    auto options = std::make_shared<ForwardOptions>();

    auto* add = forward->add_subcommand("add", std::string(Messages::helpForwardAdd));
    add->add_option("url", options->target, std::string(Messages::helpForwardAddUrl))->required();
    add->add_option("--min", options->minimum, std::string(Messages::helpForwardAddMin));
    add->add_option("--type", options->type, std::string(Messages::helpForwardAddType));
    // Under the data folder's lock, as the app keeps the same file.
    add->callback([options, &context] {
        DataFolder::whileOwning(context, [&] { addTarget(*options, context); });
    });

    forward->add_subcommand("list", std::string(Messages::helpForwardList))->callback([&context] {
        listTargets(context);
    });

    auto* remove = forward->add_subcommand("remove", std::string(Messages::helpForwardRemove));
    remove->add_option("target", options->target, std::string(Messages::helpForwardRemoveTarget))
        ->required();
    remove->callback([options, &context] {
        DataFolder::whileOwning(context, [&] { removeTarget(options->target, context); });
    });

    auto* test = forward->add_subcommand("test", std::string(Messages::helpForwardTest));
    test->add_option("target", options->target, std::string(Messages::helpForwardTestTarget))
        ->required();
    test->callback([options, &context] {
        DataFolder::whileOwning(context, [&] { testTarget(options->target, context); });
    });
}

} // namespace korvane
