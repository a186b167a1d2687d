#include "cli/pager.hpp"

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace tarn_cli {
namespace {

constexpr const char* kDefaultPager = "less -S";

}  // namespace

Pager::PipeBuffer::int_type Pager::PipeBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, pipe_) == EOF ? traits_type::eof() : c;
}

std::streamsize Pager::PipeBuffer::xsputn(const char* text, std::streamsize count) {
    return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<std::size_t>(count), pipe_));
}

int Pager::PipeBuffer::sync() { return std::fflush(pipe_) == 0 ? 0 : -1; }

std::unique_ptr<Pager> Pager::start() {
    const char* setting = std::getenv("PAGER");
    const std::string command = setting == nullptr ? kDefaultPager : setting;
    if (command.find_first_not_of(" \t") == std::string::npos) return nullptr;
    std::FILE* pipe = ::popen(command.c_str(), "w");
    if (pipe == nullptr) return nullptr;
    // Set after the pager started, which keeps the default dispositions. A
    // pager that quits before the end closes the pipe: writes then fail with
    // EPIPE and the table stops, rather than SIGPIPE ending tarn. Ctrl-C
    // belongs to the pager while it runs (less uses it to stop a search).
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    return std::unique_ptr<Pager>(new Pager(pipe));
}

Pager::Pager(std::FILE* pipe) : pipe_(pipe), buffer_(pipe), stream_(&buffer_) {}

Pager::~Pager() { finish(); }

int Pager::finish() {
    if (pipe_ == nullptr) return 0;
    stream_.flush();
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace tarn_cli
