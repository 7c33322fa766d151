/*
 * Reads and writes OPML feed lists and plans an import from them. parse feeds the whole document
 * to expat once; its start-element handler rejects a root other than opml and collects each
 * outline carrying an xmlUrl into a Reading. write emits an OPML 2.0 document with every attribute
 * escaped. plan filters parsed feeds against the existing list and against each other, summary
 * turns the plan into one sentence, and titled and titlesAfter move between bare URLs and the
 * stored title table.
 */
#include "fetch/OPML.hpp"

#include "fetch/URL.hpp"
#include "fetch/XmlEncoding.hpp"

#include <algorithm>
#include <climits>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <type_traits>

namespace korvane::OPML {

namespace {

// Lets XmlParser free the expat parser on every exit from parse, thrown ones included.
struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using XmlParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

// Returns a view into text without outer blanks, tabs, CR or LF; an all-blank text gives an empty
// view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool sameLetters(std::string_view a, std::string_view b) {
    // The four-iterator equal makes texts of different length unequal; letters compare by ASCII
    // case only.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Readers differ in the letter case of attribute names ("xmlUrl", "xmlURL", "xmlurl").
std::optional<std::string> attribute(const XML_Char** attributes, std::string_view name) {
    // Expat passes name/value pairs ending with a null name; the first name that matches wins, and
    // its value is trimmed.
    for (; *attributes; attributes += 2) {
        if (sameLetters(attributes[0], name)) {
            return std::string(trimmed(attributes[1]));
        }
    }
    return std::nullopt;
}

// Shared with startElement through expat's user data; the parser is kept so the handler can stop
// it.
struct Reading {
    XML_Parser parser = nullptr;
    bool sawRoot = false;
    std::string wrongRoot;
    std::vector<Feed> feeds;
};

void XMLCALL startElement(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<Reading*>(user);
    const std::string_view element(name);
    // The first element seen is the root; stopping on a wrong one makes XML_Parse fail, so its
    // name is kept for a clearer message.
    if (!reading.sawRoot) {
        reading.sawRoot = true;
        if (element != "opml") {
            reading.wrongRoot = element;
            XML_StopParser(reading.parser, XML_FALSE);
        }
        return;
    }
    if (element != "outline") {
        return;
    }
    std::optional<std::string> url = attribute(attributes, "xmlUrl");
    if (!url) {
        return; // a folder of outlines, or a plain link
    }
    // An empty or missing title falls back to text; with neither the feed keeps an empty title.
    std::string title = attribute(attributes, "title").value_or("");
    if (title.empty()) {
        title = attribute(attributes, "text").value_or("");
    }
    reading.feeds.push_back({std::move(*url), std::move(title)});
}

// Escapes text for an attribute in double quotes; tab, LF and CR become character references
// because attribute normalisation would turn them into spaces.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            // The other control characters cannot appear in XML 1.0 at all.
            if (static_cast<unsigned char>(c) >= 0x20) {
                out += c;
            }
        }
    }
}

// RFC 822, as OPML dates are written: "Sun, 01 Mar 2026 12:00:00 GMT", in English whatever the
// locale.
std::string rfc822(TimePoint time) {
    // Fixed English names, since strftime's %a and %b follow the locale.
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // Broken down in UTC, so the "GMT" suffix holds.
    gmtime_r(&seconds, &parts);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %d %s GMT", days[parts.tm_wday], parts.tm_mday,
                  months[parts.tm_mon], parts.tm_year + 1900, clock);
    return text;
}

bool acceptableAddress(const std::string& url) {
    const auto parts = URL::parse(url);
    return parts && (parts->scheme == "http" || parts->scheme == "https") && !parts->host.empty();
}

// counted(1, "feed", "feeds") gives "1 feed"; counted(0, ...) gives "0 feeds".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace

std::vector<Feed> parse(std::string_view document) {
    const XmlParser parser(XML_ParserCreate(nullptr));
    if (!parser) {
        throw std::bad_alloc();
    }
    XmlEncoding::acceptSingleByteEncodings(parser.get());
    Reading reading;
    reading.parser = parser.get();
    XML_SetUserData(parser.get(), &reading);
    XML_SetStartElementHandler(parser.get(), &startElement);
    // XML_Parse takes an int length, so larger documents are refused before parsing.
    if (document.size() > std::size_t(INT_MAX)) {
        throw FormatError("Not a valid OPML file: too large");
    }
    const XML_Status status =
        XML_Parse(parser.get(), document.data(), int(document.size()), XML_TRUE);
    // Checked before status, since stopping on a wrong root also makes status an error.
    if (!reading.wrongRoot.empty()) {
        throw FormatError("Not an OPML file: the document is <" + reading.wrongRoot +
                          ">, not <opml>");
    }
    if (status != XML_STATUS_OK) {
        throw FormatError("Not a valid OPML file: " +
                          std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) +
                          " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get())));
    }
    return std::move(reading.feeds);
}

std::string write(const std::vector<Feed>& feeds, TimePoint created) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<opml version=\"2.0\">\n"
                      "  <head>\n"
                      "    <title>KorvaneDock feeds</title>\n"
                      "    <dateCreated>" +
                      rfc822(created) +
                      "</dateCreated>\n"
                      "  </head>\n"
                      "  <body>\n";
    for (const Feed& feed : feeds) {
        out += "    <outline type=\"rss\" text=\"";
        appendEscaped(out, feed.title);
        out += "\" title=\"";
        appendEscaped(out, feed.title);
        out += "\" xmlUrl=\"";
        appendEscaped(out, feed.url);
        out += "\"/>\n";
    }
    out += "  </body>\n</opml>\n";
    return out;
}

std::vector<Feed> titled(const std::vector<std::string>& urls, const FeedTitles::Titles& titles) {
    std::vector<Feed> feeds;
    feeds.reserve(urls.size());
    for (const std::string& url : urls) {
        std::string title;
        if (const auto stored = titles.find(url); stored != titles.end()) {
            title = stored->second;
        } else if (const auto parts = URL::parse(url); parts && !parts->host.empty()) {
            title = parts->host;
        } else {
            title = url;
        }
        feeds.push_back({url, std::move(title)});
    }
    return feeds;
}

ImportPlan plan(const std::vector<Feed>& feeds, const std::vector<std::string>& existing) {
    const std::set<std::string, std::less<>> known(existing.begin(), existing.end());
    std::set<std::string, std::less<>> taken;
    ImportPlan result;
    for (const Feed& feed : feeds) {
        const std::string url(trimmed(feed.url));
        // Order matters: a bad address is reported first, then one already known, then a repeat
        // within the file; of two new entries for the same URL the first is added and the second
        // skipped as listed twice.
        if (!acceptableAddress(url)) {
            result.skipped.push_back({url, "not an http or https address"});
        } else if (known.contains(url)) {
            result.skipped.push_back({url, "already in the list"});
        } else if (!taken.insert(url).second) {
            result.skipped.push_back({url, "listed twice in the file"});
        } else {
            result.added.push_back({url, feed.title});
        }
    }
    return result;
}

std::string summary(const ImportPlan& plan) {
    std::string text = "Added " + counted(plan.added.size(), "feed", "feeds");
    if (plan.skipped.empty()) {
        return text + ".";
    }
    // Reasons in the order they first occur.
    std::vector<std::pair<std::string, std::size_t>> reasons;
    for (const Skipped& skipped : plan.skipped) {
        const auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& entry) {
            return entry.first == skipped.reason;
        });
        if (it == reasons.end()) {
            reasons.emplace_back(skipped.reason, 1);
        } else {
            ++it->second;
        }
    }
    // With 3 added and skips of two already known and one repeat: "Added 3 feeds; skipped 3 (2
    // already in the list, 1 listed twice in the file)."
    text += "; skipped " + std::to_string(plan.skipped.size()) + " (";
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        text += (i > 0 ? ", " : "") + std::to_string(reasons[i].second) + " " + reasons[i].first;
    }
    return text + ").";
}

FeedTitles::Titles titlesAfter(const ImportPlan& plan, const std::vector<std::string>& feeds,
                               const FeedTitles::Titles& stored) {
    FeedTitles::Titles titles;
    // Stored titles survive only for URLs still in feeds; titles of dropped URLs are left out of
    // the result.
    for (const std::string& feed : feeds) {
        if (const auto it = stored.find(feed); it != stored.end()) {
            titles.insert(*it);
        }
    }
    for (const Feed& feed : plan.added) {
        // A non-empty imported title replaces any stored one for the same URL; an empty one leaves
        // it as it was.
        if (!feed.title.empty()) {
            titles[feed.url] = feed.title;
        }
    }
    return titles;
}

} // namespace korvane::OPML
