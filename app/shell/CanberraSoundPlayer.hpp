#pragma once

#include "shell/SoundPlayer.hpp"

#include <string>

struct ca_context;

namespace korvane {

// Owns one libcanberra context.
class CanberraContext {
public:
    // Holds no context when libcanberra cannot create one (no sound system).
    CanberraContext();
    ~CanberraContext();
    CanberraContext(CanberraContext&& other) noexcept;
    CanberraContext& operator=(CanberraContext&& other) noexcept;
    CanberraContext(const CanberraContext&) = delete;
    CanberraContext& operator=(const CanberraContext&) = delete;

    ca_context* get() const { return m_context; }

private:
    ca_context* m_context = nullptr;
};

// Event sounds through libcanberra; silent when there is no sound system.
class CanberraSoundPlayer final : public SoundPlayer {
public:
    bool play(std::string_view name) override;

private:
    CanberraContext m_context;
};

} // namespace korvane
