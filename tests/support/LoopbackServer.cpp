#include "LoopbackServer.hpp"

#include <httplib.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace korvane::test {

LoopbackServer::LoopbackServer()
    : m_server(std::make_unique<httplib::Server>()) {
    // Scenarios hold a worker while they wait; the default pool of 8 would serialise them.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(96); };
    int socket = -1;
    // set_socket_options replaces the library's defaults, so they are applied first; the callback
    // also hands over the listening socket's descriptor so it can be listened on again below.
    m_server->set_socket_options([&socket](socket_t fd) {
        httplib::default_socket_options(fd);
        socket = fd;
    });
    // bind_to_any_port returns the chosen port, or a value not above zero when binding fails.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("loopback server cannot bind");
    }
    // The library listens with a backlog of 5; a burst of simultaneous clients beyond that waits
    // a second for the kernel to retry the handshake.
    ::listen(socket, 128);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so the destructor must not come earlier.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// m_stopping is set under the mutex so that a pause which has just checked its predicate cannot
// miss the wake-up. Handlers are released before stop() and join(), because a handler blocked in
// pause would otherwise keep its worker and the shutdown waiting.
LoopbackServer::~LoopbackServer() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_server->stop();
    m_thread.join();
}

std::string LoopbackServer::origin() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

// wait_for with a predicate returns the predicate's value, so this is true when the full delay
// passed and false once stopping. For example, a 100 ms pause with the destructor starting at 30
// ms returns false at about 30 ms.
bool LoopbackServer::pause(Duration delay) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, delay, [this] { return m_stopping.load(); });
}

void LoopbackServer::handle(const std::string& path, Handler handler) {
    m_server->Get(path, std::move(handler));
}

void LoopbackServer::handlePost(const std::string& path, Handler handler) {
    m_server->Post(path, std::move(handler));
}

// Headers are copied with lower-cased names. Later headers with the same lower-cased name
// overwrite earlier ones.
void LoopbackServer::receive(const std::string& path, std::vector<int> statuses) {
    handlePost(path, [this, statuses = std::move(statuses)](const httplib::Request& req,
                                                            httplib::Response& res) {
        Received received{req.path, {}, req.body, std::chrono::steady_clock::now()};
        for (const auto& [name, value] : req.headers) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            received.headers[lower] = value;
        }
        // The count includes the POST just stored, so it is at least 1. The count is per path, and
        // is taken under the same lock as the push so concurrent POSTs each get a distinct number.
        std::size_t count = 0;
        {
            const std::lock_guard lock(m_mutex);
            m_received.push_back(std::move(received));
            count = static_cast<std::size_t>(
                std::count_if(m_received.begin(), m_received.end(),
                              [&](const Received& earlier) { return earlier.path == req.path; }));
        }
        m_arrived.notify_all();
        // The n-th POST to this path gets statuses[min(n, size) - 1]. With {500, 200}, the first
        // POST gets 500, and the second and every later one get 200.
        res.status = statuses[std::min(count, statuses.size()) - 1];
        res.set_content("ok", "text/plain");
    });
}

std::vector<LoopbackServer::Received> LoopbackServer::received() {
    const std::lock_guard lock(m_mutex);
    return m_received;
}

bool LoopbackServer::waitForReceived(std::size_t count, Duration timeout) {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
}

void LoopbackServer::serve(const std::string& path, std::string body, std::string contentType,
                           int status) {
    handle(path, [body = std::move(body), contentType = std::move(contentType),
                  status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, contentType.c_str());
    });
}

// The result of pause is ignored, so a stopping server still answers at once with the body.
void LoopbackServer::serveAfter(const std::string& path, Duration delay, std::string body,
                                std::string contentType) {
    handle(path, [this, delay, body = std::move(body), contentType = std::move(contentType)](
                     const httplib::Request&, httplib::Response& res) {
        pause(delay);
        res.set_content(body, contentType.c_str());
    });
}

// Waits an hour at a time until pause reports stopping, then answers 503 so the worker thread can
// finish.
void LoopbackServer::hang(const std::string& path) {
    handle(path, [this](const httplib::Request&, httplib::Response& res) {
        while (pause(Duration(3'600'000))) {
        }
        res.status = 503;
    });
}

// The provider is called with the number of bytes already sent as offset. Each call sends one byte
// after one interval, so a 3-byte body with a 100 ms interval takes about 300 ms. Returning false
// when stopping aborts the response.
void LoopbackServer::trickle(const std::string& path, std::string body, Duration interval) {
    handle(path, [this, body = std::move(body), interval](const httplib::Request&,
                                                          httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/octet-stream",
            [this, body, interval](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                return pause(interval) && sink.write(body.data() + offset, 1);
            });
    });
}

void LoopbackServer::serveGzip(const std::string& path, const std::string& body) {
    // The body is compressed once, when the route is registered, not on each request.
    handle(path, [compressed = gzip(body)](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        // A type the server does not compress by itself, so the body is compressed once.
        res.set_content(compressed, "application/rss+xml");
    });
}

void LoopbackServer::redirect(const std::string& path, std::string location, int status) {
    handle(path, [location = std::move(location), status](const httplib::Request&,
                                                          httplib::Response& res) {
        res.set_redirect(location, status);
    });
}

void LoopbackServer::stream(const std::string& path, std::size_t size, bool announceLength) {
    handle(path, [this, size, announceLength](const httplib::Request&, httplib::Response& res) {
        // One shared 1 MiB block of filler is written repeatedly. A size of 2.5 MiB is sent as 1
        // MiB, 1 MiB and then 0.5 MiB.
        static const std::string block(1 << 20, 'x');
        auto provider = [this, size](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= size) {
                sink.done();
                return true;
            }
            const std::size_t length = std::min(block.size(), size - offset);
            // Checking m_stopping ends long streams when the server is destroyed.
            return !m_stopping && sink.write(block.data(), length);
        };
        if (announceLength) {
            // The fixed-length provider ignores its length argument and forwards only the offset
            // to the shared provider.
            res.set_content_provider(
                size, "application/octet-stream",
                [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) mutable {
                    return provider(offset, sink);
                });
        } else {
            res.set_chunked_content_provider("application/octet-stream", provider);
        }
    });
}

void LoopbackServer::closeMidBody(const std::string& path) {
    handle(path, [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "application/octet-stream",
                                 [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // The first call, at offset 0, writes 100 bytes. The next
                                     // call comes at offset 100 and returns false, which abandons
                                     // the connection 900 bytes short of the announced 1000.
                                     if (offset > 0) {
                                         return false;
                                     }
                                     const std::string part(100, 'x');
                                     return sink.write(part.data(), part.size());
                                 });
    });
}

void LoopbackServer::echoHeaders(const std::string& path) {
    handle(path, [](const httplib::Request& req, httplib::Response& res) {
        std::string text;
        for (const auto& [name, value] : req.headers) {
            text += name + ": " + value + "\n";
        }
        res.set_content(text, "text/plain");
    });
}

// windowBits 15 + 16 selects the gzip wrapper instead of the zlib one. The output is sized with
// deflateBound so a single deflate call with Z_FINISH can complete, and it is then trimmed to
// total_out.
std::string gzip(const std::string& bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // deflateEnd runs before the throw, so the stream's memory is released on either path.
    if (result != Z_STREAM_END) {
        throw std::runtime_error("gzip failed");
    }
    return out;
}

} // namespace korvane::test
