#pragma once

#include "model/SourceStatus.hpp"
#include "runtime/Time.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the popover's footer says of the sources' health after the last scan.
namespace korvane::SourceHealthText {

// Every source of the scan failed (and there was at least one).
bool offline(const std::vector<SourceStatus>& statuses);

// "3 of 44 sources failed" when some but not all failed; absent otherwise.
std::optional<std::string> failedLine(const std::vector<SourceStatus>& statuses);

// "Offline — showing what was known at 14:02", from the last time any source answered.
std::string offlineLine(std::optional<TimePoint> lastSuccess, TimePoint now,
                        std::string_view localeID = {});

} // namespace korvane::SourceHealthText
