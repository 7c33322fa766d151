#pragma once

#include "fetch/FetchErrors.hpp"
#include "model/JsonRead.hpp"

#include <optional>
#include <string>
#include <string_view>

// Lenient reading of JSON documents from remote services: a field that is missing or of another
// JSON type reads as absent, so one odd element is skipped instead of failing the whole document.
namespace korvane::RemoteJson {

// The document, with invalid UTF-8 in its strings replaced by U+FFFD; invalid JSON throws the
// parser's own error.
Json parse(std::string_view body);

// True for an array whose elements are all objects (an empty array included).
bool isArrayOfObjects(const Json& value);

// Members of an object; nullptr when value is not an object, the key is missing or the member
// has another type.
const Json* object(const Json& value, std::string_view key);
const Json* arrayOfObjects(const Json& value, std::string_view key);
const std::string* string(const Json& value, std::string_view key);
// A boolean member that is true; anything else counts as false.
bool isTrue(const Json& value, std::string_view key);

// Why body, which the parser failed on at byte errorByte, is no JSON document, in words for a
// status: "Not a JSON document (got an HTML page) from <host>", "Incomplete JSON document from
// <host>", ... host is the URL's host, or the URL when it has none.
std::string notJSONMessage(std::string_view body, std::size_t errorByte, std::string_view url);

// read(), which parses body as fetched from url; the parser's failure becomes an HTTPError in
// words (notJSONMessage).
template <class Read>
auto readFetched(std::string_view url, std::string_view body, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const Json::parse_error& error) {
        throw HTTPError(notJSONMessage(body, error.byte, url));
    }
}

} // namespace korvane::RemoteJson
