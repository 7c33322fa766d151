#pragma once

#include "Cli.hpp"
#include "store/Composition.hpp"

#include "TestSupport.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace korvane::test {

struct CliResult {
    int code;
    std::string out;
    std::string err;
};

// Runs one command in-process, as `korvane` would with this environment, capturing its output.
inline CliResult runCommand(const std::vector<std::string>& args,
                            const Composition::Environment& environment, const Clock& clock,
                            bool colour = false) {
    std::ostringstream out;
    std::ostringstream err;
    CliContext context{out, err, clock};
    context.colour = colour;
    context.environment = environment;
    const int code = runCli(args, context);
    return {code, out.str(), err.str()};
}

// A resource bundle below data holding the valid rule set, for the commands that load one
// whatever the shipped bundle holds; returns the bundle's folder.
inline std::filesystem::path writeRuleBundle(const TempDir& data) {
    return data
        .write("Korvane_KorvaneCore.bundle/Resources/config/rules.json",
               readFile(fixture("rules/valid.json")))
        .parent_path()
        .parent_path()
        .parent_path();
}

} // namespace korvane::test
