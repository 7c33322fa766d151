#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace korvane::test {

// An HTTP server on 127.0.0.1 with a free port, run on its own thread for the life of the object.
// Each route is one scenario; handlers that wait end when the server is destroyed.
class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using Duration = std::chrono::milliseconds;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string origin() const;
    std::string url(const std::string& path) const { return origin() + path; }

    void serve(const std::string& path, std::string body,
               std::string contentType = "application/rss+xml", int status = 200);
    // Answers after `delay`.
    void serveAfter(const std::string& path, Duration delay, std::string body,
                    std::string contentType = "application/rss+xml");
    // Never answers (until the server stops).
    void hang(const std::string& path);
    // Sends the body one byte per `interval`, chunked.
    void trickle(const std::string& path, std::string body, Duration interval);
    // The body gzip-compressed, with Content-Encoding: gzip.
    void serveGzip(const std::string& path, const std::string& body);
    void redirect(const std::string& path, std::string location, int status = 302);
    // `size` bytes of filler, streamed without ever holding them; with or without Content-Length.
    void stream(const std::string& path, std::size_t size, bool announceLength);
    // Promises 1000 bytes, sends 100 and closes the connection.
    void closeMidBody(const std::string& path);
    // Answers with the request's headers, one "Name: value" line each.
    void echoHeaders(const std::string& path);
    void handle(const std::string& path, Handler handler);
    void handlePost(const std::string& path, Handler handler);

    // A POST as a receiver saw it; header names in lower case.
    struct Received {
        std::string path;
        std::map<std::string, std::string> headers;
        std::string body;
        std::chrono::steady_clock::time_point at;
    };
    // Records every POST to path and answers its n-th with statuses[n] (the last one repeating).
    void receive(const std::string& path, std::vector<int> statuses = {200});
    // The POSTs recorded so far, in order of arrival.
    std::vector<Received> received();
    // Waits (in real time, up to timeout) until count POSTs have arrived.
    bool waitForReceived(std::size_t count, Duration timeout = std::chrono::seconds(10));

private:
    // Waits up to `delay`; false when the server is stopping.
    bool pause(Duration delay);

    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopping = false;
    std::vector<Received> m_received; // guarded by m_mutex
    std::condition_variable m_arrived;
};

// gzip (RFC 1952) form of the bytes.
std::string gzip(const std::string& bytes);

} // namespace korvane::test
