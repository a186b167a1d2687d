#include "web/web_server.hpp"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "web/api_routes.hpp"

namespace tarn_web {

namespace {
constexpr int kServerThreads = 64;  // event streams hold one each, up to kMaxEventStreams
}

struct WebServer::Parts {
    explicit Parts(const ServerSettings& s)
        : settings(s), store(s.dataDir), queue(store, feed, s.threads), context(store, queue, feed, s.threads) {
        token = s.token.empty() ? newAccessToken() : s.token;
    }
    ServerSettings settings;
    std::string token;
    ProgressFeed feed;
    JobStore store;
    JobQueue queue;
    ApiContext context;
    std::optional<AccessGuard> guard;
    httplib::Server http;
};

WebServer::WebServer(const ServerSettings& settings) : parts_(std::make_unique<Parts>(settings)) {
    auto& http = parts_->http;
    http.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    http.set_payload_max_length(kMaxBodyBytes);
    // A slow or stalled client is dropped instead of holding a thread.
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_keep_alive_timeout(5);
    http.set_keep_alive_max_count(100);
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        std::string what = "internal error";
        res.status = 500;
        try {
            if (e) std::rethrow_exception(e);
        } catch (const nlohmann::json::exception&) {
            // A value of the wrong type in a request body: the client's fault.
            what = "a field of the request has the wrong type";
            res.status = 400;
        } catch (const std::exception& x) {
            what = x.what();
        } catch (...) {
        }
        res.set_content(nlohmann::json{{"error", what}}.dump(), "application/json; charset=utf-8");
    });
}

WebServer::~WebServer() { stop(); }

int WebServer::bind(const std::string& address, int port, bool tryNext) {
    for (int p = port; p < 65536 && p < port + (tryNext ? 100 : 1); ++p)
        if (parts_->http.bind_to_port(address, p)) {
            std::vector<std::string> hosts = parts_->settings.hosts;
            parts_->guard.emplace(parts_->token, p, std::move(hosts));
            parts_->context.guard = &*parts_->guard;
            addRoutes(parts_->http, parts_->context);
            return p;
        }
    return -1;
}

const std::string& WebServer::token() const { return parts_->token; }

void WebServer::run() { parts_->http.listen_after_bind(); }

void WebServer::stop() {
    parts_->feed.close();
    parts_->http.stop();
}

}  // namespace tarn_web
