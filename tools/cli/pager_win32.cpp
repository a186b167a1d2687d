#include "cli/pager.hpp"

namespace tarn_cli {

// Windows has no pager that shows UTF-8 tables and scrolls sideways (more
// does neither), so tarn show prints to the console, which scrolls back;
// `tarn show FILE | more` pages it on request.
std::unique_ptr<Pager> Pager::start() { return nullptr; }

Pager::PipeBuffer::int_type Pager::PipeBuffer::overflow(int_type c) { return c; }
std::streamsize Pager::PipeBuffer::xsputn(const char*, std::streamsize count) { return count; }
int Pager::PipeBuffer::sync() { return 0; }

Pager::Pager(std::FILE* pipe) : pipe_(pipe), buffer_(pipe), stream_(&buffer_) {}
Pager::~Pager() = default;
int Pager::finish() { return 0; }

}  // namespace tarn_cli
