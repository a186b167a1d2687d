// Output through the user's pager: $PAGER (default "less -S", so that long
// rows scroll sideways rather than wrap), run by the shell as git and man
// run it. An empty $PAGER means no pager.
#pragma once

#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>

namespace tarn_cli {

class Pager {
public:
    // The pager started with its input as the returned stream; none when
    // $PAGER is empty or the pager cannot be started.
    static std::unique_ptr<Pager> start();
    ~Pager();

    // Closes the pager's input and waits for it to end; its exit status as
    // the shell gives it (127: no such command).
    int finish();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    std::ostream& stream() { return stream_; }

private:
    class PipeBuffer final : public std::streambuf {
    public:
        explicit PipeBuffer(std::FILE* pipe) : pipe_(pipe) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        std::FILE* pipe_;
    };

    explicit Pager(std::FILE* pipe);

    std::FILE* pipe_;
    PipeBuffer buffer_;
    std::ostream stream_;
};

}  // namespace tarn_cli
