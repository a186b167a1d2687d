// The interface through which the walk hands every seed to the search mode:
// the mode examines the seed's streams and writes a line for every hit. The
// modes implement it (src/modes/); the walk only calls it.
#pragma once

#include <cstdint>

#include "search/line_store.hpp"
#include "seed/advance_table.hpp"
#include "seed/message.hpp"

namespace tarn {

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
class SeedView {
public:
    // `fillExtent`: the last table position the request's flags fill for
    // every seed, -1 when the table is to be used as it stands.
    SeedView(uint64_t initialSeed, AdvanceTable& table, const MtState& mtState, const SeedPoint& seedPoint,
             int32_t timer0Value, int64_t fillExtent = -1)
        : seed(initialSeed),
          mt(mtState),
          point(seedPoint),
          timer0(timer0Value),
          table_(table),
          fillExtent_(fillExtent) {}

    const uint64_t seed;
    const MtState& mt;  // prepared through ModeFilter::lastMtOutput()
    const SeedPoint& point;
    const int32_t timer0;

    // The seed's table, filled on first use: a mode that finds nothing to
    // look up for a seed (no IV frame passes) skips the fill. Modes may
    // extendTo beyond it.
    AdvanceTable& table() const {
        if (fillExtent_ >= 0) {
            table_.fill(seed, fillExtent_);
            fillExtent_ = -1;
        }
        return table_;
    }

    uint32_t seedHigh() const { return static_cast<uint32_t>(seed >> 32); }
    uint32_t seedLow() const { return static_cast<uint32_t>(seed); }

private:
    AdvanceTable& table_;
    mutable int64_t fillExtent_;
};

class ModeFilter {
public:
    virtual ~ModeFilter() = default;
    // The last MT19937 output the mode reads, or -1 when it reads none.
    virtual int lastMtOutput() const { return -1; }
    // Whether the mode calls SeedView::table(); the walk allocates and fills
    // the table only for modes that do.
    virtual bool readsTable() const { return false; }
    // Whether a seed gives no line unless some IV frame of its MT19937
    // stream passes the request's individual-value filter: then a seed sieve
    // built from that filter may rule seeds out before they are examined.
    virtual bool judgesMtOnly() const { return false; }
    virtual void examine(const SeedView& seed, HitOutput& out) = 0;
};

}  // namespace tarn
