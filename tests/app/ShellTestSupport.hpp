#pragma once

#include "TestSupport.hpp"
#include "model/CyberEvent.hpp"
#include "model/Settings.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::test {

// Temporary data, configuration and resource folders for one test: XDG_DATA_HOME,
// XDG_CONFIG_HOME and KORVANE_BUNDLE point into a fresh folder (a small valid rule set, no
// entity files) until it is destroyed.
class ShellEnvironment {
public:
    ShellEnvironment();

    std::filesystem::path supportDir() const;
    std::filesystem::path configDir() const;
    // Written before the model is built, so the store starts with them.
    void writeEvents(const std::vector<CyberEvent>& events) const;
    void writeSettings(const Settings& settings) const;

private:
    TempDir m_root;
    ScopedEnv m_data;
    ScopedEnv m_config;
    ScopedEnv m_bundle;
};

// An incident of the given severity raised at raisedAt, with one line of score.
CyberEvent incident(const std::string& id, Severity severity, TimePoint raisedAt,
                    bool dismissed = false);

} // namespace korvane::test
