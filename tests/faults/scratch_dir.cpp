/*
 * Gives a test its own temporary working directory, then reads back what timecalc left there. The
 * result file helpers take a relative name, so they see the directory that the live ScratchDir
 * made current. The working directory belongs to the whole process, so scratch directories must be
 * nested, not overlapped.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "faults/process_support.hpp"
#include "tarn/tarn.h"

namespace fs = std::filesystem;

namespace tarn::faults {

ScratchDir::ScratchDir() : home_(fs::current_path()) {
    std::random_device random;
    dir_ = fs::temp_directory_path() /
           ("tarn-fault-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Leave the directory before removing it. The error_code overloads keep a failed clean-up from
    // throwing out of the destructor.
    fs::current_path(home_, ignored);
    // A test may have made the directory read-only, which would stop its entries from being
    // removed.
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ResultText readResult(const fs::path& file) {
    ResultText r;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return r;
    r.exists = true;
    const std::string text = readFile(file);
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find("\r\n", begin);
        // "a\r\nb" gives the lines "a" and "b" with whole false; an empty file gives no lines and
        // stays whole.
        if (end == std::string::npos) {
            r.whole = false;
            r.lines.push_back(text.substr(begin));
            break;
        }
        r.lines.push_back(text.substr(begin, end - begin));
        begin = end + 2;
    }
    return r;
}

tarn_tools::TimecalcArgs manyHitsRequest() {
    tarn_tools::TimecalcArgs a = tarn_tools::TimecalcArgs::typicalSearch();
    a.timer0Max = 0xC7A;
    a.ivFrameMax = 2;
    a.cells.progressOut = -7;
    a.cells.resultCountOut = -7;
    return a;
}

void callTimecalc(tarn_tools::TimecalcArgs& args) { args.call(&timecalc); }

bool resultFileUnlocked(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // no file, nothing held
    // LOCK_NB makes a held lock fail at once instead of blocking; closing the descriptor drops a
    // lock taken here.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

int openDescriptorCount() {
    int n = 0;
    // The iterator's own descriptor is counted too, so compare two counts rather than reading one
    // as exact.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace tarn::faults
