#pragma once

#include <string>

namespace korvane::ArticleLink {

// Only web links are offered or opened: incident links come from remote feeds, and another
// scheme could start any handler on the machine.
bool isOpenable(const std::string& url);

} // namespace korvane::ArticleLink
