/*
 * Loads and saves the events document, a JSON object whose "events", "raw" and "history" lists
 * hold records, plus an optional "seen" list. Loading goes through decodePadded: it strips a byte
 * order mark and then runs decodeDocument on simdjson's on-demand parser. A list record that fails
 * to decode is counted as lost while the others are kept. When the text is not JSON as a whole,
 * BrokenJson sends it to salvage, which finds records by brackets and quotes and parses each one
 * alone. Saving writes the text by hand through JsonWriter and hands it to
 * FileIO::replaceAtomically.
 */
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

namespace od = simdjson::ondemand;
using RecordReader::BrokenJson;

// The order here matches the List enum, so a List indexes both this array and the reads array in
// decodeDocument.
constexpr std::array<std::string_view, 3> listKeys{"events", "raw", "history"};
enum List : std::size_t { eventsList, rawList, historyList };

// Any key other than the three list names gives nullopt, "seen" included.
std::optional<List> listNamed(std::string_view key) {
    for (std::size_t i = 0; i < listKeys.size(); ++i) {
        if (key == listKeys[i]) {
            return List(i);
        }
    }
    return std::nullopt;
}

// One of the lists as read: each record that does not decode costs only itself.
struct ListRead {
    // Set when the key appeared with a non-null value; a null value resets the whole read, so the
    // list then counts as absent.
    bool present = false;
    std::optional<std::string> firstError;
    std::size_t lost = 0;
    std::size_t kept = 0;
};

// A non-array value leaves records untouched and only sets firstError. Any other simdjson error
// throws BrokenJson, which sends the whole text to salvage.
template <typename T, typename Decode>
ListRead readList(od::value value, List list, std::vector<T>& records, Decode decode) {
    ListRead read;
    read.present = true;
    od::array array;
    const auto error = value.get_array().get(array);
    if (error == simdjson::INCORRECT_TYPE) {
        RecordReader::validate(value);
        read.firstError = "\"" + std::string(listKeys[list]) + "\" must be an array";
        return read;
    }
    if (error) {
        throw BrokenJson(simdjson::error_message(error));
    }
    // A repeated key replaces the earlier list instead of appending to it.
    records.clear();
    // One pass over the brackets alone spares the list its copies as it grows.
    records.reserve(RecordReader::get(array.count_elements()));
    // The index counts kept and lost elements alike, so the reason names the element's place in
    // the file: a failing third element gives "events[2]: ...".
    std::size_t index = 0;
    for (auto element : array) {
        try {
            records.push_back(decode(RecordReader::get(std::move(element))));
            ++read.kept;
        } catch (const DecodeError& failure) {
            if (!read.firstError) {
                read.firstError = std::string(listKeys[list]) + "[" + std::to_string(index) +
                                  "]: " + failure.what();
            }
            ++read.lost;
        }
        ++index;
    }
    return read;
}

// What the lists cost, with the first reason in the order the lists were always checked.
std::optional<Problem> problemOf(const std::array<ListRead, 3>& reads) {
    std::optional<std::string> reason;
    std::size_t lost = 0;
    std::size_t kept = 0;
    for (const List list : {eventsList, rawList, historyList}) {
        const ListRead& read = reads[list];
        // History may be absent without a problem, because decodeDocument fills it from events.
        if (!reason && !read.present && list != historyList) {
            reason = "missing key \"" + std::string(listKeys[list]) + "\"";
        }
        if (!reason) {
            reason = read.firstError;
        }
        lost += read.lost;
        kept += read.kept;
    }
    if (!reason) {
        return std::nullopt;
    }
    return Problem{Problem::Kind::damaged, *reason, lost, kept};
}

// Unlike the three lists, a non-array "seen" or an entry that fails to decode is dropped silently
// and adds nothing to lost or to the problem.
std::vector<SeenItem> readSeen(od::value value) {
    std::vector<SeenItem> seen;
    od::array array;
    if (value.get_array().get(array)) {
        RecordReader::validate(value);
        return seen;
    }
    for (auto element : array) {
        try {
            seen.push_back(RecordReader::seenItem(RecordReader::get(std::move(element))));
        } catch (const DecodeError&) {
        }
    }
    return seen;
}

// Throws BrokenJson for text that is not JSON.
Loaded decodeDocument(simdjson::padded_string_view text) {
    od::parser parser;
    od::document document = RecordReader::get(parser.iterate(text));
    od::object root;
    const auto error = document.get_object().get(root);
    // A root that is valid JSON but not an object is reported as damaged with empty contents;
    // salvage is not tried.
    if (error == simdjson::INCORRECT_TYPE) {
        RecordReader::validate(document);
        return {{}, Problem{Problem::Kind::damaged, "the events file must be a JSON object"}};
    }
    if (error) {
        throw BrokenJson(simdjson::error_message(error));
    }
    Loaded loaded;
    Contents& contents = loaded.contents;
    std::array<ListRead, 3> reads;
    for (auto field : root) {
        const std::string_view key = RecordReader::get(field.unescaped_key());
        const auto list = listNamed(key);
        od::value value = RecordReader::get(field.value());
        if (key == "seen") {
            contents.seen = readSeen(value);
            continue;
        }
        // Keys other than the list names and "seen" are ignored without a problem.
        if (!list) {
            RecordReader::validate(value);
            continue;
        }
        // For the raw list this reference is bound but unused.
        auto& events = *list == eventsList ? contents.events : contents.history;
        // Of a repeated key the last counts, a null one too.
        if (RecordReader::get(value.is_null())) {
            // A null "history" thus ends up as a copy of events, while a null "events" or "raw" is
            // reported as a missing key.
            reads[*list] = {};
            *list == rawList ? contents.raw.clear() : events.clear();
        } else if (*list == rawList) {
            reads[*list] = readList(value, *list, contents.raw, RecordReader::rawItem);
        } else {
            reads[*list] = readList(value, *list, events, RecordReader::event);
        }
    }
    // Text after the closing brace makes the whole file broken and discards what was already
    // decoded, since salvage starts again from the text.
    if (!RecordReader::atEnd(document)) {
        throw BrokenJson("text after the end of the document");
    }
    // This runs after every field has been read, so history copies the final events list, whatever
    // repeats came before.
    if (!reads[historyList].present) {
        contents.history = contents.events;
    }
    loaded.problem = problemOf(reads);
    return loaded;
}

// A record of a text that is not JSON as a whole: an object directly inside one of the lists.
struct Span {
    List list;
    std::string_view text;
};

struct Scan {
    std::vector<Span> records;
    // Set when an array was opened under that list key at depth 1, even if it never closed.
    std::array<bool, 3> listSeen{};
    bool endsEarly = false;
};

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
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t start = ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash skips the next byte as well, so an escaped quote does not end the
                // string.
                i += text[i] == '\\' ? 2 : 1;
            }
            // An unterminated string stops the scan with depth still positive.
            if (i >= text.size()) {
                break;
            }
            if (depth == 1) {
                lastKey = text.substr(start, i - start);
            }
        } else if (c == '{' || c == '[') {
            // Every array opened at depth 1 decides inList again, so an array under any other key
            // turns record collection off.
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
            // Only a brace that closes a started record yields a span. Closing the list or the
            // root at depth 1 or less ends inList.
            if (depth == 2 && c == '}' && recordStart != std::string_view::npos) {
                scan.records.push_back({list, text.substr(recordStart, i + 1 - recordStart)});
                recordStart = std::string_view::npos;
            } else if (depth <= 1) {
                inList = false;
            }
        }
    }
    scan.endsEarly = depth > 0;
    return scan;
}

// The record of a span, added to its list; DecodeError or BrokenJson when it does not decode.
void addRecord(Contents& contents, const Span& span, simdjson::padded_string_view text,
               od::parser& parser) {
    // The span's padding is the rest of the buffer after it, so simdjson parses the record in
    // place without copying.
    const auto offset = static_cast<std::size_t>(span.text.data() - text.data());
    od::document document = RecordReader::get(parser.iterate(simdjson::padded_string_view(
        span.text.data(), span.text.size(), text.capacity() - offset)));
    // One parser serves every span; each record is decoded before the next iterate reuses the
    // parser.
    od::value value = RecordReader::get(document.get_value());
    if (span.list == rawList) {
        contents.raw.push_back(RecordReader::rawItem(value));
    } else {
        (span.list == eventsList ? contents.events : contents.history)
            .push_back(RecordReader::event(value));
    }
}

// The problem is always broken, even when every span decodes, and lost plus kept equals the number
// of spans found.
Loaded salvage(simdjson::padded_string_view text) {
    // Empty or whitespace-only text gets its own reason and no scan.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return {{}, Problem{Problem::Kind::broken, "the file is empty"}};
    }
    const Scan scan = scanRecords(text);
    Loaded loaded;
    std::size_t lost = 0;
    od::parser parser;
    for (const Span& span : scan.records) {
        try {
            addRecord(loaded.contents, span, text, parser);
        } catch (const DecodeError&) {
            ++lost;
        } catch (const BrokenJson&) {
            ++lost;
        }
    }
    // Same rule as decodeDocument: history comes from events only when no history array was opened
    // at all.
    if (!scan.listSeen[historyList]) {
        loaded.contents.history = loaded.contents.events;
    }
    loaded.problem = Problem{Problem::Kind::broken,
                             scan.endsEarly ? "the file ends early" : "it is not valid JSON", lost,
                             scan.records.size() - lost};
    return loaded;
}

Loaded decodePadded(simdjson::padded_string_view text) {
    // A byte order mark is not JSON, but readers before this one skipped it.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) {
        const std::size_t skip = byteOrderMark.size();
        // Capacity shrinks by the same amount as the size, so the padding still ends where the
        // buffer does.
        text = simdjson::padded_string_view(text.data() + skip, text.size() - skip,
                                            text.capacity() - skip);
    }
    try {
        return decodeDocument(text);
    } catch (const BrokenJson&) {
        return salvage(text);
    }
}

// Writing, with the keys of each object in sorted order as the file has always had them.

void writeItem(JsonWriter& out, const RawItem& item) {
    out.raw(R"({"id":)");
    out.string(item.id);
    out.raw(R"(,"meta":{)");
    bool first = true;
    for (const auto& [key, value] : item.meta) {
        // No separator goes before the first entry; the same pattern is used in writeList.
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
    out.string(SourceTierInfo::name(item.tier));
    out.raw(R"(,"title":)");
    out.string(item.title);
    out.raw(R"(,"url":)");
    out.string(item.url);
    out.raw("}");
}

// "[a,b,...]", each element written by writeOne.
template <class List, class WriteOne>
void writeList(JsonWriter& out, const List& list, WriteOne writeOne) {
    // Works for any container with size() and operator[], so it serves both plain and shared event
    // vectors.
    out.raw("[");
    for (std::size_t i = 0; i < list.size(); ++i) {
        out.raw(i == 0 ? "" : ",");
        writeOne(out, list[i]);
    }
    out.raw("]");
}

// Lets writeList take a plain function for lists of strings.
void writeString(JsonWriter& out, const std::string& text) {
    out.string(text);
}

void writeLine(JsonWriter& out, const ScoreLine& line) {
    out.raw(R"({"label":)");
    out.string(line.label);
    out.raw(R"(,"points":)");
    out.number(line.points);
    out.raw("}");
}

void writeBreakdown(JsonWriter& out, const ScoreBreakdown& breakdown) {
    out.raw(R"({"caps":)");
    writeList(out, breakdown.caps, writeString);
    out.raw(R"(,"confirmationMultiplier":)");
    out.number(breakdown.confirmationMultiplier);
    out.raw(R"(,"floors":)");
    writeList(out, breakdown.floors, writeString);
    out.raw(R"(,"geoMultiplier":)");
    out.number(breakdown.geoMultiplier);
    out.raw(R"(,"lines":)");
    writeList(out, breakdown.lines, writeLine);
    out.raw(R"(,"severity":)");
    // Severity is written as its number, while tier and confirmation are written by name.
    out.integer(SeverityInfo::number(breakdown.severity));
    out.raw(R"(,"subtotal":)");
    out.number(breakdown.subtotal);
    out.raw(R"(,"total":)");
    out.number(breakdown.total);
    out.raw(R"(,"whyLine":)");
    out.string(breakdown.whyLine);
    out.raw("}");
}

void writeEvent(JsonWriter& out, const CyberEvent& event) {
    out.raw(R"({"breakdown":)");
    writeBreakdown(out, event.breakdown);
    out.raw(R"(,"confirmation":)");
    out.string(ConfirmationInfo::name(event.confirmation));
    // Optional fields that are absent leave no key at all rather than a null.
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
    // Only true is written, so a false value leaves no key.
    if (event.heldBack) {
        out.raw(R"(,"heldBack":true)");
    }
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
    if (event.notifiedAt) {
        out.raw(R"(,"notifiedAt":)");
        out.date(*event.notifiedAt);
    }
    if (event.notifiedSeverity) {
        out.raw(R"(,"notifiedSeverity":)");
        out.integer(SeverityInfo::number(*event.notifiedSeverity));
    }
    out.raw(R"(,"raisedAt":)");
    out.date(event.raisedAt);
    if (event.seenScore) {
        out.raw(R"(,"seenScore":{"breakdown":)");
        writeBreakdown(out, event.seenScore->breakdown);
        out.raw(R"(,"sourceCount":)");
        // The count is widened to long long because that is what JsonWriter::integer takes.
        out.integer(static_cast<long long>(event.seenScore->sourceCount));
        out.raw("}");
    }
    if (event.snoozedUntil) {
        out.raw(R"(,"snoozedUntil":)");
        out.date(*event.snoozedUntil);
    }
    out.raw(R"(,"sources":)");
    writeList(out, event.sources, writeItem);
    out.raw(R"(,"summary":)");
    out.string(event.summary);
    out.raw(R"(,"url":)");
    out.string(event.url);
    out.raw("}");
}

// Lets encodeWith use one event writer for SharedEvents. The pointer is dereferenced without a
// check, so it must not be null.
void writeSharedEvent(JsonWriter& out, const std::shared_ptr<const CyberEvent>& event) {
    writeEvent(out, *event);
}

void writeSeen(JsonWriter& out, const SeenItem& seen) {
    out.raw(R"({"firstSeen":)");
    out.date(seen.firstSeen);
    out.raw(R"(,"id":)");
    out.string(seen.id);
    out.raw(R"(,"lastSeen":)");
    out.date(seen.lastSeen);
    out.raw("}");
}

} // namespace

Loaded decodeTolerant(std::string_view text) {
    // simdjson needs padding after the bytes, which a plain string_view lacks, so the text is
    // copied into a padded_string first.
    const simdjson::padded_string padded(text.data(), text.size());
    return decodePadded(padded);
}

// Any problem throws, so empty text throws too ("the file is empty"); the contents are not
// returned in that case.
Contents decode(std::string_view text) {
    Loaded loaded = decodeTolerant(text);
    if (loaded.problem) {
        throw DecodeError(loaded.problem->reason);
    }
    return std::move(loaded.contents);
}

namespace {

// Keys come out in sorted order. "seen" is written only when non-empty, so such a file looks like
// one that never had the key.
template <class Events, class WriteEvent>
std::string encodeWith(const Events& events, const std::vector<RawItem>& raw, const Events& history,
                       const std::vector<SeenItem>& seen, WriteEvent writeOneEvent) {
    std::string text;
    JsonWriter out(text);
    out.raw(R"({"events":)");
    writeList(out, events, writeOneEvent);
    out.raw(R"(,"history":)");
    writeList(out, history, writeOneEvent);
    out.raw(R"(,"raw":)");
    writeList(out, raw, writeItem);
    if (!seen.empty()) {
        out.raw(R"(,"seen":)");
        writeList(out, seen, writeSeen);
    }
    out.raw("}");
    return text;
}

} // namespace

std::string encode(const std::vector<CyberEvent>& events, const std::vector<RawItem>& raw,
                   const std::vector<CyberEvent>& history, const std::vector<SeenItem>& seen) {
    return encodeWith(events, raw, history, seen, writeEvent);
}

std::string encodeShared(const SharedEvents& events, const std::vector<RawItem>& raw,
                         const SharedEvents& history, const std::vector<SeenItem>& seen) {
    return encodeWith(events, raw, history, seen, writeSharedEvent);
}

Loaded load(const std::filesystem::path& path) {
    std::string bytes;
    try {
        // The extra capacity of SIMDJSON_PADDING lets decodePadded parse the bytes in place; the
        // view below passes bytes.capacity() for that reason.
        bytes = FileIO::read(path, simdjson::SIMDJSON_PADDING);
    } catch (const std::system_error& error) {
        // A missing file gives default contents with no problem. Any other read error becomes an
        // unreadable problem carrying the system's message.
        if (error.code() == std::errc::no_such_file_or_directory) {
            return {};
        }
        return {{}, Problem{Problem::Kind::unreadable, error.code().message()}};
    }
    return decodePadded(simdjson::padded_string_view(bytes.data(), bytes.size(), bytes.capacity()));
}

void write(const std::filesystem::path& path, const std::vector<CyberEvent>& events,
           const std::vector<RawItem>& raw, const std::vector<CyberEvent>& history,
           const std::vector<SeenItem>& seen) {
    FileIO::replaceAtomically(path, encode(events, raw, history, seen));
}

void writeShared(const std::filesystem::path& path, const SharedEvents& events,
                 const std::vector<RawItem>& raw, const SharedEvents& history,
                 const std::vector<SeenItem>& seen) {
    FileIO::replaceAtomically(path, encodeShared(events, raw, history, seen));
}

// Passes no "seen" list, so files saved this way have no "seen" key. Only std::system_error is
// turned into false; any other exception propagates.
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
