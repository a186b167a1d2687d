/*
 * Wraps the streaming XXH3 state so that a checksum can grow with the bytes, be read midway and be
 * copied to continue separately.
 */
#include "engine/running_checksum.hpp"

#include <xxhash.h>

#include <new>

namespace tarn_engine {

// Owns the library's state; copying is deleted because two owners would free it twice.
struct RunningChecksum::State {
    XXH3_state_t* xxh = XXH3_createState();
    State() {
        if (xxh == nullptr) throw std::bad_alloc();
    }
    ~State() { XXH3_freeState(xxh); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

// A newly created state must be reset before its first update.
RunningChecksum::RunningChecksum() : state_(std::make_unique<State>()) { reset(); }
RunningChecksum::~RunningChecksum() = default;

RunningChecksum::RunningChecksum(const RunningChecksum& other) : state_(std::make_unique<State>()) {
    XXH3_copyState(state_->xxh, other.state_->xxh);
}

RunningChecksum& RunningChecksum::operator=(const RunningChecksum& other) {
    if (this != &other) XXH3_copyState(state_->xxh, other.state_->xxh);
    return *this;
}

void RunningChecksum::add(std::string_view bytes) { XXH3_64bits_update(state_->xxh, bytes.data(), bytes.size()); }
// The digest leaves the state unchanged, so add() may follow.
uint64_t RunningChecksum::value() const { return XXH3_64bits_digest(state_->xxh); }
void RunningChecksum::reset() { XXH3_64bits_reset(state_->xxh); }

uint64_t checksumOf(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

}  // namespace tarn_engine
