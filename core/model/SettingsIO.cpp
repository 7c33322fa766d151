#include "model/SettingsIO.hpp"

#include "runtime/FileIO.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace korvane::SettingsIO {

namespace {

std::filesystem::path homeDir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/tmp";
}

std::filesystem::path dataHome() {
    // An XDG variable that is not an absolute path is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    return homeDir() / ".local" / "share";
}

} // namespace

std::filesystem::path supportDir() {
    const std::filesystem::path dir = dataHome() / "Korvane";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

Settings decode(std::string_view bytes) {
    try {
        return Settings::fromJson(Json::parse(bytes));
    } catch (const std::exception&) {
        return Settings();
    }
}

Settings loadFrom(const std::filesystem::path& folder) {
    const auto bytes = FileIO::readAll(folder / "settings.json");
    return bytes ? decode(*bytes) : Settings();
}

bool saveTo(const std::filesystem::path& folder, const Settings& settings) {
    return FileIO::writeAtomically(folder / "settings.json", compactText(settings.toJson()));
}

Settings load() {
    return loadFrom(supportDir());
}

void save(const Settings& settings) {
    saveTo(supportDir(), settings);
}

} // namespace korvane::SettingsIO
