#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

// The tree of commands the app registered, as help, suggestions and completion read it.
namespace korvane::CommandTable {

// The subcommand of that name, hidden ones included; nullptr when there is none.
CLI::App* subcommand(CLI::App& parent, std::string_view name);
// The subcommands help lists, in registration order.
std::vector<CLI::App*> visible(CLI::App& parent);
// Their names, comma-separated.
std::string names(CLI::App& parent);

// The visible name nearest to word (a typo or a prefix), if one is near enough.
std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& names);
// "unknown command 'lst' — did you mean 'list'?" (path: the parent's words, "" at the top), and
// where to look.
std::string unknownCommand(CLI::App& parent, const std::string& path, const std::string& word);

// The words of the deepest subcommand parse reached, e.g. "feeds add"; "" at the top.
std::string parsedPath(const CLI::App& app);

} // namespace korvane::CommandTable
