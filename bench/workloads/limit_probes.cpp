#include "limit_probes.hpp"

#include <stdexcept>

#include "modes/lcg_iv_rules.hpp"
#include "modes/lcg_iv_word_runs.hpp"
#include "modes/modes.hpp"
#include "modes/pattern_rule.hpp"
#include "modes/position_range.hpp"
#include "modes/position_words.hpp"
#include "modes/shuffle_draw.hpp"
#include "modes/window_rule.hpp"
#include "mt_chain_probe.hpp"
#include "search/calendar.hpp"
#include "search/driver.hpp"
#include "search/line_store.hpp"
#include "search/mode_filter.hpp"
#include "seed/advance_table.hpp"
#include "seed/lcg_fill.hpp"
#include "seed/mt19937.hpp"
#include "search/key_walk.hpp"
#include "search/seed_lookahead.hpp"
#include "seed/sha1_kernels.hpp"
#include "seed/sha1_rows.hpp"

namespace tarn_tools {
namespace {

void expect(bool same, const std::string& what) {
    if (!same) throw std::runtime_error(what + " differs from the plain code");
}

// A mode's filter made at `dispatch`, with everything the walk gives it: the
// prepared MT19937 state of every seed of the batch (by the plain code,
// before any timing), the table, and an output whose lines are dropped
// after each seed, as the walk drops them after each key combination.
class FilterRig {
public:
    // The initialisers depend on the order in which the members are declared: filter_ must exist
    // before table_ and fillExtent_ are worked out from it, and store_ before output_ is tied to
    // it. A filter that reads no table gets one of capacity 0.
    FilterRig(const tarn::SearchRequest& request, const ProbeBatch& batch, tarn::CpuDispatch dispatch)
        : batch_(batch), filter_(madeAt(request, dispatch)), states_(batch.size()),
          table_(filter_->readsTable() ? tarn::tableCapacity(request) : 0),
          output_(store_, request.keySearch), fillExtent_(tarn::tableFillExtent(request, *filter_)) {
        // A negative last means the filter reads no MT19937 output; the states then stay as
        // constructed but are still handed over in the view.
        const int last = filter_->lastMtOutput();
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (last >= 0) states_[i].prepare(static_cast<uint32_t>(batch.seeds[i] >> 32), last);
    }

    // Clearing after each seed keeps the store from growing over the batch, so late seeds are
    // examined under the same conditions as early ones.
    void examineAll() {
        for (std::size_t i = 0; i < batch_.size(); ++i) {
            examine(i);
            store_.clear();
        }
    }

    // Every line of the batch, in order.
    std::vector<std::string> lines() {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < batch_.size(); ++i) {
            examine(i);
            // The lines are copied into strings of their own here, before clear() empties the
            // store for the next seed.
            for (std::size_t k = 0; k < store_.size(); ++k) all.emplace_back(store_.line(k));
            store_.clear();
        }
        return all;
    }

private:
    static std::unique_ptr<tarn::ModeFilter> madeAt(const tarn::SearchRequest& request, tarn::CpuDispatch dispatch) {
        const tarn::ScopedCpuDispatch scoped(dispatch);  // the filter takes its kernels when it is made
        return tarn::makeModeFilter(request);
    }

    void examine(std::size_t i) {
        // The rig never fills table_ itself, so any filling a filter needs happens inside examine
        // and is timed with it. One table serves the whole batch, one seed at a time.
        const tarn::SeedView view{batch_.seeds[i], table_, states_[i], batch_.points[i], batch_.timer0[i], fillExtent_};
        filter_->examine(view, output_);
    }

    const ProbeBatch& batch_;
    std::unique_ptr<tarn::ModeFilter> filter_;
    std::vector<tarn::MtState> states_;
    tarn::AdvanceTable table_;
    tarn::LineStore store_;
    tarn::HitOutput output_;
    int64_t fillExtent_;
};

// The upper words 0 to last of a seed by the plain fill, XOR `flip`.
std::vector<uint32_t> plainWords(uint64_t seed, int64_t last, uint32_t flip = 0) {
    // Position 0 is included, so the index equals the position: last = 5 gives six words, 0 to 5.
    std::vector<uint32_t> words(static_cast<std::size_t>(last + 1));
    tarn::fillLcgUpperPlain(seed, words.data(), words.size(), flip);
    return words;
}

// The words of a position mode, as it makes them: positions first to
// last + reach, each XOR flip.
std::vector<Probe> positionFill(const tarn::SearchRequest& r, const ProbeBatch& batch, tarn::CpuDispatch dispatch,
                                int reach, uint32_t flip) {
    const tarn::PositionRange range = tarn::positionRange(r);
    if (range.empty()) return {};
    const tarn::ScopedCpuDispatch scoped(dispatch);  // the words take their fill when made
    auto words = std::make_shared<tarn::PositionWords>(range, reach, flip);
    // Added in 64 bits, so that a range ending near the 32-bit limit does not wrap.
    const int64_t last = int64_t{range.last} + reach;
    // Only every 61st seed is compared, to keep the check short: a batch of 1024 checks 17 seeds,
    // 0 to 976.
    for (std::size_t i = 0; i < batch.size(); i += 61) {
        words->make(batch.seeds[i]);
        const std::vector<uint32_t> plain = plainWords(batch.seeds[i], last, flip);
        // data() is indexed by the position itself, not by the distance from range.first, so p
        // serves for both arrays.
        for (int64_t p = range.first; p <= last; ++p)
            expect(words->data()[p] == plain[static_cast<std::size_t>(p)], "the position words");
    }
    return {{"fill", std::to_string(last - range.first + 1) + " words", [&batch, words] {
                 for (const uint64_t seed : batch.seeds) words->make(seed);
             }}};
}

// The nature search's two runs of words.
std::vector<Probe> lcgIvFill(const tarn::SearchRequest& r, const ProbeBatch& batch, tarn::CpuDispatch dispatch) {
    // Both runs must start at position 0 or later. With advanceMin 0 and natureOffset -3, first
    // becomes 3 and the nature run starts at 3 - 3 = 0.
    const int64_t first = std::max<int64_t>({0, r.advanceMin, -static_cast<int64_t>(r.natureOffset)});
    const int64_t last = r.effectiveAdvanceMax();
    if (first > last) return {};
    const int ivReach = tarn::LcgIvRules(r).readsPersonality() ? 9 : 5;
    const tarn::ScopedCpuDispatch scoped(dispatch);
    auto runs = std::make_shared<tarn::LcgIvWordRuns>(first, last, r.natureOffset, ivReach);
    const auto count = static_cast<std::size_t>(last - first + 1);
    for (std::size_t s = 0; s < batch.size(); s += 61) {
        runs->fill(batch.seeds[s]);
        // The plain words must cover the highest index read below, which is last or last +
        // natureOffset, whichever is greater; a negative offset is covered by ivReach.
        const std::vector<uint32_t> plain = plainWords(batch.seeds[s], last + std::max<int64_t>(ivReach, r.natureOffset));
        for (std::size_t i = 0; i < count; ++i) {
            expect(runs->ivWords()[i] == plain[static_cast<std::size_t>(first) + i], "the nature search's words");
            expect(runs->natureWords()[i] == plain[static_cast<std::size_t>(first + r.natureOffset) + i],
                   "the nature search's nature words");
        }
    }
    return {{"fill", "two runs", [&batch, runs] {
                 for (const uint64_t seed : batch.seeds) runs->fill(seed);
             }}};
}

}  // namespace

ProbeBatch makeProbeBatch(const tarn::SearchRequest& r, std::size_t count) {
    ProbeBatch b;
    tarn::SeedMessage message(r.message);
    tarn::SeedPoint point;
    point.year = r.dateRange[0];
    point.month = r.dateRange[1];
    point.day = r.dateRange[2];
    point.weekday = tarn::weekdayOf({point.year, point.month, point.day});
    point.hour = r.timeRange[0];
    point.minute = r.timeRange[1];
    point.second = r.timeRange[2];
    message.setPoint(point);
    b.base = message.base();
    // seeds.size() grows only at the end of a pass, while the inner loop stops on word5.size(), so
    // the batch ends at exactly count: three Timer0 values and a count of 8 give passes of 3, 3
    // and 2. The request must hold at least one Timer0 value, or no pass would add a seed.
    while (b.seeds.size() < count) {
        for (int64_t t = r.timer0Min; t <= r.timer0Max && b.word5.size() < count; ++t) {
            b.word5.push_back(message.timer0Word(static_cast<uint32_t>(t)));
            b.word9.push_back(tarn::timeWord(point, message.noPmBit()));
            b.word12.push_back(tarn::keyWord(point.key));
            b.points.push_back(point);
            b.timer0.push_back(static_cast<int32_t>(t));
        }
        // The next second; a batch longer than the minute runs on into
        // seconds the request may not hold, which the probes do not mind.
        point.second = (point.second + 1) % 60;
        // The new entries are zero for now and serve only as the loop's count; the SHA-1 call
        // below writes the real seeds.
        b.seeds.resize(b.word5.size());
    }
    // lanes() hands out raw pointers into the word vectors, so it is called only once they have
    // stopped growing.
    tarn::sha1SeedsPortable(b.base, b.lanes(), b.size(), b.seeds.data());
    return b;
}

namespace {

// A row form as the search runs it: the table of the batch's points made
// ahead (the search makes it once per work unit), and in the timing a second
// row for each run of the batch's points that share a second, then the run
// hashed. The probe batch's runs start at multiples of the run alignment.
Probe rowProbe(const ProbeBatch& batch, const std::string& name, const tarn::Sha1RowKernel& rows) {
    auto table = std::make_shared<std::vector<tarn::Sha1RowChunk>>(rows.pointTableChunks(batch.size()));
    rows.pointTable(batch.base, batch.word5.data(), batch.word12.data(), batch.size(), table->data());
    auto out = std::make_shared<std::vector<uint64_t>>(batch.size());
    auto run = [&batch, &rows, table, out] {
        std::vector<tarn::Sha1RowChunk> second(rows.secondRowChunks);
        for (std::size_t first = 0, end = 0; first < batch.size(); first = end) {
            while (end < batch.size() && batch.word9[end] == batch.word9[first]) ++end;
            if (first % rows.runAlignment != 0) throw std::runtime_error("a probe run starts off the alignment");
            rows.secondRow(batch.base, batch.word9[first], second.data());
            rows.seeds(batch.base, second.data(), table->data(), first, end - first, out->data() + first);
        }
    };
    run();
    expect(*out == batch.seeds, "SHA-1 " + name);
    return {"sha1", name, run};
}

}  // namespace

bool hashesFromRows(const tarn::SearchRequest& request) {
    const auto keys = tarn::allowedKeys(request.keyRules, request.keySearch).size();
    return tarn::SeedLookahead::rowsPay(static_cast<uint64_t>(request.timer0Count()) * keys, request.timeRange);
}

std::vector<Probe> sha1Probes(const ProbeBatch& batch, tarn::CpuDispatch dispatch, bool rowsApply) {
    using Kernel = void (*)(const tarn::Sha1Block&, const tarn::MessageLanes&, std::size_t, uint64_t*);
    std::vector<std::pair<std::string, Kernel>> forms;
#if TARN_X86
    if (dispatch.level >= tarn::CpuLevel::Avx512) forms.emplace_back("avx512 " + std::to_string(tarn::kSha1Avx512Chains) + "x16 lanes", tarn::sha1SeedsAvx512);
    if (dispatch.level >= tarn::CpuLevel::Avx2) forms.emplace_back("avx2 " + std::to_string(tarn::kSha1Avx2Chains) + "x8 lanes", tarn::sha1SeedsAvx2);
    if (dispatch.sha) {
        forms.emplace_back("sha-ext 2 streams", tarn::sha1SeedsShaNiStreams<2>);
        forms.emplace_back("sha-ext 4 streams", tarn::sha1SeedsShaNiStreams<4>);
        forms.emplace_back("sha-ext 8 streams", tarn::sha1SeedsShaNiStreams<8>);
    }
#endif
    if (forms.empty()) forms.emplace_back("plain", tarn::sha1SeedsPortable);
    std::vector<Probe> probes;
    for (const auto& [name, kernel] : forms) {
        auto out = std::make_shared<std::vector<uint64_t>>(batch.size());
        kernel(batch.base, batch.lanes(), batch.size(), out->data());
        expect(*out == batch.seeds, "SHA-1 " + name);
        probes.push_back({"sha1", name, [&batch, out, k = kernel] { k(batch.base, batch.lanes(), batch.size(), out->data()); }});
    }
#if TARN_X86
    if (rowsApply && dispatch.level >= tarn::CpuLevel::Avx512) probes.push_back(rowProbe(batch, "avx512 rows", tarn::kSha1Avx512Rows));
    if (rowsApply && dispatch.sha) {
        probes.push_back(rowProbe(batch, "sha-ext rows 2 streams", tarn::sha1ShaNiRowKernel<2>()));
        probes.push_back(rowProbe(batch, "sha-ext rows 4 streams", tarn::sha1ShaNiRowKernel<4>()));
        probes.push_back(rowProbe(batch, "sha-ext rows 8 streams", tarn::sha1ShaNiRowKernel<8>()));
    }
#else
    (void)rowsApply;
#endif
    return probes;
}

std::vector<Probe> mtProbes(const tarn::SearchRequest& request, const ProbeBatch& batch, tarn::CpuDispatch dispatch) {
    // This filter is made only to ask how far the mode reads, and is dropped at once.
    const int last = tarn::makeModeFilter(request)->lastMtOutput();
    if (last < 0) return {};
    // The chain is checked in whole groups of its widest form.
    const std::size_t count = batch.size() / kMtChainMaxGroup * kMtChainMaxGroup;
    if (count == 0) throw std::runtime_error("a probe batch holds fewer seeds than one MT19937 group");
    // 227 is 624 - 397. Output k mixes in state word k + 397, so output 226 still takes seeded
    // word 623, while 227 wraps round to word 0, which is already twisted.
    if (last >= 227) {
        // Outputs from 227 on read twisted words: the whole state is needed,
        // and the library's own batch preparation is the probe.
        auto states = std::make_shared<std::vector<tarn::MtState>>(count);
        const tarn::MtBatchPrepare prepare = tarn::mtBatchPrepareFor(dispatch);
        return {{"mt", "library batch", [&batch, states, prepare, last, count] {
                     // Each call takes 64 seeds, so count must be a multiple of 64 for the last
                     // call to stay within the seeds and the states.
                     for (std::size_t done = 0; done < count; done += 64)
                         prepare(batch.seeds.data() + done, 64, last, states->data() + done);
                 }}};
    }
    const MtChainKernel kernel = mtChainKernelFor(dispatch);
    const auto outputs = static_cast<std::size_t>(last + 1);
    auto fiveBits = std::make_shared<std::vector<uint8_t>>(count * outputs);
    kernel.run(batch.seeds.data(), count, last, fiveBits->data());
    tarn::MtState plain;
    for (std::size_t s = 0; s < count; ++s) {
        plain.prepare(static_cast<uint32_t>(batch.seeds[s] >> 32), last);
        // The bytes are laid out by group, then output, then lane. With 16 lanes and 10 outputs,
        // seed 35 is lane 3 of group 2, and its output 2 lies at (2 * 10 + 2) * 16 + 3 = 355.
        const std::size_t group = s / kernel.lanes, lane = s % kernel.lanes;
        for (std::size_t k = 0; k < outputs; ++k)
            expect((*fiveBits)[(group * outputs + k) * kernel.lanes + lane] == plain.fiveBits(static_cast<int>(k)),
                   std::string("MT19937 chain ") + kernel.name);
    }
    // Timed over the same `count` seeds; the limit counts per seed.
    return {{"mt", kernel.name, [&batch, fiveBits, kernel, last, count] {
                 kernel.run(batch.seeds.data(), count, last, fiveBits->data());
             }}};
}

std::vector<Probe> fillProbes(const tarn::SearchRequest& r, const ProbeBatch& batch, tarn::CpuDispatch dispatch) {
    switch (r.mode()) {
        case tarn::SearchMode::WindowSearch:
            return positionFill(r, batch, dispatch, tarn::WindowRule::kReach, tarn::kSignFlip);
        case tarn::SearchMode::PatternSearch:
            return positionFill(r, batch, dispatch, tarn::PatternRule::kReach, tarn::kSignFlip);
        // The reach is one less than the draw count because the starting position supplies a word
        // too: a count of 6 would add 5 positions after range.last. These words are compared
        // unflipped.
        case tarn::SearchMode::ShuffleMatchSearch: return positionFill(r, batch, dispatch, tarn::kDrawCount - 1, 0);
        case tarn::SearchMode::LcgIvNatureSearch: return lcgIvFill(r, batch, dispatch);
        default: return {};  // no fill, or one only for the seeds whose frames pass
    }
}

std::vector<Probe> filterProbes(const tarn::SearchRequest& request, const ProbeBatch& batch, tarn::CpuDispatch dispatch) {
    auto rig = std::make_shared<FilterRig>(request, batch, dispatch);
    FilterRig plain(request, batch, tarn::CpuDispatch{});
    // lines() leaves the store empty, so the rig checked here goes straight into the timed
    // closure.
    expect(rig->lines() == plain.lines(), std::string("the filter's lines at ") + tarn::dispatchName(dispatch));
    return {{"filter", tarn::dispatchName(dispatch), [rig] { rig->examineAll(); }}};
}

// The portable dispatch is enough for the count, as filterProbes demands the same lines at any
// dispatch it is given. The batch must not be empty, since its size is the divisor.
double filterLinesPerSeed(const tarn::SearchRequest& request, const ProbeBatch& batch) {
    FilterRig rig(request, batch, tarn::CpuDispatch{});
    return static_cast<double>(rig.lines().size()) / static_cast<double>(batch.size());
}

}  // namespace tarn_tools
