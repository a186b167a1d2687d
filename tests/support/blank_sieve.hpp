// A seed sieve with every bit clear, for tests. The 512 MB come from calloc,
// which the system hands out as zero pages: only the pages a test touches
// take memory.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include "search/seed_sieve.hpp"

namespace tarn::testing {

class BlankSieve {
public:
    BlankSieve()
        : words_(static_cast<uint64_t*>(std::calloc(SeedSieve::kStorageWords, sizeof(uint64_t)))),
          sieve_(std::span<uint64_t>(checked(words_.get()), SeedSieve::kStorageWords)) {}

    SeedSieve& sieve() { return sieve_; }
    uint64_t* words() { return words_.get(); }

private:
    struct Free {
        void operator()(uint64_t* p) const { std::free(p); }
    };
    static uint64_t* checked(uint64_t* p) {
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    std::unique_ptr<uint64_t, Free> words_;
    SeedSieve sieve_;
};

}  // namespace tarn::testing
