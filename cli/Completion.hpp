#pragma once

#include <string>

namespace CLI {
class App;
}

// Shell completion scripts for the commands, subcommands and options the app registered.
namespace korvane::Completion {

std::string bash(CLI::App& app);
std::string zsh(CLI::App& app);

} // namespace korvane::Completion
