#include "store/EventsFile.hpp"

#include "model/RecordJson.hpp"
#include "runtime/FileIO.hpp"

namespace korvane::EventsFile {

Contents decode(const std::string& text) {
    const Json json = Json::parse(text);
    JsonRead::object(json, "the events file");
    Contents contents;
    contents.events = RecordJson::eventsFromJson(JsonRead::field(json, "events"));
    contents.raw = RecordJson::rawItemsFromJson(JsonRead::field(json, "raw"));
    if (const Json* history = JsonRead::optionalField(json, "history")) {
        contents.history = RecordJson::eventsFromJson(*history);
    } else {
        contents.history = contents.events;
    }
    return contents;
}

std::string encode(const std::vector<CyberEvent>& events, const std::vector<RawItem>& raw,
                   const std::vector<CyberEvent>& history) {
    return compactText(Json{{"events", RecordJson::toJson(events)},
                            {"raw", RecordJson::toJson(raw)},
                            {"history", RecordJson::toJson(history)}});
}

std::optional<Contents> load(const std::filesystem::path& path) {
    const auto text = FileIO::readAll(path);
    if (!text) {
        return std::nullopt;
    }
    try {
        return decode(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool save(const std::filesystem::path& path, const std::vector<CyberEvent>& events,
          const std::vector<RawItem>& raw, const std::vector<CyberEvent>& history) {
    try {
        return FileIO::writeAtomically(path, encode(events, raw, history));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace korvane::EventsFile
