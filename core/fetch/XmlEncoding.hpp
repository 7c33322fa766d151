#pragma once

#include <expat.h>

#include <optional>
#include <string>

namespace korvane::XmlEncoding {

// Lets the parser read documents declared in any single-byte encoding ICU knows (windows-1252,
// ISO-8859-15, KOI8-R...), beyond the UTF-8, UTF-16, ISO-8859-1 and US-ASCII that expat reads
// itself. A document in a multibyte encoding still fails with expat's "unknown encoding"; its name
// is kept in refused when given, so the caller can say which encoding it could not read. refused
// must outlive the parser.
void acceptSingleByteEncodings(XML_Parser parser, std::optional<std::string>* refused = nullptr);

} // namespace korvane::XmlEncoding
