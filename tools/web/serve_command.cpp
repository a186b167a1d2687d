#include "web/serve_command.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <thread>

#include "common/browser.hpp"
#include "common/processor_count.hpp"
#include "web/web_server.hpp"

namespace tarn_web {
namespace {

// The URL as a browser on this machine reaches the address.
std::string urlHost(const std::string& listen) {
    if (listen == "0.0.0.0" || listen == "127.0.0.1") return "127.0.0.1";
    if (listen == "::" || listen == "::1") return "[::1]";
    return listen.find(':') != std::string::npos ? "[" + listen + "]" : listen;
}

}  // namespace

int serveCommand(const ServeOptions& o) {
    const bool loopback = o.listen == "127.0.0.1" || o.listen == "::1" || o.listen == "localhost";
    if (!loopback)
        std::fprintf(stderr,
                     "tarn: warning: listening on %s: other machines that reach this address can use the server "
                     "(they still need the access token)\n",
                     o.listen.c_str());
    ServerSettings settings;
    settings.dataDir = o.dataDir;
    settings.threads = o.threads > 0 ? o.threads : tarn_tools::usableProcessorCount();
    if (!loopback) settings.hosts.push_back(urlHost(o.listen));

    // SIGINT and SIGTERM end the server: blocked here, waited for below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<WebServer> server;
    try {
        server = std::make_unique<WebServer>(settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarn: cannot use the data folder %s: %s\n", o.dataDir.c_str(), e.what());
        return 1;
    }
    const int port = server->bind(o.listen == "localhost" ? "127.0.0.1" : o.listen, o.port, !o.portGiven);
    if (port < 0) {
        std::fprintf(stderr, "tarn: cannot listen on %s port %d%s\n", o.listen.c_str(), o.port,
                     o.portGiven ? "" : " or the ones after it");
        return 1;
    }
    const std::string url = "http://" + urlHost(o.listen) + ":" + std::to_string(port) + "/?token=" + server->token();
    std::printf("tarn serve: open %s\n", url.c_str());
    std::printf("tarn serve: jobs in %s; Ctrl-C ends the server (a running search stays resumable)\n",
                std::filesystem::absolute(o.dataDir).string().c_str());
    std::fflush(stdout);
    if (o.open) tarn_tools::openInBrowser(url);

    std::thread serving([&] { server->run(); });
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "tarn serve: stopping\n");
    server->stop();
    serving.join();
    server.reset();
    return 0;
}

}  // namespace tarn_web
