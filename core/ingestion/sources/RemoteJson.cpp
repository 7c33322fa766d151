/*
 * Provides lenient accessors for JSON from remote services and turns parse failures into readable
 * status text. member finds a key only inside an object, and each typed getter returns null unless
 * the member has the right type, so a malformed element is skipped instead of thrown on. parse
 * repairs invalid UTF-8 before parsing. notJSONMessage sorts a failed body into incomplete JSON,
 * invalid JSON, or another kind of content sniffed from its first bytes.
 */
#include "ingestion/sources/RemoteJson.hpp"

#include "fetch/URL.hpp"
#include "text/UTF8.hpp"

#include <algorithm>

namespace korvane::RemoteJson {

namespace {

const Json* member(const Json& value, std::string_view key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
    // The returned pointer points inside value, so it is valid only while value is alive and
    // unchanged.
    return found == value.end() ? nullptr : &*found;
}

} // namespace

Json parse(std::string_view body) {
    // Invalid bytes can only stand inside strings of an otherwise valid document: JSON's own
    // syntax is ASCII.
    if (!UTF8::isValid(body)) {
        return Json::parse(UTF8::repaired(body));
    }
    return Json::parse(body);
}

bool isArrayOfObjects(const Json& value) {
    // all_of is true on an empty range, so [] passes.
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

const Json* object(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found != nullptr && found->is_object() ? found : nullptr;
}

const Json* arrayOfObjects(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found != nullptr && isArrayOfObjects(*found) ? found : nullptr;
}

const std::string* string(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    // This points at the string held in the document, not at a copy.
    return found != nullptr && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

bool isTrue(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    // A string "true" or the number 1 counts as false here.
    return found != nullptr && found->is_boolean() && found->get<bool>();
}

namespace {

bool containsNoCase(std::string_view text, std::string_view lowerNeedle) {
    // Only the text side is lower-cased, and only for ASCII, so the needle must already be
    // lower-case.
    const auto found = std::search(
        text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
    return found != text.end();
}

// Control bytes other than white space mark data that is not text.
bool looksBinary(std::string_view head) {
    return std::any_of(head.begin(), head.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    });
}

// What a body that is no JSON holds, judged from its start.
std::string_view kindOf(std::string_view body) {
    // A UTF-8 byte order mark is dropped so it cannot hide a leading "<".
    if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
    }
    // For an all-blank body find_first_not_of gives npos, and min clamps it to the size, so the
    // whole body is removed and it reports "an empty answer".
    body.remove_prefix(std::min(body.size(), body.find_first_not_of(" \t\r\n")));
    const std::string_view head = body.substr(0, 1024);
    if (head.empty()) {
        return "an empty answer";
    }
    // A body opening with "<" is called HTML when "<html" or "<!doctype html" appears in its first
    // 1024 bytes, and XML otherwise.
    if (head.front() == '<') {
        return containsNoCase(head, "<html") || containsNoCase(head, "<!doctype html")
                   ? "an HTML page"
                   : "an XML document";
    }
    return looksBinary(head) ? "binary data" : "plain text";
}

} // namespace

std::string notJSONMessage(std::string_view body, std::size_t errorByte, std::string_view url) {
    const auto parts = URL::parse(url);
    // The whole URL is used when it does not parse or has no host.
    const std::string host(parts && !parts->host.empty() ? std::string_view(parts->host) : url);
    // Unlike kindOf, no byte order mark is skipped here, so a body led by one never counts as
    // JSON-shaped.
    const std::size_t start = body.find_first_not_of(" \t\r\n");
    const bool jsonShaped =
        start != std::string_view::npos && (body[start] == '{' || body[start] == '[');
    // An error position past the end of the body is read as a JSON document that stopped early.
    if (jsonShaped && errorByte > body.size()) {
        return "Incomplete JSON document from " + host;
    }
    if (jsonShaped) {
        return "Invalid JSON document from " + host + " (at byte " + std::to_string(errorByte) +
               ")";
    }
    return "Not a JSON document (got " + std::string(kindOf(body)) + ") from " + host;
}

} // namespace korvane::RemoteJson
