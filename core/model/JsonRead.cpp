/*
 * Strict JSON readers for stored data that throw DecodeError naming the key and the expected type.
 * The object-level getters look the key up with field, which treats null like a missing key, and
 * then convert through the as* functions. compactText writes JSON on one line.
 */
#include "model/JsonRead.hpp"

namespace korvane {

std::string compactText(const Json& value) {
    // An indent of -1 gives single-line output, and the replace handler writes U+FFFD for invalid
    // UTF-8 instead of throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace korvane

namespace korvane::JsonRead {

namespace {

[[noreturn]] void wrongType(std::string_view key, std::string_view expected) {
    // For example, key sourceCount and expected "a number" give "\"sourceCount\" must be a
    // number".
    throw DecodeError("\"" + std::string(key) + "\" must be " + std::string(expected));
}

} // namespace

const Json& object(const Json& value, std::string_view what) {
    if (!value.is_object()) {
        throw DecodeError(std::string(what) + " must be a JSON object");
    }
    return value;
}

const Json& field(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    // An explicit null counts as missing, so {"a": null} gives "missing key \"a\"".
    if (it == object.end() || it->is_null()) {
        throw DecodeError("missing key \"" + std::string(key) + "\"");
    }
    return *it;
}

const Json* optionalField(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    // Here a null value reads as absent, just like a missing key.
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::string asString(const Json& value, std::string_view key) {
    if (!value.is_string()) {
        wrongType(key, "a string");
    }
    return value.get<std::string>();
}

double asNumber(const Json& value, std::string_view key) {
    if (!value.is_number()) {
        wrongType(key, "a number");
    }
    return value.get<double>();
}

bool asBoolean(const Json& value, std::string_view key) {
    if (!value.is_boolean()) {
        wrongType(key, "a boolean");
    }
    return value.get<bool>();
}

std::vector<std::string> asStringList(const Json& value, std::string_view key) {
    if (!value.is_array()) {
        wrongType(key, "an array of strings");
    }
    std::vector<std::string> list;
    list.reserve(value.size());
    // A single non-string element fails the whole list, and no partial list is returned.
    for (const auto& element : value) {
        if (!element.is_string()) {
            wrongType(key, "an array of strings");
        }
        list.push_back(element.get<std::string>());
    }
    return list;
}

std::string string(const Json& object, std::string_view key) {
    return asString(field(object, key), key);
}

double number(const Json& object, std::string_view key) {
    return asNumber(field(object, key), key);
}

long long integer(const Json& object, std::string_view key) {
    const Json& value = field(object, key);
    // Only integer-typed JSON numbers pass, so 5 is read but 5.0 throws.
    if (!value.is_number_integer()) {
        wrongType(key, "an integer");
    }
    return value.get<long long>();
}

bool boolean(const Json& object, std::string_view key) {
    return asBoolean(field(object, key), key);
}

std::vector<std::string> stringList(const Json& object, std::string_view key) {
    return asStringList(field(object, key), key);
}

} // namespace korvane::JsonRead
