// The facts about a file's disk that the engine and the checksums library share: the rotation
// flag of a device in a stand-in sysfs tree, and the look at the page cache.
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "disk_facts.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct DeviceCase {
    const char* label;
    const char* folder;      // the device's folder below devices/
    const char* queueAt;     // the folder below devices/ that holds queue/rotational
    const char* rotational;  // the flag's text
    bool partitionFile;      // whether the device's folder says it is a partition
    bool rotates;
};

void PrintTo(const DeviceCase& c, std::ostream* out) {
    *out << c.label;
}

class DeviceRotation : public testing::TestWithParam<DeviceCase> {};

// dev/block/8:1 links to the device's folder, as sysfs does.
TEST_P(DeviceRotation, FollowsTheDeviceToItsQueue) {
    const DeviceCase& c = GetParam();
    testsupport::ScratchFolder sys("disk-facts");
    const fs::path devices = sys.Path() / "devices";
    fs::create_directories(devices / c.folder);
    fs::create_directories(devices / c.queueAt / "queue");
    std::ofstream(devices / c.queueAt / "queue" / "rotational") << c.rotational << "\n";
    if (c.partitionFile) {
        std::ofstream(devices / c.folder / "partition") << "1\n";
    }
    fs::create_directories(sys.Path() / "dev" / "block");
    fs::create_directory_symlink(fs::path("../../devices") / c.folder,
                                 sys.Path() / "dev" / "block" / "8:1");
    EXPECT_EQ(diskfacts::DeviceRotates(makedev(8, 1), sys.Path().string()), c.rotates);
    EXPECT_FALSE(diskfacts::DeviceRotates(makedev(4095, 4095), sys.Path().string()))
        << "a device sysfs does not know";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceRotation,
    testing::Values(DeviceCase{"RotatingDisk", "sda", "sda", "1", false, true},
                    DeviceCase{"SolidDisk", "nvme0n1", "nvme0n1", "0", false, false},
                    DeviceCase{"PartitionOfRotatingDisk", "sda/sda1", "sda", "1", true, true},
                    DeviceCase{"PartitionOfSolidDisk", "sda/sda1", "sda", "0", true, false},
                    DeviceCase{"PartitionWithoutItsMark", "sda/sda1", "sda", "1", false, true},
                    DeviceCase{"MappedDeviceWithItsOwnQueue", "virtual/block/dm-0",
                               "virtual/block/dm-0", "0", false, false},
                    DeviceCase{"NoQueueAboveEither", "virtual/block/zram0", "sda", "1", false,
                               false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DeviceRotation, NoSysfsTreeAtAll) {
    EXPECT_FALSE(diskfacts::DeviceRotates(makedev(8, 0), "/nonexistent/sysfs"));
}

// A file just written is in the page cache, by its descriptor and by its name alike; dropped
// from it, it is not (where the file system can drop it at all: tmpfs keeps it, and the second
// half is skipped).
TEST(PageCache, SeesAFileWrittenAndDropped) {
    testsupport::ScratchFolder folder("disk-facts");
    const std::string data(5 * 4096 + 7, 'x');
    const std::string path = folder.Write("cached", data);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(diskfacts::AllPagesCached(fd, data.size()));
    EXPECT_TRUE(diskfacts::AllPagesCached(path.c_str(), data.size()));
    EXPECT_TRUE(diskfacts::AllPagesCached(fd, 0)) << "nothing to look at";
    EXPECT_TRUE(diskfacts::AllPagesCached(path.c_str(), 0));
    EXPECT_FALSE(diskfacts::AllPagesCached((folder / "none").c_str(), 1)) << "no such file";
    EXPECT_FALSE(diskfacts::AllPagesCached(-1, 1)) << "no file open";

    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const bool stillCached = diskfacts::AllPagesCached(fd, data.size());
    ::close(fd);
    if (stillCached) {
        GTEST_SKIP() << "this file system keeps the file in memory";
    }
    EXPECT_FALSE(diskfacts::AllPagesCached(path.c_str(), data.size()));
}

}  // namespace
