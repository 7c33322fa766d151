#pragma once

#include "runtime/Time.hpp"

#include <atomic>

namespace korvane {

// The one source of "now" for the core, so tests control time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// The process-wide real clock.
const Clock& systemClock();

// A clock that moves only when told to; safe to read from fetch threads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start)
        : m_now(start.time_since_epoch().count()) {}
    TimePoint now() const override { return TimePoint(TimePoint::duration(m_now.load())); }
    void set(TimePoint t) { m_now.store(t.time_since_epoch().count()); }
    void advance(TimePoint::duration d) { m_now.fetch_add(d.count()); }

private:
    std::atomic<TimePoint::rep> m_now;
};

} // namespace korvane
