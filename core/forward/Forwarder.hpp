#pragma once

#include "forward/DeliveryQueue.hpp"
#include "forward/ForwardTarget.hpp"
#include "model/CyberEvent.hpp"
#include "runtime/Clock.hpp"
#include "runtime/Executor.hpp"
#include "runtime/Signal.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Sends incidents to the user's forwarding targets (ntfy topics, webhooks) off the main thread,
// and keeps each target's last result in forwarding.json. The store decides when an incident is
// forwarded (its notify decisions, so each incident goes out once per severity); the targets
// decide from which severity on. Everything but the sending runs on the executor's thread.
class Forwarder {
public:
    // Results are saved together a moment later, so a burst of deliveries costs one write on the
    // main thread, not one each.
    static constexpr std::chrono::seconds resultSaveDelay{1};

    struct Options {
        // Two retries with growing waits.
        std::vector<std::chrono::milliseconds> retryDelays = {std::chrono::seconds(2),
                                                              std::chrono::seconds(6)};
        double timeoutSeconds = 15;
    };

    // Reads forwarding.json of the folder, setting a damaged one aside. The executor must
    // outlive the forwarder.
    Forwarder(std::filesystem::path folder, Executor& executor, const Clock& clock,
              Options options);
    Forwarder(std::filesystem::path folder, Executor& executor, const Clock& clock)
        : Forwarder(std::move(folder), executor, clock, Options()) {}
    // Deliveries still queued or under way are dropped; results not saved yet are saved.
    ~Forwarder();
    Forwarder(const Forwarder&) = delete;
    Forwarder& operator=(const Forwarder&) = delete;

    const std::vector<ForwardTarget>& targets() const { return m_targets; }
    // Why forwarding.json could not be written, or else why it could not be read at start, for
    // the user; absent when all is well.
    std::optional<std::string> problem() const {
        return m_saveProblem ? m_saveProblem : m_loadProblem;
    }
    // The targets, their results or the problem changed.
    const Signal<>& changed() const { return m_changed; }
    // Each delivery's outcome, on the main thread.
    const Signal<DeliveryResult>& delivered() const { return m_delivered; }

    // Each edit saves forwarding.json; the answer is why it was refused or failed, if it was.
    std::optional<std::string> add(const std::string& url, Severity minimum,
                                   std::optional<ForwardKind> kind = std::nullopt);
    std::optional<std::string> remove(const std::string& url);
    std::optional<std::string> setMinimum(const std::string& url, Severity minimum);

    // Queues the incident for every target whose minimum it reaches.
    void forward(const CyberEvent& incident);
    // A test message to the target, tried once; its outcome is recorded like a delivery's.
    void sendTest(const std::string& url);
    // Deliveries queued or under way whose outcome has not come back yet.
    std::size_t pending() const;

private:
    ForwardTarget* find(const std::string& url);
    void send(const ForwardTarget& target, const CyberEvent& incident, bool test);
    void record(const DeliveryResult& result);
    void saveSoon();
    std::optional<std::string> save();

    std::filesystem::path m_folder;
    Executor& m_executor;
    const Clock& m_clock;
    Options m_options;
    std::vector<ForwardTarget> m_targets;
    std::optional<std::string> m_loadProblem;
    std::optional<std::string> m_saveProblem;
    Signal<> m_changed;
    Signal<DeliveryResult> m_delivered;
    // Tasks that the queues post hold this weakly to find out whether the forwarder still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::map<std::string, std::size_t, std::less<>> m_pending; // by target
    std::optional<TaskHandle> m_resultSave;

    // Last, so the queues stop before anything they report to goes.
    std::map<std::string, std::unique_ptr<DeliveryQueue>, std::less<>> m_queues;
};

} // namespace korvane
