/*
 * Keeps the forwarding targets loaded from the data folder, checks each edit and writes the whole
 * list back through save. forward and sendTest hand messages to a DeliveryQueue per target URL,
 * made on first use. Each queue's report callback posts the result back through the executor, so
 * record runs there: it updates the target's last result, lowers the pending count and asks
 * saveSoon for a delayed write. Posted tasks hold m_alive weakly and do nothing once the forwarder
 * is gone. save cancels any delayed write, because each write holds every result so far.
 */
#include "forward/Forwarder.hpp"

#include "forward/ForwardMessage.hpp"
#include "forward/ForwardingFile.hpp"
#include "forward/TargetAddress.hpp"

#include <algorithm>

namespace korvane {

Forwarder::Forwarder(std::filesystem::path folder, Executor& executor, const Clock& clock,
                     Options options)
    : m_folder(std::move(folder))
    , m_executor(executor)
    , m_clock(clock)
    , m_options(std::move(options)) {
    // A damaged file is renamed aside here, before any save could overwrite it; its problem stays
    // in m_loadProblem until a save problem hides it.
    ForwardingFile::Contents contents = ForwardingFile::takeOver(m_folder, m_clock.now());
    m_targets = std::move(contents.targets);
    m_loadProblem = std::move(contents.problem);
}

Forwarder::~Forwarder() {
    // The queues are destroyed before the final save, so deliveries still waiting are dropped and
    // report nothing further.
    m_queues.clear();
    // Results not saved yet are saved now.
    if (m_resultSave) {
        save();
    }
}

// Exact string match, linear in the number of targets; the pointer stays valid only until
// m_targets grows or shrinks.
ForwardTarget* Forwarder::find(const std::string& url) {
    const auto it = std::find_if(m_targets.begin(), m_targets.end(),
                                 [&](const ForwardTarget& target) { return target.url == url; });
    return it == m_targets.end() ? nullptr : &*it;
}

// Checks run before any change: a malformed address or a URL already listed returns its reason
// without touching the list or the file.
std::optional<std::string> Forwarder::add(const std::string& url, Severity minimum,
                                          std::optional<ForwardKind> kind) {
    if (auto problem = TargetAddress::problem(url)) {
        return problem;
    }
    if (find(url)) {
        return "Already a forwarding target";
    }
    ForwardTarget target;
    target.url = url;
    // A kind given by the caller wins over the one guessed from the address.
    target.kind = kind.value_or(TargetAddress::detectKind(url));
    target.minimum = minimum;
    m_targets.push_back(std::move(target));
    return save();
}

std::optional<std::string> Forwarder::remove(const std::string& url) {
    // erase_if returns how many were removed, so zero means the URL was unknown.
    if (std::erase_if(m_targets, [&](const ForwardTarget& target) { return target.url == url; }) ==
        0) {
        return "Not a forwarding target";
    }
    // Dropping the queue and its count discards deliveries still waiting for this target, and
    // pending() stops counting them.
    m_queues.erase(url);
    m_pending.erase(url);
    return save();
}

std::optional<std::string> Forwarder::setMinimum(const std::string& url, Severity minimum) {
    ForwardTarget* target = find(url);
    if (!target) {
        return "Not a forwarding target";
    }
    target->minimum = minimum;
    return save();
}

void Forwarder::forward(const CyberEvent& incident) {
    for (const ForwardTarget& target : m_targets) {
        // The comparison is >=, so an incident exactly at a target's minimum is sent.
        if (incident.severity() >= target.minimum) {
            send(target, incident, false);
        }
    }
}

void Forwarder::sendTest(const std::string& url) {
    if (const ForwardTarget* target = find(url)) {
        // The test incident carries the target's own minimum as severity; an unknown URL sends
        // nothing.
        send(*target, ForwardMessage::testIncident(target->minimum, m_clock.now()), true);
    }
}

void Forwarder::send(const ForwardTarget& target, const CyberEvent& incident, bool test) {
    auto queue = m_queues.find(target.url);
    if (queue == m_queues.end()) {
        // The queue may report from its own thread; posting moves record onto the executor's
        // thread, and the weak pointer drops results that arrive after the forwarder is destroyed.
        auto report = [this, alive = std::weak_ptr<int>(m_alive)](DeliveryResult result) {
            m_executor.post([this, alive, result = std::move(result)] {
                if (!alive.expired()) {
                    record(result);
                }
            });
        };
        queue = m_queues
                    .emplace(target.url, std::make_unique<DeliveryQueue>(
                                             target.url, m_options.retryDelays,
                                             m_options.timeoutSeconds, std::move(report)))
                    .first;
    }
    queue->second->push({ForwardMessage::build(target.kind, incident), incident.headline, test});
    // Raised once per message and lowered in record when its outcome returns.
    ++m_pending[target.url];
}

std::size_t Forwarder::pending() const {
    std::size_t count = 0;
    for (const auto& [url, waiting] : m_pending) {
        count += waiting;
    }
    return count;
}

void Forwarder::record(const DeliveryResult& result) {
    // The guard keeps the count from wrapping below zero when an outcome arrives for a removed
    // target, whose count was erased.
    if (const auto waiting = m_pending.find(result.url);
        waiting != m_pending.end() && waiting->second > 0) {
        --waiting->second;
    }
    // Outcomes for targets removed in the meantime change nothing saved and are only published.
    if (ForwardTarget* target = find(result.url)) {
        const TimePoint now = m_clock.now();
        if (result.error) {
            target->lastError = result.error;
            target->lastErrorAt = now;
        } else {
            target->lastError.reset();
            target->lastErrorAt.reset();
            target->lastSentAt = now;
        }
        saveSoon();
        m_changed.publish();
    }
    m_delivered.publish(result);
}

void Forwarder::saveSoon() {
    // At most one delayed save is scheduled; five outcomes within resultSaveDelay cost one write.
    if (m_resultSave) {
        return;
    }
    m_resultSave =
        m_executor.schedule(resultSaveDelay, [this, alive = std::weak_ptr<int>(m_alive)] {
            if (!alive.expired()) {
                m_resultSave.reset();
                save();
            }
        });
}

std::optional<std::string> Forwarder::save() {
    // This write includes every result so far, so a scheduled one would only repeat it.
    if (m_resultSave) {
        m_resultSave->cancel();
        m_resultSave.reset();
    }
    // Cleared first, so a successful write also clears an earlier failure.
    m_saveProblem.reset();
    if (!ForwardingFile::save(m_folder, m_targets)) {
        m_saveProblem = "Could not write " + (m_folder / ForwardingFile::fileName).string();
    }
    m_changed.publish();
    return m_saveProblem;
}

} // namespace korvane
