/*
 * Reads the CLI11 command tree for help, suggestions and error messages. It looks up subcommands
 * by name and lists those with a help group. It suggests the nearest name for a mistyped word and
 * builds the unknown-command text from Messages. It also follows parsed subcommands to recover the
 * path parse reached. A suggestion accepts a prefix of three letters or more outright. Otherwise
 * it uses an edit distance that counts a swap of neighbours as one edit, allowing more edits for
 * longer names.
 */
#include "CommandTable.hpp"
#include "Messages.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace korvane::CommandTable {

namespace {

// Edits between a and b, a swap of neighbours counting as one.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] holds the distance between the first i characters of a and the first j of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        for (std::size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0) {
                // An empty prefix against j characters costs j insertions (or i deletions).
                d[i][j] = i + j;
                continue;
            }
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // A swapped pair: "lsit" against "list" costs 1 edit, where plain substitution would
            // cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

CLI::App* subcommand(CLI::App& parent, std::string_view name) {
    const auto found =
        parent.get_subcommands([name](CLI::App* command) { return command->get_name() == name; });
    return found.empty() ? nullptr : found.front();
}

std::vector<CLI::App*> visible(CLI::App& parent) {
    // Commands put in the empty group, such as completion, are left out.
    return parent.get_subcommands([](CLI::App* command) { return !command->get_group().empty(); });
}

std::string names(CLI::App& parent) {
    std::string text;
    for (const CLI::App* command : visible(parent)) {
        text += (text.empty() ? "" : ", ") + command->get_name();
    }
    return text;
}

std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& names) {
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& name : names) {
        // A prefix of three letters or more beats any typo.
        const std::size_t distance =
            word.size() >= 3 && name.starts_with(word) ? 0 : editDistance(word, name);
        // Allowed edits grow with the name: "ls" allows 1, "list" allows 1 ((4+1)/3), and "export"
        // allows 2 ((6+1)/3). A one-letter name needs an exact match.
        const std::size_t allowed = std::min<std::size_t>(2, (name.size() + 1) / 3);
        // Strictly less, so on a tie the first name in the list wins.
        if (distance <= allowed && (!best || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string unknownCommand(CLI::App& parent, const std::string& path, const std::string& word) {
    const std::string prefix = path.empty() ? "" : path + " ";
    std::vector<std::string> candidates;
    for (const CLI::App* command : visible(parent)) {
        candidates.push_back(command->get_name());
    }
    const std::string text = message(Messages::unknownCommand, prefix + word);
    if (const auto guess = nearest(word, candidates)) {
        return message(Messages::didYouMean, text, prefix + *guess);
    }
    // With no near name, the message lists the commands of that level instead.
    return path.empty() ? message(Messages::theCommandsAre, text, names(parent))
                        : message(Messages::theCommandsOfAre, text, path, names(parent), path);
}

std::string parsedPath(const CLI::App& app) {
    std::string path;
    const CLI::App* command = &app;
    while (true) {
        // CLI11's unfiltered get_subcommands returns the subcommands that were parsed; the loop
        // follows the first at each level until none was parsed.
        const auto parsed = command->get_subcommands();
        if (parsed.empty()) {
            return path;
        }
        command = parsed.front();
        path += (path.empty() ? "" : " ") + command->get_name();
    }
}

} // namespace korvane::CommandTable
