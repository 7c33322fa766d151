#pragma once

#include "runtime/Time.hpp"

#include <string>
#include <string_view>

namespace korvane {

// Compact JSON text appended to a string as it is produced, with no document in between. Values
// come out exactly as nlohmann-json's dump() prints them (strings with invalid UTF-8 repaired to
// U+FFFD, doubles in its shortest form), so files keep their bytes whichever writer made them.
// The caller writes the punctuation and keys with raw().
class JsonWriter {
public:
    explicit JsonWriter(std::string& out)
        : m_out(out) {}

    void raw(std::string_view text) { m_out.append(text); }
    // Quoted and escaped.
    void string(std::string_view value);
    // null for NaN and infinities.
    void number(double value);
    void integer(long long value);
    void boolean(bool value) { raw(value ? "true" : "false"); }
    // The events file's quoted date form, "2026-03-01T08:15:00Z".
    void date(TimePoint value);

private:
    std::string& m_out;
};

} // namespace korvane
