#include "ingestion/sources/RemoteJson.hpp"

#include "text/UTF8.hpp"

#include <algorithm>

namespace korvane::RemoteJson {

namespace {

const Json* member(const Json& value, std::string_view key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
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
    return found != nullptr && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

bool isTrue(const Json& value, std::string_view key) {
    const Json* found = member(value, key);
    return found != nullptr && found->is_boolean() && found->get<bool>();
}

} // namespace korvane::RemoteJson
