#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "web/serve_platform.hpp"

namespace tarn_web {
namespace {

// The umask the server was started with, which the browser it starts gets
// back: only the server's own files are kept private.
mode_t startMask = 0;
bool maskChanged = false;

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
        if (maskChanged) ::umask(startMask);
        ::execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return;
    // Reaps the child, and says when it could not open the page.
    std::thread([pid] {
        int status = 0;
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

void keepNewFilesPrivate() {
    startMask = ::umask(077);
    maskChanged = true;
}

bool makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return false;
    if (folder.has_parent_path() && folder.parent_path() != folder) std::filesystem::create_directories(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0) {
        if (errno == EEXIST && std::filesystem::is_directory(folder, ec)) return false;
        throw std::system_error(errno, std::generic_category(), "cannot create a folder");
    }
    ::chmod(folder.c_str(), 0700);  // whatever the umask took away or left
    return true;
}

bool othersMayRead(const std::filesystem::path& folder, unsigned& mode) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return false;
    mode = st.st_mode & 07777;
    return (st.st_mode & 077) != 0;
}

namespace {

[[noreturn]] void failWith(int error, const char* what) { throw std::system_error(error, std::generic_category(), what); }

void writeAll(int fd, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWith(errno, "cannot write a job file");
        at += static_cast<std::size_t>(n);
    }
}

}  // namespace

void writePrivateFileDurably(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) failWith(errno, "cannot create a job file");
    try {
        ::fchmod(fd, 0600);  // an old temporary keeps its mode through O_TRUNC
        writeAll(fd, text);
        if (::fsync(fd) != 0) failWith(errno, "cannot sync a job file");
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failWith(error, "cannot replace a job file");
    }
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace tarn_web
