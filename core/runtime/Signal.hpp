#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvane {

// Keeps a slot connected while it lives; destroying it (or disconnect()) removes the slot. Safe to
// outlive its signal.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect)
        : m_disconnect(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept
        : m_disconnect(std::exchange(other.m_disconnect, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect();

private:
    std::function<void()> m_disconnect;
};

// A list of callbacks published on the main thread. Slots may connect or disconnect slots while
// it is being published; a slot removed during publishing is not called afterwards.
template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(const Args&...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot) const {
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
        m_entries->push_back(entry);
        return Connection(
            [entries = std::weak_ptr<Entries>(m_entries), weakEntry = std::weak_ptr<Entry>(entry)] {
                const auto connected = weakEntry.lock();
                const auto list = entries.lock();
                if (!connected || !list) {
                    return;
                }
                connected->connected = false;
                std::erase(*list, connected);
            });
    }

    // Named so that Qt's "emit" macro cannot clash with it.
    void publish(const Args&... args) const {
        const Entries snapshot = *m_entries;
        for (const auto& entry : snapshot) {
            if (entry->connected) {
                entry->slot(args...);
            }
        }
    }

private:
    struct Entry {
        Slot slot;
        bool connected;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

    std::shared_ptr<Entries> m_entries = std::make_shared<Entries>();
};

} // namespace korvane
