// The server of `tarn serve`: the page, the API over the request model and
// the jobs, live progress and the results tables, behind the access guard.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarn_web {

struct ServerSettings {
    std::string dataDir = "tarn-data";
    int threads = 0;  // of a search; 0: every CPU
    std::string token;  // empty: a new one
    std::vector<std::string> hosts = {"127.0.0.1", "localhost", "[::1]"};  // Host names to answer as
};

class WebServer {
public:
    explicit WebServer(const ServerSettings& settings);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds `address` at `port`, or at the first free port after it when
    // `tryNext`; returns the port bound, or -1.
    int bind(const std::string& address, int port, bool tryNext);
    const std::string& token() const;
    // What the start found amiss in the data folder, one line each.
    const std::vector<std::string>& startWarnings() const;
    void run();   // serves until stop()
    void stop();  // from any thread: ends run(); the running job stays resumable

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tarn_web
