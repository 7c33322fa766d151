#include "fetch/FeedParser.hpp"

#include "fetch/FetchErrors.hpp"
#include "fetch/XmlEncoding.hpp"
#include "text/Base64.hpp"
#include "text/DateParsing.hpp"
#include "text/TextClean.hpp"
#include "text/UTF8.hpp"

#include <expat.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace korvane {

namespace {

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using XmlParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

// The value of the encoding declaration at the start of data, or absent.
std::optional<std::string_view> declaredEncoding(std::string_view data) {
    if (!data.starts_with("<?xml")) {
        return std::nullopt;
    }
    const std::string_view declaration = data.substr(0, data.find("?>"));
    const auto key = declaration.find("encoding");
    if (key == std::string_view::npos) {
        return std::nullopt;
    }
    const auto quote = declaration.find_first_of("\"'", key);
    const auto close = quote == std::string_view::npos
                           ? std::string_view::npos
                           : declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return declaration.substr(quote + 1, close - quote - 1);
}

// Whether expat will read data as UTF-8: no UTF-16 byte order or pattern, and no declaration of
// another encoding. Aliases such as "utf8", which expat does not know, count as UTF-8.
bool readsAsUTF8(std::string_view data) {
    if (data.starts_with("\xEF\xBB\xBF")) {
        return true;
    }
    if (data.size() >= 2 && (data.starts_with("\xFE\xFF") || data.starts_with("\xFF\xFE") ||
                             data[0] == '\0' || data[1] == '\0')) {
        return false;
    }
    const auto encoding = declaredEncoding(data);
    return !encoding || ucnv_compareNames(std::string(*encoding).c_str(), "UTF-8") == 0;
}

const XML_Char* attribute(const XML_Char** attributes, std::string_view name) {
    for (; *attributes; attributes += 2) {
        if (name == attributes[0]) {
            return attributes[1];
        }
    }
    return nullptr;
}

bool isEntry(std::string_view name) {
    return name == "item" || name == "entry";
}

bool isFeedRoot(std::string_view name) {
    return name == "rss" || name == "feed" || name == "RDF" || name.ends_with(":RDF");
}

// The name without its namespace prefix.
std::string_view localName(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

// An Atom text construct whose content is base64: Atom 0.3 says so with mode="base64"; Atom 1.0
// with a media type that is neither text nor XML.
bool isBase64(const XML_Char** attributes) {
    if (const XML_Char* mode = attribute(attributes, "mode")) {
        return std::string_view(mode) == "base64";
    }
    const XML_Char* rawType = attribute(attributes, "type");
    if (!rawType) {
        return false;
    }
    const std::string type = asciiLowered(rawType);
    const std::string_view media = std::string_view(type).substr(0, type.find(';'));
    return media.find('/') != std::string_view::npos && !media.starts_with("text/") &&
           !media.ends_with("+xml") && !media.ends_with("/xml");
}

// Base64 text as UTF-8; anything that does not decode to text is no text.
std::string decodedText(std::string_view base64) {
    std::optional<std::string> bytes = Base64::decode(base64);
    return bytes && UTF8::isValid(*bytes, UTF8::Controls::refused) ? std::move(*bytes)
                                                                   : std::string();
}

// The summary alternatives, in order of preference whatever their order in the document.
constexpr std::array<std::string_view, 7> summaryNames = {
    "description", "summary", "content", "content:encoded", "xhtml:body", "body", "dc:description"};
constexpr std::size_t summaryLimit = 400;

// The handler of one document's events.
class Delegate {
public:
    // repairs: the offsets in the parsed bytes where invalid bytes were replaced, in order.
    Delegate(XML_Parser parser, std::span<const std::size_t> repairs)
        : m_parser(parser)
        , m_repairs(repairs) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &guarded<&Delegate::start>, &guarded<&Delegate::end>);
        // CDATA sections arrive through the same handler, already UTF-8.
        XML_SetCharacterDataHandler(parser, &guarded<&Delegate::characters>);
    }

    // The document read so far; rethrows a failure of a handler.
    ParsedFeed finish() {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
        return std::move(m_feed);
    }

private:
    // Exceptions must not unwind through expat: the first one stops the parser and is kept.
    template <auto Handler, typename... Args>
    static void XMLCALL guarded(void* user, Args... args) {
        auto& self = *static_cast<Delegate*>(user);
        try {
            (self.*Handler)(args...);
        } catch (...) {
            self.m_failure = std::current_exception();
            XML_StopParser(self.m_parser, XML_FALSE);
        }
    }

    void start(const XML_Char* rawName, const XML_Char** attributes) {
        const std::string_view name(rawName);
        if (!m_sawRoot) {
            m_sawRoot = true;
            m_feed.hasFeedRoot = isFeedRoot(name);
        }
        if (m_inFeedTitle) {
            return; // markup inside the feed's title adds only its text
        }
        if (m_keepsMarkup) {
            // A child of a field that holds markup becomes a tag of its text, so the cleaning
            // sees paragraphs and scripts as it would in escaped HTML.
            ++m_depth;
            m_text.append("<").append(localName(name)).append(">");
            return;
        }
        m_text.clear();
        if (isEntry(name)) {
            beginEntry(name, attributes);
            return;
        }
        // The feed's own title: the first one outside the entries (an image's comes later).
        m_inFeedTitle = !m_cur && name == "title" && m_feed.title.empty();
        // Only the entry's own children are its fields: an Atom source's title, id and links
        // describe another feed.
        if (!m_cur || ++m_depth != 1) {
            return;
        }
        if (name == "link") {
            if (const XML_Char* href = attribute(attributes, "href")) {
                const XML_Char* rel = attribute(attributes, "rel");
                if (std::string_view(rel ? rel : "alternate") == "alternate" && !m_atomLinkAlt) {
                    m_atomLinkAlt = href;
                }
            }
        } else if (name == "source") {
            if (const XML_Char* url = attribute(attributes, "url")) {
                m_sourceURL = url;
            }
        }
        const bool atomText = m_atom && (name == "title" || name == "summary" || name == "content");
        m_keepsMarkup = atomText || name == "xhtml:body" || name == "body";
        m_base64 = atomText && isBase64(attributes);
    }

    void beginEntry(std::string_view name, const XML_Char** attributes) {
        m_cur.emplace();
        m_atom = name == "entry";
        m_depth = 0;
        m_summaryCandidates = {};
        m_dcTitle.reset();
        m_atomLinkAlt.reset();
        m_sourceURL.reset();
        const XML_Char* about = attribute(attributes, "rdf:about");
        m_about = about ? std::optional<std::string>(about) : std::nullopt;
        if (!m_repairs.empty()) {
            m_entryStart = std::size_t(XML_GetCurrentByteIndex(m_parser));
            m_entryStartTagEnd = m_entryStart + std::size_t(XML_GetCurrentByteCount(m_parser));
        }
    }

    void characters(const XML_Char* text, int length) {
        // Text outside an entry is cleared at the entry's start tag before anyone reads it.
        if (m_cur || m_inFeedTitle) {
            m_text.append(text, std::size_t(length));
        }
    }

    void end(const XML_Char* rawName) {
        if (!m_cur) {
            if (m_inFeedTitle && std::string_view(rawName) == "title") {
                m_feed.title = TextClean::plain(TextClean::trimmed(m_text));
                m_inFeedTitle = false;
                m_text.clear();
            }
            return;
        }
        const std::string_view name(rawName);
        if (m_keepsMarkup && m_depth > 1) {
            --m_depth;
            m_text.append("</").append(localName(name)).append(">");
            return;
        }
        if (m_depth == 0) {
            finishEntry(); // only the entry's own end tag closes at this depth
        } else if (m_depth-- == 1) {
            readField(name);
            m_keepsMarkup = false;
            m_base64 = false;
        }
        m_text.clear();
    }

    void readField(std::string_view name) {
        std::string decoded;
        std::string_view value = TextClean::trimmed(m_text);
        if (m_base64) {
            decoded = decodedText(value);
            value = decoded;
        }
        ParsedEntry& cur = *m_cur;
        const auto summary = std::find(summaryNames.begin(), summaryNames.end(), name);
        if (name == "title") {
            if (cur.title.empty()) {
                cur.title = TextClean::plain(value);
            }
        } else if (name == "dc:title") {
            if (!m_dcTitle || m_dcTitle->empty()) {
                m_dcTitle = value;
            }
        } else if (name == "link") {
            if (!value.empty() && cur.link.empty()) {
                cur.link = value;
            }
        } else if (name == "guid" || name == "id") {
            if (cur.guid.empty()) {
                cur.guid = value;
            }
        } else if (summary != summaryNames.end()) {
            auto& candidate = m_summaryCandidates[std::size_t(summary - summaryNames.begin())];
            if (!candidate) {
                candidate = value;
            }
        } else if (name == "pubDate" || name == "published" || name == "dc:date" ||
                   name == "issued") {
            if (const auto date = DateParsing::parse(value)) {
                cur.published = date;
            }
        } else if (name == "updated" || name == "modified") {
            // Never replaces a publication date.
            if (!cur.published) {
                cur.published = DateParsing::parse(value);
            }
        } else if (name == "source") {
            if (!value.empty()) {
                cur.publisher = TextClean::plain(value);
            }
            if (m_sourceURL) {
                cur.publisherURL = std::move(m_sourceURL);
            }
            m_sourceURL.reset();
        }
    }

    void finishEntry() {
        ParsedEntry& cur = *m_cur;
        if (cur.link.empty() && m_atomLinkAlt) {
            cur.link = std::move(*m_atomLinkAlt);
        }
        if (cur.link.empty() && cur.guid.empty() && m_about) {
            cur.guid = std::move(*m_about);
        }
        if (cur.title.empty() && m_dcTitle) {
            cur.title = TextClean::plain(*m_dcTitle);
        }
        // The first alternative with something to say beyond the title.
        for (const auto& candidate : m_summaryCandidates) {
            if (!candidate) {
                continue;
            }
            std::string summary = TextClean::plain(*candidate, summaryLimit);
            if (!summary.empty() && summary != cur.title) {
                cur.summary = std::move(summary);
                break;
            }
        }
        if (holdsRepair()) {
            ++m_feed.unreadableEntries;
        } else {
            m_feed.entries.push_back(std::move(cur));
        }
        m_cur.reset();
    }

    // Whether bytes replaced before parsing lie in the entry, its tags included.
    bool holdsRepair() const {
        if (m_repairs.empty()) {
            return false;
        }
        const auto end =
            std::max(m_entryStartTagEnd, std::size_t(XML_GetCurrentByteIndex(m_parser)) +
                                             std::size_t(XML_GetCurrentByteCount(m_parser)));
        const auto first = std::lower_bound(m_repairs.begin(), m_repairs.end(), m_entryStart);
        return first != m_repairs.end() && *first < end;
    }

    XML_Parser m_parser;
    std::span<const std::size_t> m_repairs;
    ParsedFeed m_feed;
    bool m_sawRoot = false;
    bool m_inFeedTitle = false;
    std::optional<ParsedEntry> m_cur;
    bool m_atom = false;        // an Atom entry, whose text constructs may hold markup
    int m_depth = 0;            // elements open inside the current entry
    bool m_keepsMarkup = false; // the open field keeps its child elements as tags
    bool m_base64 = false;      // the open field is base64
    std::size_t m_entryStart = 0;
    std::size_t m_entryStartTagEnd = 0;
    std::string m_text;
    std::array<std::optional<std::string>, summaryNames.size()> m_summaryCandidates;
    std::optional<std::string> m_dcTitle;
    std::optional<std::string> m_about;
    std::optional<std::string> m_sourceURL;
    std::optional<std::string> m_atomLinkAlt;
    std::exception_ptr m_failure;
};

// Why expat stopped, in words, for a document that is a feed.
std::string breakOffText(XML_Parser parser, std::size_t size) {
    const std::string line = std::to_string(XML_GetCurrentLineNumber(parser));
    if (XML_GetCurrentByteIndex(parser) >= XML_Index(size)) {
        return "feed cut off at line " + line;
    }
    return "XML error at line " + line + ", " + XML_ErrorString(XML_GetErrorCode(parser));
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// Lower case by Unicode rules, the same in every locale.
std::string lowered(std::string_view text) {
    if (isAscii(text)) {
        return asciiLowered(text);
    }
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string counted(std::size_t count, std::string_view what) {
    return std::to_string(count) + (count == 1 ? " entry " : " entries ") + std::string(what);
}

} // namespace

namespace FeedParser {

ParsedFeed read(std::string_view data) {
    // Bytes expat would stop at are replaced first, so a broken entry costs only itself.
    std::vector<std::size_t> repairs;
    std::string repaired;
    const bool utf8 = readsAsUTF8(data);
    if (utf8 && !UTF8::isValid(data, UTF8::Controls::refused)) {
        repaired = UTF8::repaired(data, UTF8::Controls::refused, &repairs);
        data = repaired;
    }
    // Naming UTF-8 overrides a declaration with an alias expat does not know.
    const XmlParser parser(XML_ParserCreate(utf8 ? "UTF-8" : nullptr));
    if (!parser) {
        throw std::bad_alloc();
    }
    std::optional<std::string> refusedEncoding;
    XmlEncoding::acceptSingleByteEncodings(parser.get(), &refusedEncoding);
    Delegate delegate(parser.get(), repairs);
    // One call for the whole document when it fits expat's int length (always, in practice).
    const std::size_t size = data.size();
    bool last;
    bool failed = false;
    do {
        const std::size_t chunk = std::min<std::size_t>(data.size(), INT_MAX);
        last = chunk == data.size();
        if (XML_Parse(parser.get(), data.data(), int(chunk), last) != XML_STATUS_OK) {
            failed = true; // keep what was read before the error
            break;
        }
        data.remove_prefix(chunk);
    } while (!last);
    ParsedFeed feed = delegate.finish();
    if (failed && XML_GetErrorCode(parser.get()) == XML_ERROR_UNKNOWN_ENCODING) {
        feed.unsupportedEncoding = refusedEncoding.value_or("unknown");
    } else if (failed && feed.hasFeedRoot) {
        feed.breakOff = breakOffText(parser.get(), size);
    }
    return feed;
}

std::vector<ParsedEntry> parse(std::string_view data) {
    return read(data).entries;
}

FeedItems toItems(std::vector<ParsedEntry> entries, std::string_view sourceID,
                  std::string_view sourceName, SourceTier tier,
                  const std::vector<std::string>& keywordFilter, bool official, TimePoint now) {
    constexpr std::size_t titleFromSummaryLength = 140;
    std::vector<std::string> keywords;
    for (const auto& keyword : keywordFilter) {
        keywords.push_back(lowered(keyword));
    }
    FeedItems out;
    for (ParsedEntry& entry : entries) {
        std::string title = entry.title.empty()
                                ? TextClean::prefix(entry.summary, titleFromSummaryLength)
                                : entry.title;
        if (title.empty()) {
            ++out.untitledEntries;
            continue;
        }
        if (!keywords.empty()) {
            const std::string text = lowered(title + " " + entry.summary);
            if (std::none_of(keywords.begin(), keywords.end(), [&](const std::string& keyword) {
                    return text.find(keyword) != std::string::npos;
                })) {
                continue;
            }
        }
        Meta meta;
        if (entry.publisher) {
            meta["publisher"] = *entry.publisher;
        }
        if (entry.publisherURL) {
            meta["publisherURL"] = *entry.publisherURL;
        }
        if (official) {
            meta["official"] = "1";
        }
        const std::string& key = !entry.guid.empty()   ? entry.guid
                                 : !entry.link.empty() ? entry.link
                                                       : title;
        std::string id = std::string(sourceID) + ":" + key;
        std::string url = entry.link.empty() ? entry.guid : entry.link;
        out.items.push_back(RawItem{std::move(id), std::string(sourceID), std::string(sourceName),
                                    tier, std::move(title), std::move(entry.summary),
                                    std::move(url), entry.published.value_or(now),
                                    std::move(meta)});
    }
    return out;
}

std::vector<RawItem> rawItems(std::string_view data, std::string_view sourceID,
                              std::string_view sourceName, SourceTier tier,
                              const std::vector<std::string>& keywordFilter, bool official,
                              TimePoint now) {
    return toItems(parse(data), sourceID, sourceName, tier, keywordFilter, official, now).items;
}

void requireReadable(const ParsedFeed& feed) {
    if (feed.unsupportedEncoding) {
        throw HTTPError("Unsupported feed encoding " + *feed.unsupportedEncoding);
    }
    if (!feed.entries.empty()) {
        return;
    }
    if (feed.unreadableEntries > 0) {
        throw HTTPError("Feed text is not valid UTF-8");
    }
    if (feed.breakOff) {
        throw HTTPError("Unreadable feed: " + *feed.breakOff);
    }
}

std::optional<std::string> lossNote(const ParsedFeed& feed, std::size_t untitledEntries) {
    std::string note;
    const auto add = [&](const std::string& part) { note += note.empty() ? part : "; " + part; };
    if (untitledEntries > 0) {
        add(counted(untitledEntries, "without a title or link skipped"));
    }
    if (feed.unreadableEntries > 0) {
        add(counted(feed.unreadableEntries, "with unreadable text skipped"));
    }
    if (feed.breakOff) {
        add("later entries lost: " + *feed.breakOff);
    }
    if (note.empty()) {
        return std::nullopt;
    }
    if (note.front() >= 'a' && note.front() <= 'z') {
        note.front() = char(note.front() - 'a' + 'A');
    }
    return note;
}

} // namespace FeedParser

} // namespace korvane
