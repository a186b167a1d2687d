// The platform layer's file calls on this system: the lock two opens
// contend for, appends, gathered writes, unique files with the old file's
// permissions, and removal of what is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/native_file.hpp"
#include "support/unique_temp_dir.hpp"

namespace tarn_tools {
namespace {

namespace fs = std::filesystem;

class NativeFiles : public ::testing::Test {
protected:
    fs::path dir = tarn::test_support::uniqueTempDir("tarn-native-file-");
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
    static std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(NativeFiles, OneLockHolderAtATimeUntilItCloses) {
    const std::string p = path("locked.txt");
    NativeFile first, second;
    ASSERT_TRUE(first.open(p, NativeFile::Open::WriteCreateNew));
    ASSERT_TRUE(second.open(p, NativeFile::Open::Probe));
    EXPECT_EQ(first.lockExclusive(), NativeFile::Lock::Taken);
    EXPECT_EQ(second.lockExclusive(), NativeFile::Lock::HeldElsewhere);
    first.close();
    EXPECT_EQ(second.lockExclusive(), NativeFile::Lock::Taken);
    // A file that exists is not created anew.
    NativeFile again;
    EXPECT_FALSE(again.open(p, NativeFile::Open::WriteCreateNew));
    EXPECT_EQ(errno, EEXIST);
}

TEST_F(NativeFiles, AppendsAndGatheredPiecesLandInOrder) {
    const std::string p = path("pieces.txt");
    {
        NativeFile f;
        ASSERT_TRUE(f.open(p, NativeFile::Open::AppendCreateNew));
        ASSERT_EQ(f.writeSome("ab", 2), 2);
    }
    NativeFile f;
    ASSERT_TRUE(f.open(p, NativeFile::Open::Append));
    ASSERT_TRUE(f.seekTo(0));  // appends go to the end wherever the position is
    const std::string_view pieces[] = {"cd", "", "efg"};
    EXPECT_EQ(f.writeGathered(pieces, 3), 5);
    EXPECT_EQ(f.size(), 7u);
    EXPECT_EQ(contents(p), "abcdefg");
    char back[3];
    NativeFile r;
    ASSERT_TRUE(r.open(p, NativeFile::Open::Read));
    EXPECT_EQ(r.readAt(back, 3, 4), 3);
    EXPECT_EQ(std::string(back, 3), "efg");
    EXPECT_EQ(r.readAt(back, 3, 7), 0);
}

TEST_F(NativeFiles, AUniqueFileTakesTheOldFilesPermissionsAndReplacesIt) {
    const std::string old = path("out.txt");
    std::ofstream(old) << "old";
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string a = path(".out.txt.merging-XXXXXX"), b = a;
    ASSERT_TRUE(createUniqueFile(a, old));
    ASSERT_TRUE(createUniqueFile(b, path("absent.txt")));
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Without an old file: what a new file gets, 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(b).permissions() & fs::perms::all), 0666 & ~mask);

    std::ofstream(a) << "new";
    NativeFile held;
    ASSERT_TRUE(held.open(old, NativeFile::Open::Read));
    ASSERT_EQ(held.lockExclusive(), NativeFile::Lock::Taken);
    EXPECT_TRUE(replaceFile(a, old, held));
    EXPECT_EQ(contents(old), "new");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(removeFile(b));
    EXPECT_TRUE(removeFile(b));  // gone already: nothing to do
    EXPECT_TRUE(syncFolder(dir.string()));
}

}  // namespace
}  // namespace tarn_tools
