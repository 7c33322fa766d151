#include "store/EventsFile.hpp"

#include "model/JsonRead.hpp"
#include "runtime/FileIO.hpp"
#include "store/JsonWriter.hpp"
#include "store/RecordReader.hpp"

#include <simdjson.h>

#include <array>
#include <system_error>

namespace korvane::EventsFile {

namespace {

using simdjson::dom::element;

constexpr std::array<std::string_view, 3> listKeys{"events", "raw", "history"};
enum List : std::size_t { eventsList, rawList, historyList };

// Decodes records one at a time, so that one that does not decode costs only itself, and
// remembers the first reason and the counts.
class Collector {
public:
    void note(std::string reason) {
        if (!m_reason) {
            m_reason = std::move(reason);
        }
    }
    void lose(std::string reason) {
        note(std::move(reason));
        ++m_lost;
    }

    // The record at `index` of `list`, added to contents when it decodes.
    void record(Contents& contents, List list, std::size_t index, element value) {
        try {
            if (list == rawList) {
                contents.raw.push_back(RecordReader::rawItem(value));
            } else {
                (list == eventsList ? contents.events : contents.history)
                    .push_back(RecordReader::event(value));
            }
            ++m_kept;
        } catch (const DecodeError& error) {
            lose(std::string(listKeys[list]) + "[" + std::to_string(index) + "]: " + error.what());
        }
    }

    void list(Contents& contents, List list, element value) {
        simdjson::dom::array array;
        if (value.get(array) != simdjson::SUCCESS) {
            note("\"" + std::string(listKeys[list]) + "\" must be an array");
            return;
        }
        std::size_t index = 0;
        for (const element item : array) {
            record(contents, list, index++, item);
        }
    }

    std::optional<Problem> problem() const {
        if (!m_reason) {
            return std::nullopt;
        }
        return Problem{Problem::Kind::damaged, *m_reason, m_lost, m_kept};
    }
    std::size_t lost() const { return m_lost; }
    std::size_t kept() const { return m_kept; }

private:
    std::optional<std::string> m_reason;
    std::size_t m_lost = 0;
    std::size_t m_kept = 0;
};

Loaded decodeDocument(element root) {
    simdjson::dom::object object;
    if (root.get(object) != simdjson::SUCCESS) {
        return {{}, Problem{Problem::Kind::damaged, "the events file must be a JSON object"}};
    }
    // The last of a repeated key counts, as in any parsed document.
    std::array<std::optional<element>, 3> lists;
    for (const auto field : object) {
        for (std::size_t i = 0; i < listKeys.size(); ++i) {
            if (field.key == listKeys[i]) {
                lists[i] = field.value.is_null() ? std::nullopt : std::optional(field.value);
            }
        }
    }
    Loaded loaded;
    Collector collector;
    for (const List list : {eventsList, rawList}) {
        if (lists[list]) {
            collector.list(loaded.contents, list, *lists[list]);
        } else {
            collector.note("missing key \"" + std::string(listKeys[list]) + "\"");
        }
    }
    if (lists[historyList]) {
        collector.list(loaded.contents, historyList, *lists[historyList]);
    } else {
        loaded.contents.history = loaded.contents.events;
    }
    loaded.problem = collector.problem();
    return loaded;
}

// A record of a text that is not JSON as a whole: an object directly inside one of the lists.
struct Span {
    List list;
    std::size_t index;
    std::string_view text;
};

struct Scan {
    std::vector<Span> records;
    std::array<bool, 3> listSeen{};
    bool endsEarly = false;
};

std::optional<List> listNamed(std::string_view key) {
    for (std::size_t i = 0; i < listKeys.size(); ++i) {
        if (key == listKeys[i]) {
            return List(i);
        }
    }
    return std::nullopt;
}

// Finds the records by the brackets and quotes alone, up to where the text ends, so that a file
// cut short keeps everything before the cut.
Scan scanRecords(std::string_view text) {
    Scan scan;
    int depth = 0;
    std::string_view lastKey; // the last string at depth 1
    // The list open at depth 1, when one is.
    bool inList = false;
    List list = eventsList;
    std::size_t recordStart = std::string_view::npos;
    std::array<std::size_t, 3> counts{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t start = ++i;
            while (i < text.size() && text[i] != '"') {
                i += text[i] == '\\' ? 2 : 1;
            }
            if (i >= text.size()) {
                break;
            }
            if (depth == 1) {
                lastKey = text.substr(start, i - start);
            }
        } else if (c == '{' || c == '[') {
            if (depth == 1 && c == '[') {
                const auto named = listNamed(lastKey);
                inList = named.has_value();
                if (named) {
                    list = *named;
                    scan.listSeen[list] = true;
                }
            } else if (depth == 2 && c == '{' && inList) {
                recordStart = i;
            }
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
            if (depth == 2 && c == '}' && recordStart != std::string_view::npos) {
                scan.records.push_back(
                    {list, counts[list]++, text.substr(recordStart, i + 1 - recordStart)});
                recordStart = std::string_view::npos;
            } else if (depth <= 1) {
                inList = false;
            }
        }
    }
    scan.endsEarly = depth > 0;
    return scan;
}

Loaded salvage(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return {{}, Problem{Problem::Kind::broken, "the file is empty"}};
    }
    const Scan scan = scanRecords(text);
    Loaded loaded;
    Collector collector;
    simdjson::dom::parser parser;
    for (const Span& span : scan.records) {
        element value;
        if (parser.parse(span.text.data(), span.text.size()).get(value) != simdjson::SUCCESS) {
            collector.lose(std::string(listKeys[span.list]) + "[" + std::to_string(span.index) +
                           "] is not valid JSON");
            continue;
        }
        collector.record(loaded.contents, span.list, span.index, value);
    }
    if (!scan.listSeen[historyList]) {
        loaded.contents.history = loaded.contents.events;
    }
    loaded.problem = Problem{Problem::Kind::broken,
                             scan.endsEarly ? "the file ends early" : "it is not valid JSON",
                             collector.lost(), collector.kept()};
    return loaded;
}

Loaded decodePadded(simdjson::padded_string_view text) {
    // A byte order mark is not JSON, but readers before this one skipped it.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        const std::size_t skip = byteOrderMark.size();
        text = simdjson::padded_string_view(text.data() + skip, text.size() - skip,
                                            text.capacity() - skip);
    }
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS) {
        return salvage(text);
    }
    return decodeDocument(root);
}

// Writing, with the keys of each object in sorted order as the file has always had them.

void writeItem(JsonWriter& out, const RawItem& item) {
    out.raw(R"({"id":)");
    out.string(item.id);
    out.raw(R"(,"meta":{)");
    bool first = true;
    for (const auto& [key, value] : item.meta) {
        out.raw(first ? "" : ",");
        first = false;
        out.string(key);
        out.raw(":");
        out.string(value);
    }
    out.raw(R"(},"published":)");
    out.date(item.published);
    out.raw(R"(,"sourceID":)");
    out.string(item.sourceID);
    out.raw(R"(,"sourceName":)");
    out.string(item.sourceName);
    out.raw(R"(,"summary":)");
    out.string(item.summary);
    out.raw(R"(,"tier":)");
    out.string(SourceTierInfo::rawValue(item.tier));
    out.raw(R"(,"title":)");
    out.string(item.title);
    out.raw(R"(,"url":)");
    out.string(item.url);
    out.raw("}");
}

void writeStrings(JsonWriter& out, const std::vector<std::string>& list) {
    out.raw("[");
    for (std::size_t i = 0; i < list.size(); ++i) {
        out.raw(i == 0 ? "" : ",");
        out.string(list[i]);
    }
    out.raw("]");
}

void writeBreakdown(JsonWriter& out, const ScoreBreakdown& breakdown) {
    out.raw(R"({"caps":)");
    writeStrings(out, breakdown.caps);
    out.raw(R"(,"confirmationMultiplier":)");
    out.number(breakdown.confirmationMultiplier);
    out.raw(R"(,"floors":)");
    writeStrings(out, breakdown.floors);
    out.raw(R"(,"geoMultiplier":)");
    out.number(breakdown.geoMultiplier);
    out.raw(R"(,"lines":[)");
    for (std::size_t i = 0; i < breakdown.lines.size(); ++i) {
        out.raw(i == 0 ? R"({"label":)" : R"(,{"label":)");
        out.string(breakdown.lines[i].label);
        out.raw(R"(,"points":)");
        out.number(breakdown.lines[i].points);
        out.raw("}");
    }
    out.raw(R"(],"severity":)");
    out.integer(SeverityInfo::rawValue(breakdown.severity));
    out.raw(R"(,"subtotal":)");
    out.number(breakdown.subtotal);
    out.raw(R"(,"total":)");
    out.number(breakdown.total);
    out.raw(R"(,"whyLine":)");
    out.string(breakdown.whyLine);
    out.raw("}");
}

void writeItems(JsonWriter& out, const std::vector<RawItem>& items) {
    out.raw("[");
    for (std::size_t i = 0; i < items.size(); ++i) {
        out.raw(i == 0 ? "" : ",");
        writeItem(out, items[i]);
    }
    out.raw("]");
}

void writeEvent(JsonWriter& out, const CyberEvent& event) {
    out.raw(R"({"breakdown":)");
    writeBreakdown(out, event.breakdown);
    out.raw(R"(,"confirmation":)");
    out.string(ConfirmationInfo::rawValue(event.confirmation));
    if (event.country) {
        out.raw(R"(,"country":)");
        out.string(*event.country);
    }
    out.raw(R"(,"dismissed":)");
    out.boolean(event.dismissed);
    if (event.dismissedAt) {
        out.raw(R"(,"dismissedAt":)");
        out.date(*event.dismissedAt);
    }
    out.raw(R"(,"firstSeen":)");
    out.date(event.firstSeen);
    out.raw(R"(,"headline":)");
    out.string(event.headline);
    out.raw(R"(,"id":)");
    out.string(event.id);
    if (event.lastReminderAt) {
        out.raw(R"(,"lastReminderAt":)");
        out.date(*event.lastReminderAt);
    }
    out.raw(R"(,"lastUpdated":)");
    out.date(event.lastUpdated);
    out.raw(R"(,"notified":)");
    out.boolean(event.notified);
    if (event.notifiedSeverity) {
        out.raw(R"(,"notifiedSeverity":)");
        out.integer(SeverityInfo::rawValue(*event.notifiedSeverity));
    }
    out.raw(R"(,"raisedAt":)");
    out.date(event.raisedAt);
    out.raw(R"(,"sources":)");
    writeItems(out, event.sources);
    out.raw(R"(,"summary":)");
    out.string(event.summary);
    out.raw(R"(,"url":)");
    out.string(event.url);
    out.raw("}");
}

void writeEvents(JsonWriter& out, const std::vector<CyberEvent>& events) {
    out.raw("[");
    for (std::size_t i = 0; i < events.size(); ++i) {
        out.raw(i == 0 ? "" : ",");
        writeEvent(out, events[i]);
    }
    out.raw("]");
}

} // namespace

Loaded decodeTolerant(std::string_view text) {
    const simdjson::padded_string padded(text.data(), text.size());
    return decodePadded(padded);
}

Contents decode(std::string_view text) {
    Loaded loaded = decodeTolerant(text);
    if (loaded.problem) {
        throw DecodeError(loaded.problem->reason);
    }
    return std::move(loaded.contents);
}

std::string encode(const std::vector<CyberEvent>& events, const std::vector<RawItem>& raw,
                   const std::vector<CyberEvent>& history) {
    std::string text;
    JsonWriter out(text);
    out.raw(R"({"events":)");
    writeEvents(out, events);
    out.raw(R"(,"history":)");
    writeEvents(out, history);
    out.raw(R"(,"raw":)");
    writeItems(out, raw);
    out.raw("}");
    return text;
}

Loaded load(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = FileIO::read(path, simdjson::SIMDJSON_PADDING);
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) {
            return {};
        }
        return {{}, Problem{Problem::Kind::unreadable, error.code().message()}};
    }
    return decodePadded(simdjson::padded_string_view(bytes.data(), bytes.size(), bytes.capacity()));
}

void write(const std::filesystem::path& path, const std::vector<CyberEvent>& events,
           const std::vector<RawItem>& raw, const std::vector<CyberEvent>& history) {
    FileIO::replaceAtomically(path, encode(events, raw, history));
}

bool save(const std::filesystem::path& path, const std::vector<CyberEvent>& events,
          const std::vector<RawItem>& raw, const std::vector<CyberEvent>& history) {
    try {
        write(path, events, raw, history);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace korvane::EventsFile
