#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

using Json = nlohmann::json;

// A document that does not have the shape its reader requires; what() names the problem.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Compact JSON text; invalid UTF-8 in strings becomes U+FFFD so remote text never makes a save
// fail.
std::string compactText(const Json& value);

// Strict readers: a missing key, a null or a value of another JSON type throws DecodeError.
namespace JsonRead {
const Json& object(const Json& value, std::string_view what);
const Json& field(const Json& object, std::string_view key);
// Absent or null gives nullptr.
const Json* optionalField(const Json& object, std::string_view key);
std::string string(const Json& object, std::string_view key);
double number(const Json& object, std::string_view key);
long long integer(const Json& object, std::string_view key);
bool boolean(const Json& object, std::string_view key);
std::vector<std::string> stringList(const Json& object, std::string_view key);

std::string asString(const Json& value, std::string_view key);
double asNumber(const Json& value, std::string_view key);
bool asBoolean(const Json& value, std::string_view key);
std::vector<std::string> asStringList(const Json& value, std::string_view key);
} // namespace JsonRead

} // namespace korvane
