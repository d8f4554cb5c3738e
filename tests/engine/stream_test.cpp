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

TEST(FileStream, ReadsToTheEnd) {
    TempDir dir;
    const std::string path = dir.MakeFile("data", 10);
    FileStream stream;
    uint8_t buffer[16];
    EXPECT_EQ(stream.read(buffer, sizeof buffer), -1) << "closed stream";
    ASSERT_TRUE(stream.open(path.c_str()));
    EXPECT_EQ(stream.size(), 10u);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(stream.read(buffer, sizeof buffer), 10);
    EXPECT_EQ(stream.position(), 10u);
    EXPECT_EQ(stream.read(buffer, sizeof buffer), 0) << "end of file is 0, not -1";
    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.read(buffer, sizeof buffer), -1);
}

TEST(FileStream, RefusesWhatIsNotAFileWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.path(), fifo, std::string("/dev/null"), std::string("")}) {
        FileStream stream;
        EXPECT_FALSE(stream.open(path.c_str())) << path;
        EXPECT_FALSE(stream.isOpen()) << path;
    }
}

TEST(FileStream, OpenClosesTheOldFileAlsoWhenTheNewOneFails) {
    TempDir dir;
    const std::string first = dir.MakeFile("first", 5);
    const std::string second = dir.MakeFile("second", 7);
    const size_t fdsBefore = enginetest::CountEntries("/proc/self/fd");
    FileStream stream;
    ASSERT_TRUE(stream.open(first.c_str()));
    ASSERT_TRUE(stream.open(second.c_str()));
    EXPECT_EQ(stream.size(), 7u);
    EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore + 1);
    EXPECT_FALSE(stream.open((dir.path() + "/absent").c_str()));
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore);
}

TEST(MemoryStream, WritesAppendAndKeepAZeroBehind) {
    uint8_t buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    MemoryStream stream;
    const uint8_t five[] = {'1', '2', '3', '4', '5'};
    const uint8_t three[] = {'a', 'b', 'c'};
    EXPECT_EQ(stream.write(five, 5), 0) << "closed stream writes nothing";
    EXPECT_EQ(buffer[0], 'x');
    stream.Attach(buffer);
    EXPECT_EQ(stream.write(five, 5), 5);
    EXPECT_EQ(stream.write(three, 3), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "12345abc");
    EXPECT_EQ(stream.position(), 8u);
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(buffer[9], 'x') << "nothing beyond the zero byte";
    ASSERT_TRUE(stream.rewind());
    EXPECT_EQ(stream.write(three, 3), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "abc") << "a rewound stream starts over";
}

}  // namespace
}  // namespace sumworks
