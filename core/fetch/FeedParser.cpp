#include "fetch/FeedParser.hpp"

#include "text/DateParsing.hpp"
#include "text/TextClean.hpp"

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
#include <type_traits>

namespace korvane {

namespace {

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using XmlParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself. For any other declared encoding it
// asks for a table of the 256 byte values; ICU's converters fill it for single-byte encodings
// (windows-1252, KOI8-R, ISO-8859-x...). Multibyte ones are refused and the document gives no
// entries.
int XMLCALL mapSingleByteEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    UErrorCode status = U_ZERO_ERROR;
    // An empty name would open ICU's default converter.
    const Converter converter(*name ? ucnv_open(name, &status) : nullptr);
    if (!converter || U_FAILURE(status) || ucnv_getMaxCharSize(converter.get()) != 1) {
        return XML_STATUS_ERROR;
    }
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    for (int byte = 0; byte < 256; ++byte) {
        const char in = char(byte);
        std::array<UChar, 4> out{};
        UErrorCode byteStatus = U_ZERO_ERROR;
        const int32_t length =
            ucnv_toUChars(converter.get(), out.data(), int32_t(out.size()), &in, 1, &byteStatus);
        const bool single = U_SUCCESS(byteStatus) && length == 1 && !U16_IS_SURROGATE(out[0]);
        info->map[byte] = single ? int(out[0]) : -1; // -1: not a character of this encoding
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return U_SUCCESS(status) ? XML_STATUS_OK : XML_STATUS_ERROR;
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

// The summary alternatives, in order of preference whatever their order in the document.
constexpr std::array<std::string_view, 4> summaryNames = {"description", "summary",
                                                          "content:encoded", "content"};
constexpr std::size_t summaryLimit = 400;

// The handler of one document's events.
class Delegate {
public:
    explicit Delegate(XML_Parser parser)
        : m_parser(parser) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &guarded<&Delegate::start>, &guarded<&Delegate::end>);
        // CDATA sections arrive through the same handler, already UTF-8.
        XML_SetCharacterDataHandler(parser, &guarded<&Delegate::characters>);
    }

    // The entries completed so far; rethrows a failure of a handler.
    std::vector<ParsedEntry> finish() {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
        return std::move(m_entries);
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
        if (isEntry(name)) {
            m_cur.emplace();
            m_summaryCandidates = {};
            m_atomLinkAlt.reset();
            m_sourceURL.reset();
        }
        m_text.clear();
        if (!m_cur) {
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
    }

    void characters(const XML_Char* text, int length) {
        // Text outside an entry is cleared at the entry's start tag before anyone reads it.
        if (m_cur) {
            m_text.append(text, std::size_t(length));
        }
    }

    void end(const XML_Char* rawName) {
        if (!m_cur) {
            return;
        }
        const std::string_view name(rawName);
        const std::string_view value = TextClean::trimmed(m_text);
        ParsedEntry& cur = *m_cur;
        const auto summary = std::find(summaryNames.begin(), summaryNames.end(), name);
        if (name == "title") {
            if (cur.title.empty()) {
                cur.title = TextClean::plain(value);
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
        } else if (name == "pubDate" || name == "published" || name == "dc:date") {
            if (const auto date = DateParsing::parse(value)) {
                cur.published = date;
            }
        } else if (name == "updated") {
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
        } else if (isEntry(name)) {
            finishEntry();
        }
        m_text.clear();
    }

    void finishEntry() {
        ParsedEntry& cur = *m_cur;
        if (cur.link.empty() && m_atomLinkAlt) {
            cur.link = std::move(*m_atomLinkAlt);
        }
        const auto raw = std::find_if(m_summaryCandidates.begin(), m_summaryCandidates.end(),
                                      [](const auto& candidate) { return candidate.has_value(); });
        if (raw != m_summaryCandidates.end()) {
            cur.summary = TextClean::plain(**raw, summaryLimit);
        }
        if (cur.summary == cur.title) {
            cur.summary.clear();
        }
        m_entries.push_back(std::move(cur));
        m_cur.reset();
    }

    XML_Parser m_parser;
    std::vector<ParsedEntry> m_entries;
    std::optional<ParsedEntry> m_cur;
    std::string m_text;
    std::array<std::optional<std::string>, summaryNames.size()> m_summaryCandidates;
    std::optional<std::string> m_sourceURL;
    std::optional<std::string> m_atomLinkAlt;
    std::exception_ptr m_failure;
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// Lower case by Unicode rules, the same in every locale.
std::string lowered(std::string_view text) {
    std::string out;
    if (isAscii(text)) {
        out.resize(text.size());
        std::transform(text.begin(), text.end(), out.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        return out;
    }
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

} // namespace

namespace FeedParser {

std::vector<ParsedEntry> parse(std::string_view data) {
    const XmlParser parser(XML_ParserCreate(nullptr));
    if (!parser) {
        throw std::bad_alloc();
    }
    XML_SetUnknownEncodingHandler(parser.get(), &mapSingleByteEncoding, nullptr);
    Delegate delegate(parser.get());
    // One call for the whole document when it fits expat's int length (always, in practice).
    bool last;
    do {
        const std::size_t chunk = std::min<std::size_t>(data.size(), INT_MAX);
        last = chunk == data.size();
        if (XML_Parse(parser.get(), data.data(), int(chunk), last) != XML_STATUS_OK) {
            break; // keep what was read before the error
        }
        data.remove_prefix(chunk);
    } while (!last);
    return delegate.finish();
}

std::vector<RawItem> rawItems(std::string_view data, std::string_view sourceID,
                              std::string_view sourceName, SourceTier tier,
                              const std::vector<std::string>& keywordFilter, bool official,
                              TimePoint now) {
    constexpr std::size_t titleFromSummaryLength = 140;
    std::vector<std::string> keywords;
    for (const auto& keyword : keywordFilter) {
        keywords.push_back(lowered(keyword));
    }
    std::vector<RawItem> items;
    for (ParsedEntry& entry : parse(data)) {
        std::string title = entry.title.empty()
                                ? TextClean::prefix(entry.summary, titleFromSummaryLength)
                                : entry.title;
        if (title.empty()) {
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
        items.push_back(RawItem{std::move(id), std::string(sourceID), std::string(sourceName), tier,
                                std::move(title), std::move(entry.summary), std::move(url),
                                entry.published.value_or(now), std::move(meta)});
    }
    return items;
}

} // namespace FeedParser

} // namespace korvane
