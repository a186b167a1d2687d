#include "web/serve_command.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "common/utf8_path.hpp"
#include "common/processor_count.hpp"
#include "web/serve_platform.hpp"
#include "web/web_server.hpp"

namespace tarn_web {
namespace {

// The URL as a browser on this machine reaches the address.
std::string urlHost(const std::string& listen) {
    // A wildcard address is for listening, not for browsing, so it becomes loopback.
    if (listen == "0.0.0.0" || listen == "127.0.0.1") return "127.0.0.1";
    if (listen == "::" || listen == "::1") return "[::1]";
    // An IPv6 address needs brackets, or its colons would be confused with the one before the
    // port.
    return listen.find(':') != std::string::npos ? "[" + listen + "]" : listen;
}

}  // namespace

int serveCommand(const ServeOptions& o) {
    const bool loopback = o.listen == "127.0.0.1" || o.listen == "::1" || o.listen == "localhost";
    const bool anyAddress = o.listen == "0.0.0.0" || o.listen == "::";
    if (!loopback)
        std::fprintf(stderr,
                     "tarn: warning: listening on %s: other machines that reach this address can use the server "
                     "(they still need the access token)%s\n",
                     o.listen.c_str(),
                     anyAddress ? "; it answers only to the names of this machine's loopback: give --listen the "
                                  "address the others use"
                                : "");
    ServerSettings settings;
    settings.dataDir = o.dataDir;
    settings.threads = o.threads > 0 ? o.threads : tarn_tools::usableProcessorCount();
    if (!loopback) settings.hosts.push_back(urlHost(o.listen));

    // The user's stop (SIGINT, SIGTERM; Ctrl-C on Windows) ends the server.
    prepareServeStop();
    // Whatever the server and its searches create is the user's alone.
    keepNewFilesPrivate();

    std::unique_ptr<WebServer> server;
    try {
        server = std::make_unique<WebServer>(settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarn: cannot use the data folder %s: %s\n", o.dataDir.c_str(), e.what());
        return 1;
    }
    for (const auto& warning : server->startWarnings()) std::fprintf(stderr, "tarn serve: warning: %s\n", warning.c_str());
    const int port = server->bind(o.listen == "localhost" ? "127.0.0.1" : o.listen, o.port, !o.portGiven);
    if (port < 0) {
        std::fprintf(stderr, "tarn: cannot listen on %s port %d%s\n", o.listen.c_str(), o.port,
                     o.portGiven ? "" : " or the ones after it");
        return 1;
    }
    // The token in the fragment: a browser never sends that part of an
    // address, and the page takes it into its own storage.
    const std::string url = "http://" + urlHost(o.listen) + ":" + std::to_string(port) + "/#token=" + server->token();
    std::printf("tarn serve: open %s\n", url.c_str());
    std::printf("tarn serve: jobs in %s; Ctrl-C ends the server (a running search stays resumable)\n",
                tarn_tools::utf8String(std::filesystem::absolute(tarn_tools::utf8Path(o.dataDir))).c_str());
    std::fflush(stdout);
    if (o.open) openInBrowser(url);

    std::thread serving([&] { server->run(); });
    waitForServeStop();
    std::fprintf(stderr, "tarn serve: stopping\n");
    server->stop();
    serving.join();
    server.reset();
    return 0;
}

}  // namespace tarn_web
