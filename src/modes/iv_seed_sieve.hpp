// Building the seed sieve of an individual-value search: the bit of an
// MT19937 seed is set when some IV frame of its stream passes the request's
// bounds and hidden-power tests. The individual-value searches give no line
// for any other seed, so the walk may skip those (src/search/seed_sieve.hpp).
#pragma once

#include <cstddef>

#include "search/request.hpp"
#include "search/seed_sieve.hpp"

namespace tarn {

// Whether a sieve can rule seeds out of the request's search: its mode
// judges the MT19937 stream alone and it reads at least one IV frame.
bool sieveApplies(const SearchRequest& request);

// Writes words [firstWord, firstWord + wordCount) of the sieve for the
// request (sieveApplies must hold). Threads may build disjoint ranges of one
// sieve at once.
void buildIvSeedSieve(const SearchRequest& request, SeedSieve& sieve, std::size_t firstWord, std::size_t wordCount);

}  // namespace tarn
