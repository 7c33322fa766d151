#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Links from remote sources are opened only as web pages: a file:, javascript: or custom-scheme
// link in a feed must not reach a local handler.
namespace korvane::WebLink {

// The URL when the text is a valid http or https address, else absent.
std::optional<QUrl> parse(const QString& text);

} // namespace korvane::WebLink
