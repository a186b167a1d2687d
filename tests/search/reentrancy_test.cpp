// The driver keeps no global state: searches on several threads at once give
// what each gives alone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/memory_sink.hpp"

namespace tarn {
namespace {

// Four requests that run different modes over the same 32 Timer0 values, so the threads are in
// different code at the same time.
std::vector<SearchRequest> mixedRequests() {
    std::vector<SearchRequest> requests;
    SearchRequest iv = testing::smallRequest();
    iv.timeRange = {15, 4, 0, 15, 4, 9};
    iv.timer0Min = 0xC70;
    iv.timer0Max = 0xC8F;
    iv.ivFrameMax = 3;
    iv.ivBounds[6] = 20;
    requests.push_back(iv);
    SearchRequest shuffle = iv;
    shuffle.shuffleMode = true;
    shuffle.advanceMax = 300;
    shuffle.wantedDraws = {7, 0, 0, 0, 0, 0};
    requests.push_back(shuffle);
    SearchRequest inheritance = iv;
    inheritance.inheritanceMode = true;
    inheritance.advanceMax = 40;
    inheritance.natureRule = -1;
    inheritance.parentIvs = {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
    requests.push_back(inheritance);
    SearchRequest keys = iv;
    keys.keySearch = true;
    // A, B and the key of bit 8 may be held, which allows 8 combinations. The walk is cut to one
    // second to keep this request small.
    keys.keyRules = {1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    keys.timeRange = {15, 4, 5, 15, 4, 5};
    requests.push_back(keys);
    return requests;
}

TEST(Concurrency, SearchesOnSeveralThreadsAtOnceGiveTheirOwnLines) {
    const std::vector<SearchRequest> requests = mixedRequests();
    std::vector<std::vector<std::string>> alone;
    // These runs finish before any thread starts, so they serve as the undisturbed reference.
    for (const SearchRequest& r : requests) alone.push_back(testing::searchLines(r));

    // Both vectors get their full size up front: the threads hold references to the elements,
    // which a later growth would move.
    std::vector<testing::MemorySink> sinks(requests.size());
    std::vector<testing::Cells> cells(requests.size());
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference and outlives the joins.
    for (std::size_t i = 0; i < requests.size(); ++i)
        threads.emplace_back([&, i] { runModeSearch(requests[i], cells[i].view(), sinks[i]); });
    // The sinks may be read only after every thread has ended.
    for (std::thread& t : threads) t.join();

    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_FALSE(alone[i].empty()) << "request " << i << " finds nothing: a weak check";
        EXPECT_EQ(sinks[i].lines, alone[i]) << "request " << i;
    }
}

}  // namespace
}  // namespace tarn
