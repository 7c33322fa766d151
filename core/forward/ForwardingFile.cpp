/*
 * Turns the forwarding target list into forwarding.json and back. decode parses in two stages: a
 * fault in the document as a whole yields no targets, while a fault in one target drops only that
 * target and is counted. read adds the cases of a missing or unreadable file. takeOver also
 * renames a damaged file aside and narrows the file's permissions. save serialises every target
 * and writes the file atomically with mode ownerOnly.
 */
#include "forward/ForwardingFile.hpp"

#include "model/JsonRead.hpp"
#include "runtime/FileIO.hpp"

#include <algorithm>
#include <system_error>

namespace korvane::ForwardingFile {

namespace {

constexpr unsigned ownerOnly = 0600;

// The label in lower case; minimumFromName compares against the same function, so written names
// always read back.
std::string minimumName(Severity severity) {
    std::string name(SeverityInfo::label(severity));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

Severity minimumFromName(const std::string& name) {
    for (const Severity severity : SeverityInfo::allCases) {
        if (minimumName(severity) == name) {
            return severity;
        }
    }
    // Thrown DecodeErrors are caught per target in decode, dropping only that target.
    throw DecodeError("\"minimum\" must be low, medium, high or critical");
}

// A missing key gives nullopt, but a present value that is not an ISO 8601 date rejects the whole
// target.
std::optional<TimePoint> optionalTime(const Json& object, std::string_view key) {
    const Json* value = JsonRead::optionalField(object, key);
    if (!value) {
        return std::nullopt;
    }
    const auto time = IsoDate::parse(JsonRead::asString(*value, key));
    if (!time) {
        throw DecodeError("\"" + std::string(key) + "\" must be an ISO 8601 date");
    }
    return time;
}

// url, kind and minimum are required; lastError and the two times are optional.
ForwardTarget targetFromJson(const Json& json) {
    JsonRead::object(json, "a target");
    ForwardTarget target;
    target.url = JsonRead::string(json, "url");
    const auto kind = ForwardKindInfo::fromName(JsonRead::string(json, "kind"));
    if (!kind) {
        throw DecodeError("\"kind\" must be ntfy, webhook, slack or discord");
    }
    target.kind = *kind;
    target.minimum = minimumFromName(JsonRead::string(json, "minimum"));
    if (const Json* error = JsonRead::optionalField(json, "lastError")) {
        target.lastError = JsonRead::asString(*error, "lastError");
    }
    target.lastErrorAt = optionalTime(json, "lastErrorAt");
    target.lastSentAt = optionalTime(json, "lastSentAt");
    return target;
}

// Absent optional fields are left out rather than written as null, matching how targetFromJson
// reads them.
Json toJson(const ForwardTarget& target) {
    Json json = {{"url", target.url},
                 {"kind", ForwardKindInfo::name(target.kind)},
                 {"minimum", minimumName(target.minimum)}};
    if (target.lastError) {
        json["lastError"] = *target.lastError;
    }
    if (target.lastErrorAt) {
        json["lastErrorAt"] = IsoDate::format(*target.lastErrorAt);
    }
    if (target.lastSentAt) {
        json["lastSentAt"] = IsoDate::format(*target.lastSentAt);
    }
    return json;
}

Contents decode(const std::string& bytes) {
    Contents contents;
    Json json;
    try {
        json = Json::parse(bytes);
        JsonRead::object(json, "forwarding.json");
        // contains is checked before json["targets"], which on a non-const object would insert the
        // key instead of failing.
        if (!json.contains("targets") || !json["targets"].is_array()) {
            throw DecodeError("\"targets\" must be a list");
        }
    } catch (const std::exception& error) {
        contents.damaged = true;
        contents.problem = std::string("forwarding.json could not be read (") + error.what() + ")";
        return contents;
    }
    std::size_t unreadable = 0;
    for (const Json& entry : json["targets"]) {
        try {
            contents.targets.push_back(targetFromJson(entry));
        } catch (const std::exception&) {
            ++unreadable;
        }
    }
    // For example, two bad entries give "2 forwarding targets in forwarding.json could not be read
    // and were left out".
    if (unreadable > 0) {
        contents.damaged = true;
        contents.problem = std::to_string(unreadable) +
                           (unreadable == 1 ? " forwarding target" : " forwarding targets") +
                           " in forwarding.json could not be read and " +
                           (unreadable == 1 ? "was" : "were") + " left out";
    }
    return contents;
}

} // namespace

Contents read(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / fileName;
    std::error_code error;
    // exists returns false on error too, so a file that cannot be checked counts as missing: empty
    // list, no problem, not damaged.
    if (!std::filesystem::exists(path, error)) {
        return {};
    }
    const auto bytes = FileIO::readAll(path);
    if (!bytes) {
        // Fields in order: no targets, the problem, damaged set.
        return {{}, "forwarding.json could not be read (no permission?)", true};
    }
    return decode(*bytes);
}

Contents takeOver(const std::filesystem::path& folder, TimePoint now) {
    Contents contents = read(folder);
    const std::filesystem::path path = folder / fileName;
    // Every path that sets damaged also sets problem, so the dereferences below have a value; a
    // damaged file keeps its permissions.
    if (contents.damaged) {
        try {
            const auto aside = FileIO::keepBeside(path, FileIO::unreadableTag(now));
            *contents.problem += "; the file is kept as " + aside.filename().string();
        } catch (const std::system_error&) {
            *contents.problem += "; it could not be set aside either";
        }
        return contents;
    }
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    using std::filesystem::perms;
    // Any group or other bit leads to owner read and write only; errors from status or permissions
    // are ignored.
    if (!error && (status.permissions() & (perms::group_all | perms::others_all)) != perms::none) {
        std::filesystem::permissions(path, perms::owner_read | perms::owner_write, error);
    }
    return contents;
}

bool save(const std::filesystem::path& folder, const std::vector<ForwardTarget>& targets) {
    Json list = Json::array();
    for (const ForwardTarget& target : targets) {
        list.push_back(toJson(target));
    }
    const Json document = {{"targets", std::move(list)}};
    // Indented by two spaces with a trailing newline; the replace handler substitutes invalid
    // UTF-8 instead of throwing.
    return FileIO::writeAtomically(
        folder / fileName, document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
        ownerOnly);
}

} // namespace korvane::ForwardingFile
