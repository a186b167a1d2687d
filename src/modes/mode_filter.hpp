// The interface every search mode implements: examine the streams of one
// seed and write a line for every hit.
#pragma once

#include <cstdint>
#include <memory>

#include "search/line_store.hpp"
#include "seed/message.hpp"

namespace tarn {

struct SearchRequest;
class AdvanceTable;
class MtState;

// Where a mode's lines go: appends the key suffix when the search walks key
// combinations, then stores the line for the current Timer0 value.
class HitOutput {
public:
    HitOutput(LineStore& store, bool keySearch) : store_(store), keySearch_(keySearch) {}
    void setKey(uint32_t key) { key_ = key; }

    void emit(LineBuilder& line) {
        if (keySearch_) appendKeySuffix(line, key_);
        store_.push(line.text());
    }

private:
    LineStore& store_;
    bool keySearch_;
    uint32_t key_ = 1023;
};

// Everything a mode sees of one seed.
struct SeedView {
    uint64_t seed;
    AdvanceTable& table;  // filled as the request's flags say; modes may extendTo
    const MtState& mt;    // prepared through ModeFilter::lastMtOutput()
    const SeedPoint& point;
    int32_t timer0;

    uint32_t seedHigh() const { return static_cast<uint32_t>(seed >> 32); }
    uint32_t seedLow() const { return static_cast<uint32_t>(seed); }
};

class ModeFilter {
public:
    virtual ~ModeFilter() = default;
    // The last MT19937 output the mode reads, or -1 when it reads none.
    virtual int lastMtOutput() const { return -1; }
    virtual void examine(const SeedView& seed, HitOutput& out) = 0;
};

// The filter of the request's search mode, its constants taken once.
std::unique_ptr<ModeFilter> makeModeFilter(const SearchRequest& request);

}  // namespace tarn
