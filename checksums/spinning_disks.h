// Whether a file lies on a rotating disk. There, reading several files at once sends the heads
// back and forth between them and costs far more than it gains, so such files are read one at a
// time. The answer comes from the block device's queue/rotational flag in sysfs; a partition
// has none of its own and takes its disk's, while device-mapper and loop devices carry their
// own. A device sysfs does not know (tmpfs, network and anonymous devices) counts as not
// rotating.
#pragma once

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

    // "/sys", unless the environment's SUMWISE_TEST_SYSFS_ROOT names a stand-in tree, so that
    // a test can pretend a file lies on a rotating disk.
    static std::string DefaultRoot();

private:
    std::string root_;
    std::unordered_map<dev_t, bool> known_;
};

}  // namespace checksums
