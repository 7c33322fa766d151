#include "DataFolder.hpp"

#include "model/SettingsIO.hpp"
#include "pipeline/Pipeline.hpp"
#include "present/FileProblemText.hpp"
#include "runtime/InstanceLock.hpp"

#include <optional>
#include <ostream>

namespace korvane::DataFolder {

void whileOwning(CliContext& context, const std::function<void()>& work) {
    std::optional<InstanceLock> lock;
    try {
        lock.emplace(SettingsIO::supportDir());
    } catch (const std::exception& error) {
        context.err << error.what() << "\n";
        context.exitCode = 1;
        return;
    }
    work();
}

std::unique_ptr<EventStore> openStore(Executor& executor, const Clock& clock, FetchFunction fetch) {
    auto pipeline = std::make_shared<const Pipeline>(
        std::make_shared<const ScoringEngine>(Rules::loadBundled(), EntityDB::loadBundled()));
    return std::make_unique<EventStore>(std::move(pipeline), SettingsIO::supportDir(), executor,
                                        clock, std::move(fetch));
}

bool saved(CliContext& context, const EventStore& store) {
    if (!store.saveError()) {
        return true;
    }
    context.err << FileProblemText::save(store.eventsFile(), *store.saveError()) << "\n";
    context.exitCode = 1;
    return false;
}

void reportLoadProblem(CliContext& context, const EventStore& store) {
    if (const auto& problem = store.loadProblem()) {
        context.err << FileProblemText::load(store.eventsFile(), problem->problem, problem->keptAs)
                    << "\n";
        context.exitCode = 1;
    }
}

} // namespace korvane::DataFolder
