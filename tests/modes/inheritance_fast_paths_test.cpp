// The inheritance search's per-seed shortcuts against the rules they stand
// for: picks drawn over a range against drawPicks at every start, the
// inherited-set masks against the inherited set tested value by value, and
// whole seeds against the rules applied to every frame and position.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modes/fixed_words.hpp"
#include "modes/inheritance_pick_runs.hpp"
#include "modes/inheritance_rules.hpp"
#include "modes/inheritance_set_masks.hpp"
#include "modes/inheritance_set_scan.hpp"
#include "modes/modes.hpp"
#include "seed/advance_table.hpp"
#include "seed/iv_frames.hpp"
#include "seed/mt19937.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

using testing::WordsOf;

// Stat words from a small set of stats, so that pairs are often discarded
// and draws run long, among words of any stat.
std::vector<uint32_t> repetitiveWords(std::size_t count, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint32_t> w(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Three draws in four take stat 0 or 1 and the fourth takes any of the six, so stats 0 and
        // 1 each come up 5 times in 12 and the other four once in 24.
        const uint32_t stat = gen() % 4 == 0 ? static_cast<uint32_t>(gen() % 6) : static_cast<uint32_t>(gen() % 2);
        // Anywhere within the stat's sixth, its edges included.
        const uint64_t lo = (uint64_t{stat} << 32) / 6 + 1, hi = ((uint64_t{stat} + 1) << 32) / 6;
        // The remainder by 3 chooses the low edge, the high edge or a word between them. For stat
        // 1 the edges are 715827883 and 1431655765, where an error of one in the scaling would
        // change the stat.
        const uint32_t r = static_cast<uint32_t>(gen());
        w[i] = static_cast<uint32_t>(r % 3 == 0 ? lo : r % 3 == 1 ? hi : lo + r % (hi - lo));
    }
    return w;
}

// Checks the range version against one drawPicks call per start. A discarded pair uses up two
// words, so starts of the same parity run into the same pairs, while neighbouring starts read stat
// and parent words in swapped roles.
TEST(InheritancePickRuns, EqualDrawPicksAtEveryStart) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const std::vector<uint32_t> w = repetitiveWords(2000, seed);
        const WordsOf words{w};
        // Both ends are inclusive: {0, 0} is a single start and {5, 7} needs three entries. The
        // last start, 300, still has 1700 words after it for long draws; reading beyond them would
        // throw.
        for (const auto& [first, last] : std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {3, 4}, {5, 7}, {1, 300}}) {
            std::vector<PackedPicks> out(static_cast<std::size_t>(last - first + 1));
            drawPicksOverRange(words, first, last, out.data());
            for (int64_t j = first; j <= last; ++j) {
                const InheritancePicks expected = drawPicks(words, j);
                const InheritancePicks got = unpackPicks(out[static_cast<std::size_t>(j - first)]);
                // next is where the word after the picks is read, so it must agree even when all
                // three picks do.
                ASSERT_EQ(got.next, expected.next) << "start " << j << " seed " << seed;
                for (std::size_t k = 0; k < 3; ++k) {
                    ASSERT_EQ(got.picks[k].stat, expected.picks[k].stat) << "start " << j << " pick " << k;
                    ASSERT_EQ(got.picks[k].parent, expected.picks[k].parent) << "start " << j << " pick " << k;
                }
            }
        }
    }
}

// Bounds, parents and hidden-power wishes at their edges: parents outside
// 0 to 31 and negative, empty bounds, types and powers no set has.
SearchRequest randomRequest(std::mt19937& gen) {
    // A value listed several times is drawn that much more often. The list must not be empty,
    // since its size is the divisor.
    const auto pick = [&gen](std::initializer_list<int32_t> values) {
        return *(values.begin() + gen() % values.size());
    };
    SearchRequest r = testing::smallRequest();
    r.inheritanceMode = true;
    // Mostly open, so that the bounds that do restrict leave sets that pass.
    struct Bounds {
        int32_t max, min;
    };
    // Each entry is maximum, then minimum. {40, -5} reaches past the stat range on both sides,
    // {31, 31} admits one value, and {10, 11} admits none because its maximum is below its
    // minimum.
    static constexpr Bounds kBounds[] = {{31, 30}, {31, 31}, {40, -5}, {20, 10}, {0, 0}, {30, 0}, {31, 16}, {10, 11}};
    for (std::size_t s = 0; s < 6; ++s) {
        if (gen() % 2 != 0) continue;
        const Bounds b = kBounds[gen() % std::size(kBounds)];
        // Maxima fill entries 0 to 5 and minima entries 6 to 11, in the same stat order.
        r.ivBounds[s] = b.max;
        r.ivBounds[6 + s] = b.min;
    }
    // Some values agree in their low five bits, such as 34 with 2, 35 with 3 and -1 with 31, so a
    // shortcut that cuts a parent's value down to five bits can be told from the rules.
    for (int32_t& v : r.parentIvs) v = pick({31, 31, 30, 0, 1, 2, 3, 17, -1, -2, -3, 34, 35, 100});
    r.hiddenPowerType = pick({-1, -1, -1, -1, 0, 5, 15, 16});
    r.hiddenPowerMin = pick({0, 0, 0, 30, 45, 69, 70, 71, INT_MIN});
    return r;
}

InheritancePicks randomPicks(std::mt19937& gen) {
    InheritancePicks p{};
    int stats[6] = {0, 1, 2, 3, 4, 5};
    // The first three entries of a shuffled permutation are distinct, as drawn picks are once
    // repeated stats have been discarded. next stays 0 because these picks come from no word
    // table.
    std::shuffle(std::begin(stats), std::end(stats), gen);
    for (std::size_t k = 0; k < 3; ++k) p.picks[k] = {stats[k], static_cast<int>(gen() % 2)};
    return p;
}

// Compares the masks with InheritanceRules on 120000 random pairs of frame and picks. The picks
// test must agree exactly, while the frame test may let through a frame that these picks then
// fail.
TEST(InheritedSetMasks, AgreeWithTheInheritedSetTestedValueByValue) {
    std::mt19937 gen(17);
    int passing = 0;
    for (int round = 0; round < 3000; ++round) {
        const SearchRequest r = randomRequest(gen);
        const InheritanceRules rules(r);
        const InheritedSetMasks masks(r);
        for (int k = 0; k < 40; ++k) {
            IvSet iv;
            for (int32_t& v : iv) v = static_cast<int32_t>(gen() % 32);
            const InheritedSetMasks::Frame f = masks.frame(iv);
            // The six-argument form must build the same frame as the IvSet form; the values drawn
            // above stay within its five bits.
            ASSERT_EQ(masks.frameOfFiveBits(static_cast<uint32_t>(iv[0]), static_cast<uint32_t>(iv[1]),
                                            static_cast<uint32_t>(iv[2]), static_cast<uint32_t>(iv[3]),
                                            static_cast<uint32_t>(iv[4]), static_cast<uint32_t>(iv[5])),
                      f);
            const bool canPass = masks.frameCanPass(f);
            EXPECT_TRUE(!canPass || rules.parentsCanReach(iv));  // never looser than the parental pre-test
            const InheritancePicks p = randomPicks(gen);
            const InheritedSetMasks::Picks m = masks.picks(p);
            const bool expected = rules.inheritedSetPasses(iv, p);
            // reachable looks at the picks alone and passes at picks and frame together. Only the
            // two combined equal the rule, so a caller must not use passes without the other.
            ASSERT_EQ(InheritedSetMasks::reachable(m) && masks.passes(f, m), expected) << "round " << round;
            ASSERT_TRUE(!expected || canPass) << "a frame that passes was dropped, round " << round;
            passing += expected ? 1 : 0;
        }
    }
    // Guards against a run in which nearly every set fails, where the comparisons would prove
    // little.
    EXPECT_GT(passing, 1000);
}

// Every scan kernel finds exactly the picks that pass a frame, over counts
// around the lane groups.
TEST(InheritedSetScan, EveryKernelFindsExactlyThePicksThatPass) {
    std::mt19937 gen(29);
    // Kernels are kept in the order of availableCpuDispatches(), because a failure message looks
    // up the name by the same index.
    std::vector<InheritedSetScan> kernels;
    for (const CpuDispatch d : availableCpuDispatches()) kernels.push_back(inheritedSetScanFor(d));
    std::size_t found = 0;
    for (int round = 0; round < 400; ++round) {
        const SearchRequest r = randomRequest(gen);
        const InheritedSetMasks masks(r);
        IvSet iv;
        for (int32_t& v : iv) v = static_cast<int32_t>(gen() % 32);
        const InheritedSetMasks::Frame f = masks.frame(iv);
        std::vector<InheritedSetMasks::Picks> picks(40);
        for (InheritedSetMasks::Picks& p : picks) p = masks.picks(randomPicks(gen));
        // 7, 8 and 9 lie around one group of eight, 23 is two groups with seven left over, and 0
        // must find nothing.
        for (const std::size_t count : {0, 1, 7, 8, 9, 16, 23, 40}) {
            // Indices are collected in ascending order, so a kernel has to report its finds in
            // that order too, without repeats.
            std::vector<int32_t> expected;
            for (std::size_t i = 0; i < count; ++i)
                if (masks.passes(f, picks[i])) expected.push_back(static_cast<int32_t>(i));
            found += expected.size();
            for (std::size_t k = 0; k < kernels.size(); ++k) {
                // One entry more than count, holding a value that can't be an index, shows a write
                // past the end. It also gives the kernel a real buffer when count is 0.
                std::vector<int32_t> out(count + 1, -7);
                const std::size_t n = kernels[k](masks, f, picks.data(), count, out.data());
                EXPECT_EQ(out.back(), -7) << "wrote past the room for count entries";
                // Entries from n onwards are dropped before the comparison, so a kernel may leave
                // anything in the unused room below count.
                out.resize(n);
                ASSERT_EQ(out, expected) << dispatchName(availableCpuDispatches()[k]) << " round " << round;
            }
        }
    }
    EXPECT_GT(found, 500u);
}

// Three picks replace three stats: a frame with four outside bounds cannot
// pass, however well the parents could fill them.
TEST(InheritedSetMasks, DropFramesWithMoreStatsOutsideBoundsThanPicks) {
    SearchRequest r = testing::smallRequest();
    // Every stat must be 30 or 31, and both parents satisfy that for all six, so only the number
    // of stats to replace can rule a frame out.
    r.ivBounds = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 30};
    r.parentIvs = {31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 30};
    const InheritedSetMasks masks(r);
    const InheritanceRules rules(r);
    for (const IvSet& threeOut : {IvSet{31, 31, 31, 0, 0, 0}, IvSet{0, 30, 0, 31, 0, 31}, IvSet{31, 31, 31, 31, 31, 31}})
        EXPECT_TRUE(masks.frameCanPass(masks.frame(threeOut)));
    // The second frame fails in stats 0, 1, 2 and 4, as 29 is just below the minimum; the empty
    // set fails in all six. parentsCanReach still accepts them, since it doesn't count the stats
    // to replace.
    for (const IvSet& fourOut : {IvSet{31, 31, 0, 0, 0, 0}, IvSet{0, 29, 0, 31, 0, 31}, IvSet{}}) {
        EXPECT_TRUE(rules.parentsCanReach(fourOut));
        EXPECT_FALSE(masks.frameCanPass(masks.frame(fourOut)));
    }
    // Entries 0 to 5 belong to the first parent and 6 to 11 to the second. With 29 and 0 for stat
    // 2, the frame below has just one stat outside its bounds and still can't be repaired.
    r.parentIvs[6 + 2] = 0;
    r.parentIvs[2] = 29;  // no parent within bounds for B
    EXPECT_FALSE(InheritedSetMasks(r).frameCanPass(masks.frame(IvSet{31, 31, 0, 31, 31, 31})));
}

// The (frame, position) pairs of a seed's lines.
std::set<std::pair<int, int64_t>> hitsOf(const SearchRequest& r, uint64_t seed) {
    const auto filter = makeModeFilter(r);
    MtState mt;
    // The upper half of the seed starts the generator behind the frames, which is prepared as far
    // as the last output the filter reads.
    mt.prepare(static_cast<uint32_t>(seed >> 32), filter->lastMtOutput());
    AdvanceTable table(3000);
    LineStore store;
    HitOutput out(store, false);
    const SeedPoint point;
    // The table is handed over unfilled; the view's last value is the same end position that
    // referenceHits passes to fill.
    filter->examine(SeedView{seed, table, mt, point, 0, r.effectiveAdvanceMax() + 30}, out);
    std::set<std::pair<int, int64_t>> hits;
    for (std::size_t i = 0; i < store.size(); ++i) {
        const std::vector<std::string> f = testing::fields(std::string(store.line(i)));
        // Field 7 is the frame, as 615 in "13,1,2,15,4,5,c79,615,", and field 15 is the position.
        hits.insert({std::stoi(f[7]), std::stoll(f[15])});
    }
    // The set would swallow a repeated line, so equal sizes show that no pair was written twice.
    EXPECT_EQ(hits.size(), store.size());
    return hits;
}

// Reads a seed's words and extends the table when the picks run past the fill. filledEnd() is the
// first position not filled, hence the >= test. The table is held by reference and must outlive
// this object.
struct ReferenceWords {
    AdvanceTable& table;
    uint32_t u(int64_t i) const {
        if (i >= table.filledEnd()) table.extendTo(i);
        return table.u(i);
    }
};

// Every frame and position judged by the rules, as the search is specified.
std::set<std::pair<int, int64_t>> referenceHits(const SearchRequest& r, uint64_t seed) {
    const InheritanceRules rules(r);
    const IvFrameRange frames = ivFrameRange(r.ivFrameMin, r.ivFrameMax, r.ivOrderShifted);
    MtState mt;
    mt.prepare(static_cast<uint32_t>(seed >> 32), frames.lastOutput());
    AdvanceTable table(3000);
    // Thirty words past the last position cover ordinary picks; ReferenceWords fetches more when
    // many pairs are discarded.
    table.fill(seed, r.effectiveAdvanceMax() + 30);
    const ReferenceWords words{table};
    std::set<std::pair<int, int64_t>> hits;
    if (!rules.natureRuleKnown()) return hits;
    for (int d = frames.first; d <= frames.last; ++d) {
        const IvSet iv = ivSetAt(mt, d, frames.shifted);
        // When the parents can't bring the frame within bounds, no position can give a hit.
        if (!rules.parentsCanReach(iv)) continue;
        // Positions start at 0 even if the request asks for a negative one, and the last one is
        // included.
        for (int64_t p = std::max(0, r.advanceMin); p <= r.effectiveAdvanceMax(); ++p)
            if (rules.judge(words, p, iv)) hits.insert({d, p});
    }
    return hits;
}

// Runs the real filter and the plain walk over the same random seed and request, and expects the
// same set of pairs. This covers the shortcuts working together, which the tests above check one
// at a time.
TEST(InheritanceSearch, EverySeedGivesTheHitsOfTheRulesAppliedToEveryFrameAndPosition) {
    std::mt19937 gen(23);
    std::size_t total = 0;
    for (int round = 0; round < 300; ++round) {
        SearchRequest r = randomRequest(gen);
        // Every other round goes back to the bounds of smallRequest and drops the hidden-power
        // wishes, which leaves more hits to compare. The parents stay random.
        if (round % 2 == 0) {
            r.ivBounds = testing::smallRequest().ivBounds;
            r.hiddenPowerMin = 0;
            r.hiddenPowerType = -1;
        }
        const auto pick = [&gen](std::initializer_list<int32_t> values) {
            return *(values.begin() + gen() % values.size());
        };
        r.ivFrameMin = static_cast<int32_t>(gen() % 4);
        // Gives 1 to 8 frames, and the position range below likewise spans 1 to 60 positions.
        r.ivFrameMax = r.ivFrameMin + static_cast<int32_t>(gen() % 8);
        r.advanceMin = static_cast<int32_t>(gen() % 5);
        r.advanceMax = r.advanceMin + static_cast<int32_t>(gen() % 60);
        r.natureRule = pick({-1, -1, 0, 1, 25});
        // Any variant other than 0 adds an ability word to the layout, so -3 must behave as 1
        // does.
        r.inheritanceVariant = pick({0, 1, -3});
        r.abilitySlot = pick({0, 0, 1, 2, 3});
        r.genderClass = pick({0, 0, 1, 4, 5, 8, 9});
        // True in about one round in eight; it adds a test of the personality against the ids,
        // which cuts down the hits.
        r.ivPidMode = gen() % 8 == 0;
        r.ivOrderShifted = gen() % 2 == 0;
        // Both halves matter: the upper one alone feeds the frames, while the whole value feeds
        // the position table.
        const uint64_t seed = (uint64_t{gen()} << 32) | gen();
        const auto expected = referenceHits(r, seed);
        ASSERT_EQ(hitsOf(r, seed), expected) << "round " << round;
        total += expected.size();
    }
    // Two empty sets are equal as well, so the total shows that real hits were compared.
    EXPECT_GT(total, 1000u);
}

}  // namespace
}  // namespace tarn
