#pragma once

#include "model/Settings.hpp"
#include "pipeline/Pipeline.hpp"
#include "runtime/Clock.hpp"
#include "runtime/Executor.hpp"
#include "runtime/Worker.hpp"
#include "store/EventStore.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// How the front ends and tests put the core together: from explicit values, never from the
// process environment, which only the front ends read.
namespace korvane::Composition {

// What a front end reads from its environment.
struct Environment {
    std::optional<std::string> xdgDataHome; // XDG_DATA_HOME
    std::optional<std::string> home;        // HOME
    std::optional<std::string> bundle;      // KORVANE_BUNDLE
    // LocaleID::fromEnvironment of LC_ALL, LC_MESSAGES and LANG.
    std::string locale;
};

// Where one installation keeps its data and finds its resource bundle.
struct Locations {
    std::filesystem::path dataFolder;
    std::filesystem::path bundle;
};

// xdgDataHome/Korvane when that is an absolute path, else <home>/.local/share/Korvane, home being
// HOME, else the user's entry in the password database, else /tmp. Created with its parents on
// every call; a failure is ignored.
std::filesystem::path dataFolder(const Environment& environment);
// The bundle KORVANE_BUNDLE names, else the one CoreResources::bundleDir finds; FatalError
// "unable to find bundle named Korvane_KorvaneCore" when there is none.
std::filesystem::path bundle(const Environment& environment);
// Both of the above.
Locations locations(const Environment& environment);
// The default settings for the user: the home country from the locale.
Settings defaultSettings(const Environment& environment);

// The pipeline over the bundle's rule set and entity files; FatalError when the rule set is
// missing or invalid.
std::shared_ptr<const Pipeline> pipeline(const std::filesystem::path& bundle);

// The store over the data folder, scoring with the bundle's rules. Every scan calls fetch, or
// scans the bundle's sources when fetch is empty (keeping the SSVC cache in the data folder).
// Analysis and saves run on worker, inline when none is given. FatalError as for pipeline().
std::unique_ptr<EventStore> openStore(const Locations& locations, Executor& executor,
                                      const Clock& clock, FetchFunction fetch = {},
                                      const Settings& defaults = {},
                                      Worker& worker = inlineWorker());

} // namespace korvane::Composition
