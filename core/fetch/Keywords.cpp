#include "fetch/Keywords.hpp"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace korvane::Keywords {

namespace {

const icu::RegexPattern& security() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            u"breach|hack|ransom|zero-day|0-day|exploit|CVE-|vulnerab|leak|attack|malware|outage|"
            u"stolen|compromis",
            UREGEX_CASE_INSENSITIVE, status));
        if (U_FAILURE(status)) {
            // A constant pattern that does not compile is a build defect.
            std::fprintf(stderr, "invalid keyword pattern: %s\n", u_errorName(status));
            std::abort();
        }
        return compiled;
    }();
    return *pattern;
}

} // namespace

bool mentionsSecurity(std::string_view text) {
    // A matcher holds the state of one search, so each thread has its own.
    thread_local const std::unique_ptr<icu::RegexMatcher> matcher = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> created(security().matcher(status));
        if (U_FAILURE(status)) {
            throw std::bad_alloc();
        }
        return created;
    }();
    UErrorCode status = U_ZERO_ERROR;
    // Searched in place as UTF-8; ICU reads invalid bytes as U+FFFD.
    icu::LocalUTextPointer utext(
        utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status));
    matcher->reset(utext.getAlias());
    const bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

} // namespace korvane::Keywords
