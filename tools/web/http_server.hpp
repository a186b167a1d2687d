// The HTTP/1.1 transport of tarn serve: accepts connections on one bound
// address, reads requests within the limits below and hands each to one
// handler on a pool of threads, a connection to a thread at a time (a
// handler may block, as an event stream does). The networking library is
// only in http_server.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "web/http_message.hpp"

namespace tarn_web {

struct HttpServerSettings {
    int threads = 64;                  // connections served at once; more wait for a thread
    std::size_t maxBodyBytes = 1 << 20;   // a longer body: 413
    std::size_t maxTargetBytes = 4096;    // a request line that overflows the header limit with a longer target: 414
    std::size_t maxHeaderBytes = 16 << 10;  // the request line and headers; more: 431
    std::chrono::seconds readTimeout{5};   // for a request to arrive, once its connection is open
    std::chrono::seconds writeTimeout{5};  // for each piece of a response to leave
    std::chrono::seconds keepAliveTimeout{5};  // for the next request on an open connection
    int keepAliveMax = 100;                    // requests on one connection
};

using HttpHandler = std::function<void(HttpRequest&, HttpResponse&)>;

class HttpServer {
public:
    HttpServer(HttpServerSettings settings, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on `address` (a numeric IPv4 or IPv6 address) at
    // `port`; false when that cannot be done (the port is taken). The port
    // is held exclusively: a second server cannot share it.
    bool bind(const std::string& address, int port);
    // Serves until stop(): returns once every connection has ended.
    void run();
    // From any thread, before or during run(): no new connection is taken,
    // idle ones close, and the answers under way are finished.
    void stop();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tarn_web
