#pragma once

#include "model/Enums.hpp"
#include "model/RawItem.hpp"
#include "runtime/Clock.hpp"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

// What a fetch may use: the stop request of its race or scan, the clock for "now", and where to
// say why the answer gave fewer items than it held ("3 entries without a title or link skipped").
struct FetchContext {
    std::stop_token stop;
    const Clock& clock;
    std::function<void(std::string)> note = {}; // may be empty
    // The name the source gives itself (a feed's title); may be empty.
    std::function<void(std::string)> title = {};

    void addNote(std::optional<std::string> text) const {
        if (text && note) {
            note(std::move(*text));
        }
    }
    void reportTitle(std::string text) const {
        if (!text.empty() && title) {
            title(std::move(text));
        }
    }
};

// One remote source. Immutable; fetch may run on any thread and fails by throwing (HTTPError,
// TimeoutError or another exception whose what() becomes the source's status).
class FeedSource {
public:
    virtual ~FeedSource() = default;
    virtual const std::string& id() const = 0;
    virtual const std::string& name() const = 0;
    virtual SourceTier tier() const = 0;
    virtual std::vector<RawItem> fetch(const FetchContext& context) const = 0;
};

} // namespace korvane
