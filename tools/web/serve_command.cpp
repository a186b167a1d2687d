#include "web/serve_command.hpp"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <thread>

#include "web/web_server.hpp"

namespace tarn_web {
namespace {

// The URL as a browser on this machine reaches the address.
std::string urlHost(const std::string& listen) {
    if (listen == "0.0.0.0" || listen == "127.0.0.1") return "127.0.0.1";
    if (listen == "::" || listen == "::1") return "[::1]";
    return listen.find(':') != std::string::npos ? "[" + listen + "]" : listen;
}

// The CPUs this process may run on: what a search and its estimate use
// when --threads is not given.
int usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

// Opens the page with xdg-open; says so when that cannot be done, and
// reaps the child.
void openInBrowser(const std::string& url) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return;
    std::thread([pid] {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
            std::fprintf(stderr, "tarn serve: xdg-open could not open the page; open the address above by hand\n");
    }).detach();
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
    settings.threads = o.threads > 0 ? o.threads : usableCpus();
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
    if (o.open) openInBrowser(url);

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
