#include "ShellTestSupport.hpp"

#include "model/SettingsIO.hpp"
#include "store/EventsFile.hpp"

namespace korvane::test {

namespace fs = std::filesystem;

ShellEnvironment::ShellEnvironment()
    : m_data("XDG_DATA_HOME", (m_root.path() / "data").string())
    , m_config("XDG_CONFIG_HOME", (m_root.path() / "config").string())
    , m_bundle("KORVANE_BUNDLE", (m_root.path() / "Korvane_KorvaneCore.bundle").string()) {
    m_root.write("Korvane_KorvaneCore.bundle/Resources/config/rules.json",
                 readFile(fixture("rules/valid.json")));
    fs::create_directories(m_root.path() / "Korvane_KorvaneCore.bundle/Resources/entities");
    fs::create_directories(configDir());
}

fs::path ShellEnvironment::supportDir() const {
    return SettingsIO::supportDir();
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
    if (dismissed) {
        event.dismissedAt = raisedAt;
    }
    event.notified = true;
    event.notifiedSeverity = severity;
    return event;
}

} // namespace korvane::test
