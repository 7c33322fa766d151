// Leaves a data folder as the app would after a scan that found COUNT items in the last 72 hours,
// so the app can be measured on a full window (scripts/measure-app.sh).
// Usage: korvane_generate_events COUNT [--dismiss-critical]
// The folder is $XDG_DATA_HOME/Korvane; its settings.json is used and kept.
#include "BenchSupport.hpp"
#include "model/SettingsIO.hpp"
#include "pipeline/Pipeline.hpp"
#include "runtime/Clock.hpp"
#include "runtime/FatalError.hpp"
#include "runtime/ManualExecutor.hpp"
#include "store/EventStore.hpp"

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

    std::shared_ptr<const ScoringEngine> engine;
    try {
        engine =
            std::make_shared<const ScoringEngine>(Rules::loadBundled(), EntityDB::loadBundled());
    } catch (const FatalError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    const TimePoint now = floorToSecond(systemClock().now());
    ManualExecutor executor(now);
    EventStore store(std::make_shared<Pipeline>(engine), SettingsIO::supportDir(), executor,
                     executor.clock(),
                     [items = bench::window(count, now)](const Settings&, std::stop_token) {
                         return ScanResult{items, {}};
                     });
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
