/*
 * Turns values a front end read from its environment into the paths, defaults and objects the core
 * runs on. locations() resolves the data folder and the bundle. pipeline() loads the bundle's
 * rules and entities into one shared scoring engine. openStore() wires that pipeline, a fetch
 * function and a worker into an EventStore over the data folder.
 */
#include "store/Composition.hpp"

#include "model/Region.hpp"
#include "resources/CoreResources.hpp"
#include "resources/EntityDB.hpp"
#include "resources/Rules.hpp"

#include <pwd.h>
#include <unistd.h>

namespace korvane::Composition {

namespace {

std::filesystem::path homeFolder(const std::optional<std::string>& home) {
    // An empty HOME counts as unset and falls through to the password database.
    if (home && !home->empty()) {
        return *home;
    }
    // getpwuid yields null for a uid with no entry; /tmp then still gives a usable path.
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/tmp";
}

} // namespace

std::filesystem::path dataFolder(const Environment& environment) {
    // An XDG variable that is not an absolute path is invalid and must be ignored.
    const bool xdg = environment.xdgDataHome && environment.xdgDataHome->starts_with('/');
    const std::filesystem::path dataHome = xdg ? std::filesystem::path(*environment.xdgDataHome)
                                               : homeFolder(environment.home) / ".local" / "share";
    const std::filesystem::path folder = dataHome / "Korvane";
    std::error_code ignored;
    // Errors land in ignored rather than throwing, so an uncreatable folder still returns its
    // path, and later file writes meet the problem.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::filesystem::path bundle(const Environment& environment) {
    std::optional<std::filesystem::path> chosen;
    // Set but empty counts as not set, as for any environment variable.
    if (environment.bundle && !environment.bundle->empty()) {
        chosen = *environment.bundle;
    }
    return CoreResources::requireBundle(chosen);
}

Locations locations(const Environment& environment) {
    return {dataFolder(environment), bundle(environment)};
}

Settings defaultSettings(const Environment& environment) {
    Settings defaults;
    defaults.homeCountry = Region::countryOfLocale(environment.locale);
    return defaults;
}

std::shared_ptr<const Pipeline> pipeline(const std::filesystem::path& bundle) {
    // Rules and entities both load before anything is built, so a failure in either throws before
    // any pipeline exists.
    Rules rules = Rules::loadBundled(bundle);
    EntityDB entities = EntityDB::loadBundled(bundle);
    return std::make_shared<const Pipeline>(
        std::make_shared<const ScoringEngine>(std::move(rules), std::move(entities)));
}

std::unique_ptr<EventStore> openStore(const Locations& locations, Executor& executor,
                                      const Clock& clock, FetchFunction fetch,
                                      const Settings& defaults, Worker& worker) {
    // An empty fetch becomes the ingestor's scan of the bundle's sources, with its cache in the
    // data folder.
    if (!fetch) {
        Ingestor::FetchOptions options;
        options.dataFolder = locations.dataFolder;
        // The function holds clock by reference, so the clock must outlive the store that keeps
        // calling it.
        fetch = ingestorFetch(clock, locations.bundle, std::move(options));
    }
    return std::make_unique<EventStore>(pipeline(locations.bundle), locations.dataFolder, executor,
                                        clock, std::move(fetch), defaults, worker);
}

} // namespace korvane::Composition
