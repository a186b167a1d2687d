// The transport on Boost.Beast and Boost.Asio, the one file that includes
// them. One I/O thread runs every socket operation (so none of them races
// another); the connections are served on a pool of threads, each of which
// starts an operation on the I/O thread and waits for it, with a timeout
// on each. A handler may thus block as long as it likes without stalling
// any other connection, and a stalled client only ever holds its own.
#include "web/http_server.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace tarn_web {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

constexpr std::size_t kPieceBytes = 64 * 1024;      // a body leaves in pieces of this, each with its timeout
constexpr std::size_t kLingerBytes = 16 << 20;       // read and dropped at most, closing after an unread body
constexpr std::chrono::milliseconds kAcceptRetry{50};  // after a failed accept (no file descriptor left)

struct Connection {
    explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    bool idle = false;  // waiting for the client, which stop() cuts short; on the I/O thread only
};

struct Outcome {
    error_code error;
    std::size_t bytes = 0;
};

// Windows' SO_REUSEADDR would let another program take the port as well;
// SO_EXCLUSIVEADDRUSE holds it alone.
#ifdef _WIN32
struct ExclusiveAddressUse {
    template <class Protocol> int level(const Protocol&) const { return SOL_SOCKET; }
    template <class Protocol> int name(const Protocol&) const { return SO_EXCLUSIVEADDRUSE; }
    template <class Protocol> const void* data(const Protocol&) const { return &value; }
    template <class Protocol> std::size_t size(const Protocol&) const { return sizeof value; }
    int value = 1;
};
#endif

std::string text(beast::string_view view) { return std::string(view.data(), view.size()); }

// A header over the limit: 414 when its target is (the request line, when
// the parser has not taken it yet: the first line of what is unread), else 431.
int oversizedHeaderStatus(const http::request_parser<http::string_body>& parser, const beast::flat_buffer& unread,
                          std::size_t maxTargetBytes) {
    std::size_t target = parser.get().target().size();
    if (target == 0) {
        const std::string_view data(static_cast<const char*>(unread.data().data()), unread.size());
        target = std::min(data.find("\r\n"), data.size());
    }
    return target > maxTargetBytes ? 414 : 431;
}

bool isMalformed(const error_code& e) {
    static const auto& category = http::make_error_code(http::error::bad_target).category();
    return e.category() == category && e != http::error::end_of_stream && e != http::error::partial_message;
}

HttpRequest requestOf(http::request<http::string_body>&& message) {
    HttpRequest request;
    request.method = text(message.method_string());
    request.target = text(message.target());
    for (const auto& field : message) request.headers.emplace_back(text(field.name_string()), text(field.value()));
    request.body = std::move(message.body());
    splitTarget(request);
    return request;
}

bool statusHasNoBody(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

}  // namespace

struct HttpServer::Parts {
    Parts(HttpServerSettings s, HttpHandler h) : settings(s), handler(std::move(h)) {}

    HttpServerSettings settings;
    HttpHandler handler;
    net::io_context io{1};
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
    tcp::acceptor acceptor{io};
    net::steady_timer acceptRetry{io};
    std::set<std::shared_ptr<Connection>> live;  // on the I/O thread only
    std::optional<net::thread_pool> workers;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable stopAsked;

    void accept();
    void closeIdle();
    void serve(Connection& c);
    void answerAndClose(Connection& c, int status);
    bool writeResponse(Connection& c, HttpResponse& response, bool headOnly, bool keepAlive);
    bool writeAll(Connection& c, std::string_view bytes, bool chunked);
    void lingeringClose(Connection& c);

    // Starts one operation on the I/O thread and waits for it: `start` gets
    // the completion handler. An `idle` wait is not begun once stopping.
    template <class Start>
    Outcome await(Connection& c, std::chrono::seconds timeout, bool idle, Start start) {
        auto done = std::make_shared<std::promise<Outcome>>();
        auto outcome = done->get_future();
        net::post(io, [this, &c, timeout, idle, done, &start] {
            if (idle && stopping.load()) return done->set_value({net::error::operation_aborted, 0});
            c.idle = idle;
            c.stream.expires_after(timeout);
            start([&c, done](error_code e, std::size_t n) {
                c.idle = false;
                done->set_value({e, n});
            });
        });
        return outcome.get();
    }

    // A streamed body: raw bytes up to the announced length, or chunks.
    class StreamSink;
};

class HttpServer::Parts::StreamSink final : public BodySink {
public:
    StreamSink(Parts& parts, Connection& c, bool chunked, uint64_t length)
        : parts_(parts), c_(c), chunked_(chunked), left_(length) {}
    bool write(std::string_view bytes) override {
        // Never past the length sent in the header.
        if (!chunked_ && bytes.size() > left_) bytes = bytes.substr(0, static_cast<std::size_t>(left_));
        ok_ = ok_ && parts_.writeAll(c_, bytes, chunked_);
        if (!chunked_) left_ -= bytes.size();
        return ok_;
    }
    bool whole() const { return ok_ && (chunked_ || left_ == 0); }

private:
    Parts& parts_;
    Connection& c_;
    bool chunked_, ok_ = true;
    uint64_t left_;
};

void HttpServer::Parts::accept() {
    acceptor.async_accept([this](error_code e, tcp::socket socket) {
        if (stopping.load() || !acceptor.is_open()) return;
        if (e) {
            // Out of file descriptors, most likely: try again in a moment
            // instead of spinning.
            acceptRetry.expires_after(kAcceptRetry);
            acceptRetry.async_wait([this](error_code) {
                if (!stopping.load()) accept();
            });
            return;
        }
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);  // an event leaves at once
        auto c = std::make_shared<Connection>(std::move(socket));
        live.insert(c);
        net::post(*workers, [this, c] {
            try {
                serve(*c);
            } catch (const std::exception&) {
                // Out of memory or the like, outside any route: this
                // connection ends, the server goes on.
            }
            net::post(io, [this, c] {
                error_code ignoredToo;
                c->stream.socket().close(ignoredToo);
                live.erase(c);
            });
        });
        accept();
    });
}

void HttpServer::Parts::closeIdle() {
    error_code ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    for (const auto& c : live)
        if (c->idle) c->stream.socket().close(ignored);
}

void HttpServer::Parts::serve(Connection& c) {
    for (int served = 0; served < settings.keepAliveMax && !stopping.load(); ++served) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(settings.maxHeaderBytes));
        parser.body_limit(settings.maxBodyBytes);
        const auto wait = served == 0 ? settings.readTimeout : settings.keepAliveTimeout;
        Outcome got = await(c, wait, true, [&](auto done) { http::async_read_header(c.stream, c.buffer, parser, done); });
        if (!got.error && !parser.is_done()) {
            if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
                static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                if (!writeAll(c, kContinue, false)) return;
            }
            got = await(c, settings.readTimeout, false, [&](auto done) { http::async_read(c.stream, c.buffer, parser, done); });
        }
        if (got.error == http::error::body_limit) return answerAndClose(c, 413);
        if (got.error == http::error::header_limit)
            return answerAndClose(c, oversizedHeaderStatus(parser, c.buffer, settings.maxTargetBytes));
        if (isMalformed(got.error)) return answerAndClose(c, 400);
        if (got.error) return;  // closed, timed out or cut off by stop(): no answer

        const bool keepAlive = parser.get().keep_alive() && served + 1 < settings.keepAliveMax;
        HttpRequest request = requestOf(parser.release());
        HttpResponse response;
        handler(request, response);
        const bool more = keepAlive && !stopping.load();
        if (!writeResponse(c, response, request.method == "HEAD", more)) return;
        if (!more || stopping.load()) return lingeringClose(c);
    }
}

void HttpServer::Parts::answerAndClose(Connection& c, int status) {
    HttpResponse response;
    response.status = status;
    if (writeResponse(c, response, false, false)) lingeringClose(c);
}

bool HttpServer::Parts::writeResponse(Connection& c, HttpResponse& response, bool headOnly, bool keepAlive) {
    http::response<http::empty_body> head;
    head.version(11);
    head.result(static_cast<unsigned>(response.status));
    for (const auto& [name, value] : response.headers) head.insert(name, value);
    if (!response.contentType.empty()) head.set(http::field::content_type, response.contentType);
    const bool chunked = response.stream && !response.streamLength;
    const uint64_t length = response.stream ? response.streamLength.value_or(0) : response.body.size();
    if (chunked)
        head.chunked(true);
    else if (!statusHasNoBody(response.status))
        head.content_length(length);
    head.keep_alive(keepAlive);
    if (keepAlive)
        head.set(http::field::keep_alive, "timeout=" + std::to_string(settings.keepAliveTimeout.count()) +
                                              ", max=" + std::to_string(settings.keepAliveMax));
    std::ostringstream header;
    header << head.base();
    if (!writeAll(c, header.str(), false)) return false;
    if (headOnly || statusHasNoBody(response.status)) return true;
    if (!response.stream) return writeAll(c, response.body, false);
    StreamSink sink(*this, c, chunked, length);
    response.stream(sink);
    if (!sink.whole()) return false;  // a short body: the connection cannot go on
    return !chunked || writeAll(c, {}, true);
}

bool HttpServer::Parts::writeAll(Connection& c, std::string_view bytes, bool chunked) {
    if (chunked && bytes.empty()) {
        const Outcome sent = await(c, settings.writeTimeout, false,
                                   [&](auto done) { net::async_write(c.stream, http::make_chunk_last(), done); });
        return !sent.error;
    }
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, kPieceBytes);
        const net::const_buffer buffer(piece.data(), piece.size());
        const Outcome sent = await(c, settings.writeTimeout, false, [&](auto done) {
            if (chunked)
                net::async_write(c.stream, http::make_chunk(buffer), done);
            else
                net::async_write(c.stream, buffer, done);
        });
        if (sent.error) return false;
        bytes.remove_prefix(piece.size());
    }
    return true;
}

// Ends the sending side and reads what the client still sends (a body
// that was refused) until it closes, so that the answer reaches it instead
// of a reset.
void HttpServer::Parts::lingeringClose(Connection& c) {
    await(c, settings.writeTimeout, false, [&](auto done) {
        error_code e;
        c.stream.socket().shutdown(tcp::socket::shutdown_send, e);
        done(e, 0);
    });
    char scratch[16 * 1024];
    for (std::size_t dropped = 0; dropped < kLingerBytes;) {
        const Outcome got = await(c, settings.readTimeout, true,
                                  [&](auto done) { c.stream.async_read_some(net::buffer(scratch), done); });
        if (got.error) return;
        dropped += got.bytes;
    }
}

HttpServer::HttpServer(HttpServerSettings settings, HttpHandler handler)
    : parts_(std::make_unique<Parts>(settings, std::move(handler))) {}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(const std::string& address, int port) {
    error_code e;
    const auto ip = net::ip::make_address(address, e);
    if (e || port < 1 || port > 65535) return false;
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    tcp::acceptor& acceptor = parts_->acceptor;
    if (acceptor.is_open()) acceptor.close(e);
    acceptor.open(endpoint.protocol(), e);
    if (e) return false;
#ifdef _WIN32
    acceptor.set_option(ExclusiveAddressUse{}, e);
#else
    // A restart binds the port while the last one's connections linger.
    acceptor.set_option(tcp::acceptor::reuse_address(true), e);
#endif
    acceptor.bind(endpoint, e);
    if (!e) acceptor.listen(net::socket_base::max_listen_connections, e);
    if (e) {
        error_code ignored;
        acceptor.close(ignored);
        return false;
    }
    return true;
}

void HttpServer::run() {
    Parts& p = *parts_;
    if (!p.acceptor.is_open()) return;
    p.workers.emplace(static_cast<std::size_t>(p.settings.threads));
    net::post(p.io, [&p] {
        if (!p.stopping.load()) p.accept();
    });
    std::thread ioThread([&p] { p.io.run(); });
    {
        std::unique_lock lock(p.mutex);
        p.stopAsked.wait(lock, [&p] { return p.stopping.load(); });
    }
    net::post(p.io, [&p] { p.closeIdle(); });
    p.workers->join();  // every connection ends: the idle ones at once, the busy ones after their answer
    p.work.reset();
    ioThread.join();
}

void HttpServer::stop() {
    {
        std::lock_guard lock(parts_->mutex);
        parts_->stopping.store(true);
    }
    parts_->stopAsked.notify_all();
}

}  // namespace tarn_web
