// The parts of a workload's per-seed work that no search of it can avoid,
// each as a probe that runs over a batch of the workload's own seeds:
//
// - "sha1": the seed block's SHA-1 and the seed step, by every SHA-1 form the
//   dispatch runs (16 AVX-512 lanes, 8 AVX2 lanes, the SHA extensions in 2, 4
//   and 8 streams, the plain one); the cheapest counts.
// - "mt": the MT19937 seeding chain to the last word the mode reads and the
//   twist and tempered top bits of only the outputs it reads
//   (mt_chain_probe.hpp); for modes that read MT19937.
// - "fill": the LCG upper words of the positions a position mode reads for
//   every seed, by the fill of the dispatch (shown apart; the filter part
//   includes it). Modes that fill only for some seeds have none.
// - "filter": the mode's own examination of prepared seeds, as the walk
//   hands them over: the LCG words of the positions it reads, its test, and
//   the formatting of the lines it writes.
//
// Every probe is checked against the plain code before it is timed: the SHA-1
// forms against the plain digest, the chain against MtState::prepare, and
// the filter's lines against those of the portable dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "search/request.hpp"
#include "seed/cpu_dispatch.hpp"
#include "seed/message.hpp"

namespace tarn_tools {

// The first `count` seeds of a request in walk order (seconds from the
// start of its time range, every Timer0 value of each; one key
// combination), with the message words they differ in.
struct ProbeBatch {
    tarn::Sha1Block base{};
    std::vector<uint32_t> word5, word9, word12;
    std::vector<tarn::SeedPoint> points;
    std::vector<int32_t> timer0;
    std::vector<uint64_t> seeds;  // by the plain SHA-1

    std::size_t size() const { return seeds.size(); }
    tarn::MessageLanes lanes() const { return {word5.data(), word9.data(), word12.data()}; }
};

ProbeBatch makeProbeBatch(const tarn::SearchRequest& request, std::size_t count);

// One probe: run() does its work for every seed of the batch once.
struct Probe {
    std::string part;    // "sha1", "mt", "fill", "filter"
    std::string kernel;  // which form, e.g. "avx512 16 lanes"
    std::function<void()> run;
};

// The probes of one part at one dispatch, each already checked; a part with
// several forms (SHA-1) gives several, of which the cheapest counts. Throws
// std::runtime_error when a form's values differ from the plain code's.
// `rowsApply`: the search hashes its seconds from rows (see SeedLookahead),
// so the row form counts among the forms.
std::vector<Probe> sha1Probes(const ProbeBatch& batch, tarn::CpuDispatch dispatch, bool rowsApply);
// Whether a search of this request hashes from rows where the kernel can.
bool hashesFromRows(const tarn::SearchRequest& request);
// Empty for a mode that reads no MT19937 output.
std::vector<Probe> mtProbes(const tarn::SearchRequest& request, const ProbeBatch& batch, tarn::CpuDispatch dispatch);
// Empty for a mode with no fill for every seed.
std::vector<Probe> fillProbes(const tarn::SearchRequest& request, const ProbeBatch& batch, tarn::CpuDispatch dispatch);
std::vector<Probe> filterProbes(const tarn::SearchRequest& request, const ProbeBatch& batch, tarn::CpuDispatch dispatch);

// Lines the filter writes per seed of the batch.
double filterLinesPerSeed(const tarn::SearchRequest& request, const ProbeBatch& batch);

}  // namespace tarn_tools
