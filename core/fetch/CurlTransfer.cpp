/*
 * Checks that a url is http or https, and collects a transfer's answer into a CappedBody up to its
 * limit. collectInto stores the body's address in the handle, so the body must outlive the
 * transfer.
 */
#include "fetch/CurlTransfer.hpp"

#include "fetch/URL.hpp"

namespace korvane::CurlTransfer {

namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = *static_cast<CappedBody*>(user);
    const std::size_t length = size * count;
    // Comparing with the room left avoids overflowing size plus length, and bytes never grows past
    // limit. With limit 10, 8 bytes held and a 3-byte chunk, 3 > 2 sets tooLarge.
    if (length > body.limit - body.bytes.size()) {
        body.tooLarge = true;
        return 0; // anything but length aborts the transfer
    }
    body.bytes.append(data, length);
    return length;
}

} // namespace

std::string webHost(const std::string& url) {
    const auto parts = URL::parse(url);
    if (!parts) {
        throw HTTPError("Invalid URL");
    }
    if (parts->scheme != "http" && parts->scheme != "https") {
        throw HTTPError("Not an http or https address");
    }
    return parts->host;
}

void collectInto(CURL* easy, CappedBody& body) {
    setOption(easy, CURLOPT_WRITEFUNCTION, collect);
    setOption(easy, CURLOPT_WRITEDATA, &body);
}

} // namespace korvane::CurlTransfer
