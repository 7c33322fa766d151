#pragma once

#include <string_view>

namespace korvane {

// Plays named event sounds of the user's sound theme.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // True when the sound exists and started playing.
    virtual bool play(std::string_view name) = 0;
};

} // namespace korvane
