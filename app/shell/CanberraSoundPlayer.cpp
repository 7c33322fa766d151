#include "shell/CanberraSoundPlayer.hpp"

#include <canberra.h>

#include <utility>

namespace korvane {

CanberraContext::CanberraContext() {
    ca_context* context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS) {
        return;
    }
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "KorvaneDock",
                            CA_PROP_APPLICATION_ID, "korvanedock", nullptr);
    m_context = context;
}

CanberraContext::~CanberraContext() {
    if (m_context) {
        ca_context_destroy(m_context);
    }
}

CanberraContext::CanberraContext(CanberraContext&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr)) {}

CanberraContext& CanberraContext::operator=(CanberraContext&& other) noexcept {
    if (this != &other) {
        if (m_context) {
            ca_context_destroy(m_context);
        }
        m_context = std::exchange(other.m_context, nullptr);
    }
    return *this;
}

bool CanberraSoundPlayer::play(std::string_view name) {
    if (!m_context.get()) {
        return false;
    }
    const std::string event(name);
    return ca_context_play(m_context.get(), 0, CA_PROP_EVENT_ID, event.c_str(), nullptr) ==
           CA_SUCCESS;
}

} // namespace korvane
