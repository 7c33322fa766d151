#pragma once

#include <stdexcept>

namespace korvane {

// A failure with a short readable message for the source's status ("HTTP 404 from example.com").
struct HTTPError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The connection itself failed (DNS, refused, reset, too slow); what() says so in words, naming
// the host ("Could not connect to example.com").
struct TransportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A source fetch that outlived its race. The text names the production limit whatever was used.
struct TimeoutError : std::runtime_error {
    TimeoutError()
        : std::runtime_error("Timed out after 20s") {}
};

// The fetch was stopped from outside (scan cancelled) before it ended.
struct CancelledError : std::runtime_error {
    CancelledError()
        : std::runtime_error("Cancelled") {}
};

} // namespace korvane
