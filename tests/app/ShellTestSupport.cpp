/*
 * Builds the per-test folder tree that ShellEnvironment describes: a bundle holding the valid
 * rules fixture and an empty entities folder, a config folder that XDG_CONFIG_HOME points at, and
 * a data folder that the writers fill before a model is built. incident() builds a fully populated
 * event that is already marked notified at its own severity.
 */
#include "ShellTestSupport.hpp"

#include "model/SettingsIO.hpp"
#include "store/EventsFile.hpp"

namespace korvane::test {

namespace fs = std::filesystem;

ShellEnvironment::ShellEnvironment()
    : m_config("XDG_CONFIG_HOME", (m_root.path() / "config").string()) {
    m_root.write("Korvane_KorvaneCore.bundle/Resources/config/rules.json",
                 readFile(fixture("rules/valid.json")));
    fs::create_directories(m_root.path() / "Korvane_KorvaneCore.bundle/Resources/entities");
    fs::create_directories(configDir());
    fs::create_directories(supportDir());
}

Composition::Locations ShellEnvironment::locations() const {
    return {supportDir(), m_root.path() / "Korvane_KorvaneCore.bundle"};
}

fs::path ShellEnvironment::supportDir() const {
    return m_root.path() / "data" / "Korvane";
}

fs::path ShellEnvironment::configDir() const {
    return m_root.path() / "config";
}

void ShellEnvironment::writeEvents(const std::vector<CyberEvent>& events) const {
    EventsFile::save(supportDir() / "events.json", events, {}, events);
}

void ShellEnvironment::writeSettings(const Settings& settings) const {
    SettingsIO::saveTo(supportDir(), settings);
}

void ShellEnvironment::writeSettingsFile(const std::string& text) const {
    // Writes raw text to settings.json in the data folder without going through SettingsIO. A test
    // can therefore store any text, including values the settings model would not write.
    m_root.write("data/Korvane/settings.json", text);
}

CyberEvent incident(const std::string& id, Severity severity, TimePoint raisedAt, bool dismissed) {
    CyberEvent event;
    event.id = id;
    event.headline = "Incident " + id;
    event.summary = "Summary of " + id;
    event.url = "https://example.org/" + id;
    event.firstSeen = raisedAt;
    event.lastUpdated = raisedAt;
    event.raisedAt = raisedAt;
    event.breakdown.severity = severity;
    event.breakdown.lines = {{"Test", 10}};
    event.dismissed = dismissed;
    // dismissedAt is only set for a dismissed incident, and then to the raise time.
    if (dismissed) {
        event.dismissedAt = raisedAt;
    }
    // Every incident comes back as already notified, at the same severity it is raised with.
    event.notified = true;
    event.notifiedSeverity = severity;
    return event;
}

} // namespace korvane::test
