// Memory that cannot be obtained: the call returns, closes the result file,
// leaks no descriptor and leaves whole lines of finished key combinations.
//
// This executable replaces operator new with one that can be told to fail
// from the n-th allocation on; the shared library's allocations come here
// too. A second test lowers the address-space limit in a forked child.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>

#include <gtest/gtest.h>

#include "faults/process_support.hpp"

namespace {

std::atomic<long> allocations{0};
std::atomic<long> failFrom{-1};  // the allocation number from which new fails; -1: never

void* allocate(std::size_t size) {
    const long n = allocations.fetch_add(1, std::memory_order_relaxed);
    const long from = failFrom.load(std::memory_order_relaxed);
    if (from >= 0 && n >= from) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tarn::faults {
namespace {

// Four key combinations of 6 lines each, so that a failure can strike
// between flushes.
tarn_tools::TimecalcArgs request() {
    tarn_tools::TimecalcArgs a = manyHitsRequest();
    a.keySearch = 1;
    a.keyRules = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return a;
}

TEST(MemoryFaults, EveryFailingAllocationLeavesAClosedFileOfWholeCombinations) {
    ScratchDir dir;
    tarn_tools::TimecalcArgs reference = request();
    const long before = allocations.load();
    callTimecalc(reference);
    const long perCall = allocations.load() - before;
    const std::vector<std::string> full = readResult().lines;
    ASSERT_EQ(full.size(), 1u + 4 * 6);
    ASSERT_GT(perCall, 0);

    const int descriptors = openDescriptorCount();
    for (long n = 0; n <= perCall; ++n) {
        SCOPED_TRACE("allocations fail from number " + std::to_string(n) + " of " + std::to_string(perCall));
        tarn_tools::TimecalcArgs a = request();
        failFrom.store(allocations.load() + n);
        callTimecalc(a);
        failFrom.store(-1);

        EXPECT_TRUE(resultFileUnlocked());
        EXPECT_EQ(openDescriptorCount(), descriptors);
        const ResultText r = readResult();
        if (!r.exists) continue;
        ASSERT_TRUE(r.whole);
        ASSERT_LE(r.lines.size(), full.size());
        for (std::size_t i = 0; i < r.lines.size(); ++i) ASSERT_EQ(r.lines[i], full[i]) << "line " << i;
        if (!r.lines.empty()) {
            EXPECT_EQ((r.lines.size() - 1) % 6, 0u);
        }
        EXPECT_LE(a.cells.resultCountOut, static_cast<int32_t>(r.lines.empty() ? 0 : r.lines.size() - 1));
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARN_SANITIZED 1
#endif
#endif

long mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return pages * ::sysconf(_SC_PAGESIZE);
}

// One key combination whose lines outgrow a low address-space limit: the
// store cannot grow, the call returns, and the file keeps its header alone.
TEST(MemoryFaults, ALowAddressSpaceLimitEndsTheCallCleanly) {
#ifdef TARN_SANITIZED
    GTEST_SKIP() << "a sanitizer reserves more address space than any limit would leave";
#else
    ScratchDir dir;
    const pid_t pid = ::fork();
    if (pid == 0) {
        tarn_tools::TimecalcArgs a = manyHitsRequest();
        a.ivFrameMax = 618;
        a.timer0Min = 0;
        a.timer0Max = 65535;  // about 40 million lines, far beyond the limit
        const int descriptors = openDescriptorCount();
        const rlimit limit{static_cast<rlim_t>(mappedBytes() + (48 << 20)), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        callTimecalc(a);
        ::_exit(openDescriptorCount() == descriptors ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const ResultText r = readResult();
    ASSERT_TRUE(r.exists);
    EXPECT_TRUE(r.whole);
    EXPECT_EQ(r.lines.size(), 1u);
#endif
}

}  // namespace
}  // namespace tarn::faults
