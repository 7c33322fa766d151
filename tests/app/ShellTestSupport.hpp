#pragma once

#include "TestSupport.hpp"
#include "model/CyberEvent.hpp"
#include "model/Settings.hpp"
#include "store/Composition.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::test {

// Temporary data, configuration and resource folders for one test, in a fresh folder: the data
// folder and the bundle (a small valid rule set, no entity files) for the model, and
// XDG_CONFIG_HOME for the login item, until it is destroyed.
class ShellEnvironment {
public:
    ShellEnvironment();

    Composition::Locations locations() const;
    std::filesystem::path supportDir() const;
    std::filesystem::path configDir() const;
    // Written before the model is built, so the store starts with them.
    void writeEvents(const std::vector<CyberEvent>& events) const;
    void writeSettings(const Settings& settings) const;
    void writeSettingsFile(const std::string& text) const;

private:
    TempDir m_root;
    ScopedEnv m_config;
};

// An incident of the given severity raised at raisedAt, with one line of score.
CyberEvent incident(const std::string& id, Severity severity, TimePoint raisedAt,
                    bool dismissed = false);

} // namespace korvane::test
