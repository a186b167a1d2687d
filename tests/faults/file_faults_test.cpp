// A result file that cannot be opened: the walk still runs to its end, every
// day is reported, and no line is written or counted anywhere.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "faults/process_support.hpp"

namespace fs = std::filesystem;

namespace tarn::faults {
namespace {

// Three days ending on 4 January 2013, every frame a hit.
tarn_tools::TimecalcArgs threeDayRequest() {
    tarn_tools::TimecalcArgs a = manyHitsRequest();
    a.dateRange = {13, 1, 2, 13, 1, 4};
    return a;
}

using Cells = tarn_tools::TimecalcArgs::Cells;

// Runs `body` in a forked child and hands back the cells it reports through
// a pipe; `ok` is false when the child did not end normally.
struct ChildOutcome {
    bool ok = false;
    Cells cells;
};
ChildOutcome inChild(const std::function<Cells()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const Cells c = body();
        const bool written = ::write(pipeFds[1], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
        ::_exit(written ? 0 : 3);
    }
    ::close(pipeFds[1]);
    ChildOutcome outcome;
    const bool read = ::read(pipeFds[0], &outcome.cells, sizeof outcome.cells) == static_cast<ssize_t>(sizeof outcome.cells);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

void expectCompletedWalkWithoutLines(const Cells& c) {
    EXPECT_EQ(c.progressOut, 1);
    EXPECT_EQ(c.resultCountOut, 0);
    EXPECT_EQ(c.yearOut, 13);  // the last day was reached
    EXPECT_EQ(c.monthOut, 1);
    EXPECT_EQ(c.dayOut, 4);
}

TEST(ResultFileFaults, ANameTakenByADirectoryGivesACompletedWalkAndNoLines) {
    ScratchDir dir;
    fs::create_directory("result.txt");
    tarn_tools::TimecalcArgs a = threeDayRequest();
    callTimecalc(a);
    expectCompletedWalkWithoutLines(a.cells);
    EXPECT_TRUE(fs::is_directory("result.txt"));
    EXPECT_TRUE(fs::is_empty("result.txt"));
}

TEST(ResultFileFaults, AReadOnlyDirectoryGivesACompletedWalkAndNoLines) {
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root writes into any directory: the search then runs in a child that
    // has given up root for an unprivileged user.
    const ChildOutcome outcome = inChild([] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(4);
        tarn_tools::TimecalcArgs a = threeDayRequest();
        callTimecalc(a);
        return a.cells;
    });
    ASSERT_TRUE(outcome.ok);
    expectCompletedWalkWithoutLines(outcome.cells);
    EXPECT_FALSE(fs::exists("result.txt"));
}

TEST(ResultFileFaults, AFileHeldByAnotherProcessIsLeftUntouched) {
    ScratchDir dir;
    constexpr std::string_view kHeld = "held by another process\r\n";
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The holder opens the file, locks it, writes a line and keeps it
        // until the parent is done.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open("result.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 &&
                          ::write(fd, kHeld.data(), kHeld.size()) == static_cast<ssize_t>(kHeld.size());
        const char byte = held ? 1 : 0;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        char done;
        [[maybe_unused]] const ssize_t n = ::read(release[0], &done, 1);
        ::_exit(held ? 0 : 4);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1) << "the holder could not lock result.txt";

    tarn_tools::TimecalcArgs a = threeDayRequest();
    callTimecalc(a);
    const std::string after = readFile("result.txt");

    ::close(release[1]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    ::close(ready[0]);
    expectCompletedWalkWithoutLines(a.cells);
    EXPECT_EQ(after, kHeld);  // neither truncated nor written
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Every call closes the file it opened: the lock is free right after the
// call and no descriptor is left behind.
TEST(ResultFileFaults, EveryCallReleasesTheFile) {
    ScratchDir dir;
    const int before = openDescriptorCount();
    for (int call = 0; call < 3; ++call) {
        tarn_tools::TimecalcArgs a = manyHitsRequest();
        callTimecalc(a);
        EXPECT_TRUE(resultFileUnlocked());
    }
    EXPECT_EQ(openDescriptorCount(), before);
    const ResultText r = readResult();
    EXPECT_TRUE(r.whole);
    EXPECT_EQ(r.lines.size(), 1u + 6u);  // header, 2 Timer0 values x 3 frames
}

}  // namespace
}  // namespace tarn::faults
