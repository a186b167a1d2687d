// Where the driver hands the finished lines of a key combination.
#pragma once

#include <cstddef>

namespace tarn {

class LineStore;

class LineSink {
public:
    virtual ~LineSink() = default;
    // A sink that is not open takes no line: the driver drops the lines and
    // counts none, as for a result file that could not be opened.
    virtual bool isOpen() const = 0;
    // Lines 0 to count - 1 of the store, in order, each whole.
    virtual void writeLines(const LineStore& store, std::size_t count) = 0;
};

}  // namespace tarn
