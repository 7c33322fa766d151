#pragma once

#include <expat.h>

namespace korvane::XmlEncoding {

// Lets the parser read documents declared in any single-byte encoding ICU knows (windows-1252,
// ISO-8859-15, KOI8-R...), beyond the UTF-8, UTF-16, ISO-8859-1 and US-ASCII that expat reads
// itself. A document in a multibyte encoding still fails with expat's "unknown encoding".
void acceptSingleByteEncodings(XML_Parser parser);

} // namespace korvane::XmlEncoding
