/*
 * Moving hands the disconnect callback over and leaves the source empty; exchange clears the
 * member before calling it, so it runs at most once.
 */
#include "runtime/Signal.hpp"

namespace korvane {

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        disconnect();
        m_disconnect = std::exchange(other.m_disconnect, nullptr);
    }
    return *this;
}

void Connection::disconnect() {
    if (m_disconnect) {
        std::exchange(m_disconnect, nullptr)();
    }
}

} // namespace korvane
