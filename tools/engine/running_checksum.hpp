// XXH3 (64 bits) of a byte stream, kept as the bytes go by: the checksum a
// journal records of the result file at each checkpoint. Fast enough to
// follow the writer (tens of GB/s); not meant as a defence against anyone.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace tarn_engine {

class RunningChecksum {
public:
    RunningChecksum();
    ~RunningChecksum();
    RunningChecksum(const RunningChecksum& other);
    RunningChecksum& operator=(const RunningChecksum& other);

    void add(std::string_view bytes);
    uint64_t value() const;  // of every byte added since the start or reset()
    void reset();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The checksum of `bytes` alone.
uint64_t checksumOf(std::string_view bytes);

}  // namespace tarn_engine
