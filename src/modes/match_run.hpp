// The run rule of the shuffle-match search: a matching position writes a
// line once runLength matching positions directly precede it.
#pragma once

#include <cstdint>

namespace tarn {

class MatchRun {
public:
    explicit MatchRun(int32_t runLength) : runLength_(runLength) {}

    // Before the first position of every seed: runs never cross seeds.
    void restart() { count_ = 0; }

    // Takes the next position's outcome; true when it writes a line. The
    // count stays at runLength after a line, so every further match of the
    // same run writes one too. A negative runLength is never reached.
    bool next(bool matched) {
        if (!matched) {
            count_ = 0;
            return false;
        }
        if (count_ == runLength_) return true;
        ++count_;
        return false;
    }

    int32_t runLength() const { return runLength_; }

private:
    int32_t runLength_;
    int32_t count_ = 0;
};

}  // namespace tarn
