/*
 * Saves the ids of the last listing as lastListing.json in the data folder, and turns a short
 * numeric argument back into one of those ids.
 */
#include "ShortNumbers.hpp"
#include "Messages.hpp"

#include "model/JsonRead.hpp"
#include "runtime/FileIO.hpp"

#include <algorithm>
#include <cctype>

namespace korvane::ShortNumbers {

namespace {

const char* const fileName = "lastListing.json";

// A missing or unparsable file, a missing "ids" array or any id that is not a string gives
// nullopt, which is treated as no list.
std::optional<std::vector<std::string>> load(const std::filesystem::path& folder) {
    const auto text = FileIO::readAll(folder / fileName);
    if (!text) {
        return std::nullopt;
    }
    const Json json = Json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("ids") || !json["ids"].is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> ids;
    for (const Json& id : json["ids"]) {
        if (!id.is_string()) {
            return std::nullopt;
        }
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

bool isNumber(const std::string& text) {
    // At most 9 digits, so stoul cannot overflow.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

bool save(const std::filesystem::path& folder, const std::vector<std::string>& ids) {
    std::error_code ignored;
    // Directory errors are ignored; the result of the write decides.
    std::filesystem::create_directories(folder, ignored);
    const Json json = {{"ids", ids}};
    return FileIO::writeAtomically(folder / fileName,
                                   json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Resolved resolve(const std::filesystem::path& folder, const std::string& argument) {
    if (!isNumber(argument)) {
        return {argument, ""};
    }
    const auto ids = load(folder);
    if (!ids) {
        return {std::nullopt, std::string(Messages::noNumberedList)};
    }
    const std::size_t number = std::stoul(argument);
    // Numbers count from 1: with 5 ids, "3" names the third, while "0" and "6" name nothing.
    if (number == 0 || number > ids->size()) {
        return {std::nullopt, message(Messages::noSuchNumber, argument, ids->size())};
    }
    return {(*ids)[number - 1], ""};
}

} // namespace korvane::ShortNumbers
