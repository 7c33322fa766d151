/*
 * Tests HTTP::post against a LoopbackServer. It checks the body, content type, user agent and
 * extra headers that arrive, that any status comes back instead of being thrown, how redirects are
 * followed or refused, the limit on answer size, and cancellation through a stop token. Failures
 * are checked by exception type and message through the failure helper.
 */
#include "fetch/HTTPPost.hpp"
#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"

#include "LoopbackServer.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

using namespace korvane;
using korvane::test::LoopbackServer;
using namespace std::chrono_literals;

namespace {

// A request with the given body, a JSON content type and no extra headers.
HTTP::PostRequest jsonRequest(std::string body = R"({"a":1})") {
    return {std::move(body), "application/json", {}};
}

// Returns the message of an Error. It marks any other exception as unexpected, and returns "no
// exception" when send completes.
template <class Error>
std::string failure(const std::function<void()>& send) {
    try {
        send();
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("unexpected exception: ") + other.what();
    }
    return "no exception";
}

class HTTPPostTest : public ::testing::Test {
protected:
    LoopbackServer server;
};

} // namespace

TEST_F(HTTPPostTest, theBodyAndHeadersArriveAndAnyStatusComesBack) {
    // The statuses are used in order, 202 for the first request and 500 for the second.
    server.receive("/hook", {202, 500});
    HTTP::PostRequest request = jsonRequest();
    // The Title value embeds CR LF to show that it cannot start a second header line.
    request.headers = {{"Title", "one\r\nX-Injected: yes"}, {"Priority", "5"}};

    const HTTP::PostResponse accepted = HTTP::post(server.url("/hook"), request, 5);
    EXPECT_EQ(accepted.status, 202);
    EXPECT_EQ(accepted.body, "ok");
    // Unlike HTTP::get, post returns a 500 as a status instead of throwing.
    EXPECT_EQ(HTTP::post(server.url("/hook"), request, 5).status, 500);

    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].body, R"({"a":1})");
    EXPECT_EQ(received[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(received[0].headers.at("user-agent"), HTTP::userAgent);
    // CR and LF each become a space, so the injected text stays inside the Title value.
    EXPECT_EQ(received[0].headers.at("title"), "one  X-Injected: yes");
    EXPECT_EQ(received[0].headers.at("priority"), "5");
    EXPECT_FALSE(received[0].headers.contains("x-injected"));
}

TEST_F(HTTPPostTest, onlyWebAddressesAndWebRedirectsAreFollowed) {
    server.receive("/moved-here");
    server.handlePost("/old", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/moved-here"), 301);
    });
    server.handlePost("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd", 302);
    });

    // A permanent move repeats the POST with its body at the new address.
    EXPECT_EQ(HTTP::post(server.url("/old"), jsonRequest("moved"), 5).status, 200);
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].body, "moved");

    // A redirect to a file address must fail as a TransportError; its message is not pinned here.
    EXPECT_NE(
        failure<TransportError>([&] { HTTP::post(server.url("/to-file"), jsonRequest(), 5); }),
        "no exception");
    EXPECT_EQ(failure<HTTPError>([] { HTTP::post("file:///tmp/x", jsonRequest(), 5); }),
              "Not an http or https address");
    EXPECT_EQ(failure<HTTPError>([] { HTTP::post("not a url", jsonRequest(), 5); }), "Invalid URL");
}

TEST_F(HTTPPostTest, aLongAnswerFailsAndAStopRequestCancels) {
    server.handlePost("/chatty", [](const httplib::Request&, httplib::Response& res) {
        // The answer is one byte over maxPostAnswerBytes.
        res.set_content(std::string(HTTP::maxPostAnswerBytes + 1, 'x'), "text/plain");
    });
    EXPECT_EQ(failure<HTTPError>([&] { HTTP::post(server.url("/chatty"), jsonRequest(), 5); }),
              "Response too large from 127.0.0.1");

    server.handlePost("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(1500ms);
        res.set_content("late", "text/plain");
    });
    std::stop_source stop;
    // The stop comes after 100 ms while the server sleeps for 1500 ms, so cancellation wins the
    // race against the answer.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    EXPECT_EQ(failure<CancelledError>(
                  [&] { HTTP::post(server.url("/slow"), jsonRequest(), 5, stop.get_token()); }),
              "Cancelled");
}
