// Forcing any SHA-1 kernel leaves a whole search's output unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seed/sha1_dispatch.hpp"
#include "support/memory_sink.hpp"

namespace tarn {
namespace {

SearchRequest ivSearchOverManyTimer0Values() {
    SearchRequest r = testing::smallRequest();
    r.timer0Min = 0xC60;
    r.timer0Max = 0xCE6;  // 135 values: a full batch of 128 and a remainder
    r.ivFrameMin = 0;
    r.ivFrameMax = 3;
    r.ivBounds = {31, 31, 31, 31, 31, 31, 20, 0, 0, 0, 0, 0};  // H at least 20
    return r;
}

SearchRequest keySearchOverFourKeys() {
    SearchRequest r = ivSearchOverManyTimer0Values();
    r.keySearch = true;
    r.keyRules = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};  // A and B may be held
    r.timer0Min = 0xC79;
    r.timer0Max = 0xC81;  // 9 values: one lane group and one more
    return r;
}

TEST(ForcedKernelSearch, EveryKernelWritesTheSameLines) {
    for (const SearchRequest& request : {ivSearchOverManyTimer0Values(), keySearchOverFourKeys()}) {
        std::vector<std::string> reference;
        {
            const ScopedCpuDispatch portable(CpuDispatch{});
            reference = testing::searchLines(request);
        }
        ASSERT_FALSE(reference.empty());
        for (const CpuDispatch dispatch : availableCpuDispatches()) {
            const ScopedCpuDispatch scoped(dispatch);
            EXPECT_EQ(testing::searchLines(request), reference) << dispatchName(dispatch);
        }
    }
}

}  // namespace
}  // namespace tarn
