// Whether a file lies on a rotating disk. There, reading several files at once sends the heads
// back and forth between them and costs far more than it gains, so such files are read one at a
// time. The answer comes from the block device's queue/rotational flag in sysfs; a partition
// has none of its own and takes its disk's, while device-mapper and loop devices carry their
// own. A device sysfs does not know (tmpfs, network and anonymous devices) counts as not
// rotating. A file whose every page is in the page cache costs no seek, wherever it lies: it
// need not be read alone (many virtual machines' disks say they rotate, whatever backs them).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <unordered_map>

namespace checksums {

class SpinningDisks {
public:
    // `sysfsRoot` stands where sysfs is mounted; empty takes DefaultRoot().
    explicit SpinningDisks(std::string sysfsRoot = {});

    // Whether `device` (a stat's st_dev) is a rotating disk. Looked up once per device; one
    // thread at a time.
    bool Holds(dev_t device);

    // Files from this size on are long reads: interleaved with others on a rotating disk they
    // send the heads to and fro. A shorter file costs a seek at most, read alone or not, and
    // the look at the page cache would cost more than it saves.
    static constexpr off_t kLongReadBytes = off_t{1} << 20;

    // Whether the regular file `path`, of which `info` is a stat, must be read while nothing
    // else is: it lies on a rotating disk, is a long read and not all of it is in the page
    // cache. With a stand-in sysfs tree every file there counts as a long read from the disk,
    // so that a test's small files show the rule.
    bool MustReadAlone(const char* path, const struct stat& info);

    // "/sys", unless the environment's SUMWISE_TEST_SYSFS_ROOT names a stand-in tree, so that
    // a test can pretend a file lies on a rotating disk.
    static std::string DefaultRoot();

private:
    std::string root_;
    bool standIn_ = false;
    std::unordered_map<dev_t, bool> known_;
};

}  // namespace checksums
