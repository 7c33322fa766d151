/*
 * Tests HTTP::get against a LoopbackServer. It checks which statuses pass, the headers sent, gzip
 * decoding, redirect rules, URL validation, the response size limit, transport failures and their
 * host-naming messages, the idle and whole-request time limits, and cancellation. Each failure is
 * checked by exception type and exact message through failure.
 */
#include "fetch/HTTP.hpp"
#include "fetch/FetchErrors.hpp"

#include "LoopbackServer.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <thread>

using namespace korvane;
using korvane::test::LoopbackServer;
using namespace std::chrono_literals;

namespace {

// Sent as the Accept header, and checked on arrival by the echo test.
const std::string feedAccept = "application/rss+xml, application/xml";

// Fetches with the feed Accept value and a default limit of 5 seconds.
std::string get(const std::string& url, double timeout = 5) {
    return HTTP::get(url, feedAccept, timeout);
}

// The message of the exception that `fetch` throws, checked to be of type Error.
template <class Error>
std::string failure(const std::function<void()>& fetch) {
    try {
        fetch();
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("unexpected exception: ") + other.what();
    }
    return "no exception";
}

class HTTPTest : public ::testing::Test {
protected:
    LoopbackServer server;
};

} // namespace

TEST_F(HTTPTest, onlyTwoHundredsPass) {
    struct Case {
        int status;
        std::string expected; // body, or the HTTPError message
        bool ok;
    };
    // Only 2xx statuses return the body; 304 counts as a failure like any other status.
    const std::vector<Case> cases = {
        {200, "body", true},
        {204, "", true},
        {299, "body", true},
        {304, "HTTP 304 from 127.0.0.1", false},
        {404, "HTTP 404 from 127.0.0.1", false},
        {500, "HTTP 500 from 127.0.0.1", false},
        {503, "HTTP 503 from 127.0.0.1", false},
    };
    for (const auto& c : cases) {
        const std::string path = "/status" + std::to_string(c.status);
        // The 204 case is served with an empty body.
        server.serve(path, c.status == 204 ? "" : "body", "application/rss+xml", c.status);
        if (c.ok) {
            EXPECT_EQ(get(server.url(path)), c.expected) << c.status;
        } else {
            EXPECT_EQ(failure<HTTPError>([&] { get(server.url(path)); }), c.expected) << c.status;
        }
    }
}

TEST_F(HTTPTest, sendsIdentificationAndNoCookiesEvenAfterTheServerSetsOne) {
    // The cookie is set on a redirect, so the follow-up request shows whether it would be sent
    // back.
    server.handle("/cookie", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "session=1; Path=/");
        res.set_redirect(server.url("/echo"));
    });
    server.echoHeaders("/echo");
    const std::string headers = get(server.url("/cookie"));
    // The echo endpoint returns the received headers as "Name: value" lines.
    EXPECT_NE(headers.find("User-Agent: Korvane/1.0 (open-source cyber news monitor)\n"),
              std::string::npos)
        << headers;
    EXPECT_NE(headers.find("Accept: " + feedAccept + "\n"), std::string::npos) << headers;
    // Some Accept-Encoding is required, but its value is not pinned.
    EXPECT_NE(headers.find("Accept-Encoding: "), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Cookie"), std::string::npos) << headers;
}

TEST_F(HTTPTest, decodesCompressedBodies) {
    const std::string feed = "<rss><channel><title>compressed</title></channel></rss>";
    server.serveGzip("/gzip", feed);
    EXPECT_EQ(get(server.url("/gzip")), feed);
}

TEST_F(HTTPTest, followsRedirectsOnlyToHttpAndNotForever) {
    server.serve("/target", "arrived");
    server.redirect("/moved", server.url("/target"), 301);
    server.redirect("/to-file", "file:///etc/hostname");
    // A redirect to itself repeats until the redirect cap is reached.
    server.redirect("/loop", "/loop");
    EXPECT_EQ(get(server.url("/moved")), "arrived");
    EXPECT_EQ(failure<TransportError>([&] { get(server.url("/to-file")); }),
              "Redirected from 127.0.0.1 to an address that is not http or https");
    EXPECT_EQ(failure<TransportError>([&] { get(server.url("/loop")); }),
              "Too many redirects from 127.0.0.1");
}

TEST_F(HTTPTest, refusesTextThatIsNotAUrlAndSchemesOtherThanHttp) {
    // Empty text, text with no scheme, a host containing a space, and a relative path are all
    // invalid.
    for (const std::string text : {"", "not a url", "http://exa mple.com/feed", "/relative"}) {
        EXPECT_EQ(failure<HTTPError>([&] { get(text); }), "Invalid URL") << text;
    }
    for (const std::string text : {"file:///etc/hostname", "ftp://127.0.0.1/feed"}) {
        EXPECT_EQ(failure<HTTPError>([&] { get(text); }), "Not an http or https address") << text;
    }
}

TEST_F(HTTPTest, responsesAboveTheLimitFail) {
    struct Case {
        std::size_t size;
        bool announced;
        bool tooLarge;
    };
    // Exactly maxResponseBytes passes. One byte more fails, whether it is streamed without a
    // length or announced up front.
    const std::vector<Case> cases = {
        {HTTP::maxResponseBytes, false, false},
        {HTTP::maxResponseBytes + 1, false, true},
        {HTTP::maxResponseBytes + 1, true, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/size" + std::to_string(index++);
        server.stream(path, c.size, c.announced);
        if (c.tooLarge) {
            EXPECT_EQ(failure<HTTPError>([&] { get(server.url(path)); }),
                      "Response too large from 127.0.0.1")
                << path;
        } else {
            EXPECT_EQ(get(server.url(path)).size(), c.size);
        }
    }
}

TEST_F(HTTPTest, transportFailuresAreToldInWordsNamingTheHost) {
    // The server closes in the middle of the body. The second origin belongs to a server already
    // destroyed, so its port refuses connections.
    server.closeMidBody("/cut");
    std::string closedOrigin;
    {
        LoopbackServer gone;
        closedOrigin = gone.origin();
    }
    const std::vector<std::pair<std::string, std::string>> cases = {
        {server.url("/cut"), "Connection to 127.0.0.1 broke off"},
        {closedOrigin + "/feed", "Could not connect to 127.0.0.1"},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(failure<TransportError>([&] { get(url); }), expected) << url;
    }
}

TEST_F(HTTPTest, theTimeLimitCountsStretchesWithoutProgress) {
    // Three seconds in all against a two-second limit, with a wide margin for a loaded machine.
    server.trickle("/slow-but-steady", "0123456789AB", 250ms);
    server.hang("/silent");
    EXPECT_EQ(get(server.url("/slow-but-steady"), 2), "0123456789AB");
    // The message states the idle limit in seconds.
    EXPECT_EQ(failure<TransportError>([&] { get(server.url("/silent"), 2); }),
              "No data from 127.0.0.1 for 2 s");
}

TEST_F(HTTPTest, aWholeRequestLimitEndsASteadyTrickle) {
    // One hundred characters at 100 ms each would take 10 s without ever going quiet. Only the
    // last argument, which bounds the whole request, stops the transfer.
    server.trickle("/trickle", std::string(100, ' '), 100ms);
    EXPECT_EQ(
        failure<TransportError>([&] { HTTP::get(server.url("/trickle"), feedAccept, 5, {}, 0.5); }),
        "No complete answer from 127.0.0.1 within 1 s");
}

TEST_F(HTTPTest, aStopRequestEndsATransferPromptly) {
    server.hang("/silent");
    std::stop_source stop;
    // Runs on another thread, so this thread can request the stop while the fetch is waiting.
    auto fetch = std::async(std::launch::async, [&] {
        return failure<CancelledError>(
            [&] { HTTP::get(server.url("/silent"), feedAccept, 15, stop.get_token()); });
    });
    std::this_thread::sleep_for(100ms);
    const auto requested = std::chrono::steady_clock::now();
    stop.request_stop();
    EXPECT_EQ(fetch.get(), "Cancelled");
    // Cancellation must take effect within 500 ms of the request.
    EXPECT_LT(std::chrono::steady_clock::now() - requested, 500ms);

    // A token that is already stopped also ends a new request as Cancelled.
    EXPECT_EQ(failure<CancelledError>(
                  [&] { HTTP::get(server.url("/silent"), feedAccept, 15, stop.get_token()); }),
              "Cancelled");
}
