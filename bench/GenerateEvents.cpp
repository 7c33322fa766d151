// Leaves a data folder as the app would after a scan that found COUNT items in the last 72 hours,
// so the app can be measured on a full window (scripts/measure-app.sh).
// Usage: korvane_generate_events COUNT [--dismiss-critical]
// The folder is the app's ($XDG_DATA_HOME/Korvane); its settings.json is used and kept.
#include "BenchSupport.hpp"
#include "runtime/Clock.hpp"
#include "runtime/FatalError.hpp"
#include "runtime/ManualExecutor.hpp"
#include "store/Composition.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

using namespace korvane;

int main(int argc, char** argv) {
    const std::string usage = "usage: korvane_generate_events COUNT [--dismiss-critical]";
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--dismiss-critical")) {
        std::cerr << usage << '\n';
        return 2;
    }
    size_t count = 0;
    try {
        count = std::stoul(argv[1]);
    } catch (const std::exception&) {
        std::cerr << usage << '\n';
        return 2;
    }

    const auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const Composition::Environment environment{variable("XDG_DATA_HOME"), variable("HOME"),
                                               variable("KORVANE_BUNDLE"), ""};
    const TimePoint now = floorToSecond(systemClock().now());
    ManualExecutor executor(now);
    std::unique_ptr<EventStore> opened;
    try {
        opened = Composition::openStore(
            Composition::locations(environment), executor, executor.clock(),
            [items = bench::window(count, now)](const Settings&, std::stop_token) {
                return ScanResult{items, {}};
            });
    } catch (const FatalError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    EventStore& store = *opened;
    store.refresh();
    if (!executor.waitForPost()) {
        std::cerr << "the scan did not finish\n";
        return 1;
    }
    if (argc == 3) {
        store.dismissAllCritical();
    }
    std::cout << store.eventsFile().string() << ": " << store.allRaw().size() << " raw items, "
              << store.events().size() << " incidents (" << store.pinnedCriticals().size()
              << " pinned Critical), " << store.history().size() << " in the history\n";
    return 0;
}
