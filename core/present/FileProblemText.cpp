/*
 * Builds the sentences shown when the events file loads only partly or fails to save; load picks a
 * wording by the problem kind, pluralises counts through records, and appends where the original
 * was kept.
 */
#include "present/FileProblemText.hpp"

namespace korvane::FileProblemText {

namespace {

// Only a count of exactly one takes the singular: "1 record", but "0 records" and "3 records".
std::string records(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

} // namespace

std::string load(const std::filesystem::path& file, const EventsFile::Problem& problem,
                 const std::optional<std::filesystem::path>& keptAs) {
    const std::string name = file.string();
    std::string text;
    switch (problem.kind) {
    case EventsFile::Problem::Kind::unreadable:
        text = name + " could not be read (" + problem.reason +
               "), so the incidents saved in it are not shown.";
        break;
    case EventsFile::Problem::Kind::damaged:
        // With no lost records the damage is reported without a count; otherwise the verb agrees
        // with it, so 2 gives "2 records could not be read and were left out".
        text = problem.lostRecords == 0
                   ? name + " is damaged (" + problem.reason + "); the rest was read."
                   : name + " is damaged: " + records(problem.lostRecords) +
                         " could not be read and " + (problem.lostRecords == 1 ? "was" : "were") +
                         " left out (" + problem.reason + ").";
        break;
    case EventsFile::Problem::Kind::broken:
        text = name + " is damaged (" + problem.reason + "); " + records(problem.keptRecords) +
               " could still be read.";
        break;
    }
    // The note on the kept original follows whichever sentence the kind produced.
    if (keptAs) {
        text += " The original is kept as " + keptAs->string() + ".";
    }
    return text;
}

std::string save(const std::filesystem::path& file, const std::string& reason) {
    return "Could not save " + file.string() + ": " + reason + ".";
}

} // namespace korvane::FileProblemText
