/*
 * Reads settings.json from a folder on top of the caller's defaults and writes it back atomically.
 * read turns an absent file into the defaults and hands the bytes to decode; a file that cannot be
 * read or parsed gives the defaults and one problem keyed "". open also keeps a problem file
 * beside itself and then rewrites it.
 */
#include "model/SettingsIO.hpp"

#include "runtime/FileIO.hpp"

#include <system_error>

namespace korvane::SettingsIO {

namespace {

Loaded wholeFileRefused(const Settings& defaults, std::string reason) {
    // One problem with the empty key, and keptAs absent.
    return {defaults, {{{"", std::move(reason)}}, std::nullopt}};
}

} // namespace

Loaded decode(std::string_view bytes, const Settings& defaults) {
    // No callback, and exceptions off: bad JSON comes back as a discarded value instead of
    // throwing.
    const Json json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded()) {
        return wholeFileRefused(defaults, "it is not valid JSON");
    }
    if (!json.is_object()) {
        return wholeFileRefused(defaults, "it is not a JSON object");
    }
    Loaded loaded;
    loaded.settings = Settings::fromJson(json, defaults, &loaded.report.problems);
    return loaded;
}

Loaded read(const std::filesystem::path& folder, const Settings& defaults) {
    const std::filesystem::path path = folder / fileName;
    std::error_code error;
    // symlink_status counts a dangling link as present, so it fails in readAll. If the status
    // cannot be known, exists() returns false and the file is treated as absent.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        return {defaults, {}};
    }
    const auto bytes = FileIO::readAll(path);
    if (!bytes) {
        return wholeFileRefused(defaults, "the file cannot be read");
    }
    return decode(*bytes, defaults);
}

Loaded open(const std::filesystem::path& folder, const Settings& defaults, TimePoint now) {
    Loaded loaded = read(folder, defaults);
    // Empty means the file was absent or fine, so nothing is kept or rewritten.
    if (loaded.report.empty()) {
        return loaded;
    }
    try {
        loaded.report.keptAs = FileIO::keepBeside(folder / fileName, FileIO::unreadableTag(now));
    } catch (const std::system_error&) {
        return loaded; // not kept, so not written over
    }
    // The result of saveTo is not checked here.
    saveTo(folder, loaded.settings);
    return loaded;
}

Settings loadFrom(const std::filesystem::path& folder, const Settings& defaults) {
    return read(folder, defaults).settings;
}

bool saveTo(const std::filesystem::path& folder, const Settings& settings) {
    return FileIO::writeAtomically(folder / fileName, compactText(settings.toJson()));
}

} // namespace korvane::SettingsIO
