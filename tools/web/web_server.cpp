#include "web/web_server.hpp"

#include <nlohmann/json.hpp>
#include <cstdio>
#include <optional>
#include <system_error>

#include "common/utf8_path.hpp"
#include "web/api_routes.hpp"
#include "web/http_router.hpp"
#include "web/http_server.hpp"

namespace tarn_web {

namespace {

HttpServerSettings transportSettings() {
    HttpServerSettings s;
    s.threads = 64;  // event streams hold one each, up to kMaxEventStreams
    s.maxBodyBytes = kMaxBodyBytes;
    s.maxTargetBytes = kMaxTargetBytes;
    // A slow or stalled client is dropped instead of holding a thread.
    s.readTimeout = s.writeTimeout = s.keepAliveTimeout = std::chrono::seconds(5);
    s.keepAliveMax = 100;
    return s;
}

// An exception out of a route: 400 for a value of the wrong type in a
// request body (the client's fault), else 500. A 500 says what failed in
// words of the system (a full disk, a missing file) but names no path of
// this machine: the whole message goes to the server's own log.
void answerException(std::exception_ptr e, HttpResponse& res) {
    std::string what = "the server could not do that; its log says why";
    res.status = 500;
    try {
        if (e) std::rethrow_exception(e);
    } catch (const nlohmann::json::exception&) {
        what = "a field of the request has the wrong type";
        res.status = 400;
    } catch (const std::system_error& x) {
        std::fprintf(stderr, "tarn serve: %s\n", x.what());
        what = "the server could not do that: " + x.code().message();
    } catch (const std::exception& x) {
        std::fprintf(stderr, "tarn serve: %s\n", x.what());
    } catch (...) {
    }
    res.setContent(nlohmann::json{{"error", what}}.dump(), "application/json; charset=utf-8");
}

}  // namespace

// Members are built in declaration order and destroyed in reverse: feed and store exist before the
// queue that takes them, and http goes first, while the router its handler calls is still alive.
struct WebServer::Parts {
    explicit Parts(const ServerSettings& s)
        : settings(s),
          store(tarn_tools::utf8Path(s.dataDir)),
          queue(store, feed, s.threads),
          context(store, queue, feed, s.threads),
          http(transportSettings(), [this](HttpRequest& req, HttpResponse& res) { router.handle(req, res); }) {
        token = s.token.empty() ? newAccessToken() : s.token;
        router.setErrorHandler(answerException);
    }
    ServerSettings settings;
    std::string token;
    ProgressFeed feed;
    JobStore store;
    JobQueue queue;
    ApiContext context;
    std::optional<AccessGuard> guard;
    HttpRouter router;
    HttpServer http;
};

WebServer::WebServer(const ServerSettings& settings) : parts_(std::make_unique<Parts>(settings)) {}

WebServer::~WebServer() { stop(); }

int WebServer::bind(const std::string& address, int port, bool tryNext) {
    // With tryNext, port 8080 tries 8080 to 8179, and 65500 stops at 65535.
    for (int p = port; p < 65536 && p < port + (tryNext ? 100 : 1); ++p)
        if (parts_->http.bind(address, p)) {
            std::vector<std::string> hosts = parts_->settings.hosts;
            parts_->guard.emplace(parts_->token, p, std::move(hosts));
            parts_->context.guard = &*parts_->guard;
            addRoutes(parts_->router, parts_->context);
            return p;
        }
    return -1;
}

const std::vector<std::string>& WebServer::startWarnings() const { return parts_->store.startWarnings(); }

const std::string& WebServer::token() const { return parts_->token; }

void WebServer::run() { parts_->http.run(); }

// Also runs from the destructor, so an explicit stop() is followed by a second one.
void WebServer::stop() {
    parts_->feed.close();
    parts_->http.stop();
}

}  // namespace tarn_web
