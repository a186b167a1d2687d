/*
 * Turns the stop signals into an event one thread can wait for, starts the browser in a child
 * process and draws random bytes from the kernel. prepareServeStop() and waitForServeStop() share
 * one signal set, since sigwait() needs its signals blocked beforehand; otherwise their default
 * action could end the process first.
 */
#include <errno.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "web/serve_platform.hpp"

namespace tarn_web {
namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void prepareServeStop() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

void waitForServeStop() {
    const sigset_t set = stopSignals();
    int signal = 0;
    sigwait(&set, &signal);
}

void openInBrowser(const std::string& url) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return;
    // Reaps the child, and says when it could not open the page.
    std::thread([pid] {
        int status = 0;
        // A failed exec arrives here as exit status 127, death by a signal as !WIFEXITED.
        if (::waitpid(pid, &status, 0) == pid && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
            std::fprintf(stderr, "tarn serve: xdg-open could not open the page; open the address above by hand\n");
    }).detach();
}

bool secureRandomBytes(unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // getrandom() may return less than asked: of 300 bytes, 256 may come first, then 44.
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace tarn_web
