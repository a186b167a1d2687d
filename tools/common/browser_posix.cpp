#include "common/browser.hpp"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tarn_tools {

bool openInBrowser(const std::string& url) {
    // xdg-open hands the URL to the browser and ends; waited for, so it
    // leaves no zombie behind.
    pid_t pid = 0;
    std::string program = "xdg-open", argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tarn_tools
