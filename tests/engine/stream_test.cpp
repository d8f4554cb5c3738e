/*
 * Exercises FileStream on real files in a fresh TempDir and MemoryStream on stack buffers,
 * comparing return values, sizes, positions and stored paths. Opening rules are driven by a table
 * of mode words, while the other tests each follow one stream through a sequence of calls where
 * every check depends on the calls before it. Descriptor use is measured from outside, by counting
 * the entries of /proc/self/fd around the opens. The two stream kinds differ when data runs out: a
 * file read then returns 0, a memory read -1.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "jobs/file_stream.h"
#include "jobs/memory_stream.h"
#include "test_support.h"

namespace sumworks {
namespace {

using enginetest::TempDir;

struct OpenCase {
    const char* name;
    uint32_t mode;
    // When false, the test uses a path inside the new directory that nothing has created.
    bool fileExists;
    bool opens;
    // The two access expectations are compared only when opens is true.
    bool canRead;
    bool canWrite;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class FileStreamOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(FileStreamOpen, FollowsTheModeWord) {
    const OpenCase& c = GetParam();
    TempDir dir;
    const std::string path = c.fileExists ? dir.MakeFile("data", 100) : dir.path() + "/absent";
    FileStream stream;
    EXPECT_EQ(stream.open(path.c_str(), c.mode), c.opens);
    EXPECT_EQ(stream.isOpen(), c.opens);
    if (c.opens) {
        EXPECT_EQ(stream.CanRead(), c.canRead);
        EXPECT_EQ(stream.CanWrite(), c.canWrite);
        EXPECT_STREQ(stream.Path(), path.c_str());
        EXPECT_EQ(stream.position(), 0u);
    } else {
        // A stream that has never opened anything reports an empty path; after an earlier success,
        // a failed open leaves that earlier path in place, as
        // OpenClosesTheOldFileAlsoWhenTheNewOneFails checks.
        EXPECT_EQ(stream.size(), 0u);
        EXPECT_STREQ(stream.Path(), "");
    }
}

// The mode word needs a creation bit even for a file that exists, so OpenRead alone fails. In the
// last row the file is missing, which OpenExisting alone would refuse, as InputModeMissing shows;
// the open succeeds because OpenAlways takes precedence.
INSTANTIATE_TEST_SUITE_P(
    Modes, FileStreamOpen,
    testing::Values(OpenCase{"InputModeExisting", kInputOpenMode, true, true, true, false},
                    OpenCase{"InputModeMissing", kInputOpenMode, false, false, false, false},
                    OpenCase{"ReadWithoutCreationBit", OpenRead, true, false, false, false},
                    OpenCase{"CreateAlwaysMakesMissingFile", OpenWrite | OpenCreateAlways, false,
                             true, false, true},
                    OpenCase{"OpenAlwaysMakesMissingFile", OpenRead | OpenWrite | OpenAlways, false,
                             true, true, true},
                    OpenCase{"OpenAlwaysWinsOverExisting", OpenRead | OpenExisting | OpenAlways,
                             false, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileStream, ReadsToTheEndAndRefusesWhatItMayNotDo) {
    TempDir dir;
    const std::string path = dir.MakeFile("data", 10);
    FileStream stream;
    uint8_t buffer[16];
    EXPECT_EQ(stream.read(buffer, sizeof buffer), -1) << "closed stream";
    ASSERT_TRUE(stream.open(path.c_str(), kInputOpenMode));
    EXPECT_EQ(stream.size(), 10u);
    // The buffer holds 16 bytes and the file 10, so a short count is a success and leaves the
    // position at the end for the next read.
    EXPECT_EQ(stream.read(buffer, sizeof buffer), 10);
    EXPECT_EQ(stream.position(), 10u);
    EXPECT_EQ(stream.read(buffer, sizeof buffer), 0) << "end of file is 0, not -1";
    EXPECT_EQ(stream.write(buffer, 1), -1) << "opened without write access";
    EXPECT_TRUE(stream.isFile());
    EXPECT_EQ(stream.reservedQuery(), 0);
    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.read(buffer, sizeof buffer), -1);
}

TEST(FileStream, WritesAndTruncatesWithCreateAlways) {
    TempDir dir;
    const std::string path = dir.MakeFile("data", 50);
    FileStream stream;
    ASSERT_TRUE(stream.open(path.c_str(), OpenWrite | OpenCreateAlways));
    // The 50 old bytes are gone as soon as the open returns, before anything is written.
    EXPECT_EQ(stream.size(), 0u);
    const uint8_t text[] = {'a', 'b', 'c'};
    EXPECT_EQ(stream.write(text, 3), 3);
    stream.close();
    EXPECT_EQ(enginetest::ReadWholeFile(path), std::vector<uint8_t>({'a', 'b', 'c'}));
}

TEST(FileStream, RefusesWhatIsNotAFileWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The fifo has no writer, so a plain blocking open for reading would hang the test here. The
    // list also covers a directory, a character device and an empty path.
    for (const std::string& path : {dir.path(), fifo, std::string("/dev/null"), std::string("")}) {
        FileStream stream;
        EXPECT_FALSE(stream.open(path.c_str(), kInputOpenMode)) << path;
        EXPECT_FALSE(stream.isOpen()) << path;
    }
}

TEST(FileStream, OpenClosesTheOldFileAlsoWhenTheNewOneFails) {
    TempDir dir;
    const std::string first = dir.MakeFile("first", 5);
    const std::string second = dir.MakeFile("second", 7);
    // CountEntries has its own directory descriptor open while it counts. That adds one to each of
    // the three counts, so the differences are exact.
    const size_t fdsBefore = enginetest::CountEntries("/proc/self/fd");
    FileStream stream;
    ASSERT_TRUE(stream.open(first.c_str(), kInputOpenMode));
    ASSERT_TRUE(stream.open(second.c_str(), kInputOpenMode));
    EXPECT_EQ(stream.size(), 7u);
    // One more than before, not two: the second open has closed the first file.
    EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore + 1);
    EXPECT_FALSE(stream.open((dir.path() + "/absent").c_str(), kInputOpenMode));
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore);
    EXPECT_STREQ(stream.Path(), second.c_str()) << "a failed open keeps the last path";
}

// Room starts at 64 and must hold the path plus its zero byte. A path of 63 needs 64 and fits, 64
// needs 65 and doubles to 128, and 200 needs 201 and doubles twice to 256.
TEST(FileStream, PathRoomDoublesUntilThePathAndItsZeroFit) {
    struct Case {
        size_t pathLength;
        size_t room;
    };
    TempDir dir;
    for (const Case c : {Case{63, 64}, Case{64, 128}, Case{100, 128}, Case{200, 256}}) {
        const std::string prefix = dir.path() + "/";
        // The file name is padded to reach the exact path length, so the directory prefix has to
        // be shorter than that; otherwise the unsigned subtraction below would wrap.
        ASSERT_LT(prefix.size(), c.pathLength);
        const std::string path = dir.MakeFile(std::string(c.pathLength - prefix.size(), 'p'), 1);
        ASSERT_EQ(path.size(), c.pathLength);
        // A new stream for each case, because the check of the initial 64 needs one that has not
        // grown yet.
        FileStream stream;
        EXPECT_EQ(stream.PathCapacity(), 64u);
        ASSERT_TRUE(stream.open(path.c_str(), kInputOpenMode));
        EXPECT_EQ(stream.PathCapacity(), c.room) << "path of " << c.pathLength << " bytes";
        EXPECT_STREQ(stream.Path(), path.c_str());
    }
}

TEST(MemoryStream, WritesAppendAndKeepAZeroBehind) {
    uint8_t buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    MemoryStream stream;
    const uint8_t five[] = {'1', '2', '3', '4', '5'};
    const uint8_t three[] = {'a', 'b', 'c'};
    EXPECT_EQ(stream.write(five, 5), 0) << "closed stream writes nothing";
    EXPECT_EQ(buffer[0], 'x');
    // Attached with size 0, the buffer can still be written: the size limits reads, and writes do
    // not change it.
    stream.Attach(buffer, 0);
    EXPECT_EQ(stream.write(five, 5), 5);
    // The first write fills bytes 0 to 4 and puts a zero at 5. This one starts on that zero, fills
    // 5 to 7 and puts the new zero at 8, so byte 9 is the first one left untouched.
    EXPECT_EQ(stream.write(three, 3), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "12345abc");
    EXPECT_EQ(stream.position(), 8u);
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(buffer[9], 'x') << "nothing beyond the zero byte";
    uint8_t target[4];
    EXPECT_EQ(stream.read(target, 4), -1) << "nothing to read at size 0";
    EXPECT_FALSE(stream.isFile());
    EXPECT_EQ(stream.reservedQuery(), 0);
    EXPECT_FALSE(stream.open("anything", kInputOpenMode));
}

TEST(MemoryStream, ReadsUpToItsSize) {
    uint8_t buffer[] = {1, 2, 3, 4, 5};
    MemoryStream stream;
    stream.Attach(buffer, 5);
    uint8_t target[8] = {};
    EXPECT_EQ(stream.read(target, 3), 3);
    // Of the 8 bytes asked for, only 5 - 3 = 2 remain, so the read is cut short; the next one
    // finds nothing and returns -1.
    EXPECT_EQ(stream.read(target + 3, 8), 2);
    EXPECT_EQ(std::memcmp(target, buffer, 5), 0);
    EXPECT_EQ(stream.read(target, 1), -1);
}

}  // namespace
}  // namespace sumworks
