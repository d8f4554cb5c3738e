#include "spinning_disks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

namespace checksums {

namespace {

// The flag stored at `path` ("0" or "1"), if there is one.
std::optional<bool> ReadFlag(const std::string& path) {
    std::ifstream file(path);
    char flag = 0;
    if (!(file >> flag)) {
        return std::nullopt;
    }
    return flag == '1';
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

SpinningDisks::SpinningDisks(std::string sysfsRoot)
    : root_(sysfsRoot.empty() ? DefaultRoot() : std::move(sysfsRoot)) {}

std::string SpinningDisks::DefaultRoot() {
    const char* standIn = std::getenv("SUMWISE_TEST_SYSFS_ROOT");
    return standIn != nullptr && *standIn != '\0' ? std::string(standIn) : std::string("/sys");
}

bool SpinningDisks::Holds(dev_t device) {
    if (const auto found = known_.find(device); found != known_.end()) {
        return found->second;
    }
    // /sys/dev/block/MAJ:MIN links to the device's folder; a partition's lies inside its disk's.
    const std::string entry =
        root_ + "/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::optional<bool> rotational = ReadFlag(entry + "/queue/rotational");
    if (!rotational && Exists(entry + "/partition")) {
        rotational = ReadFlag(entry + "/../queue/rotational");
    }
    return known_[device] = rotational.value_or(false);
}

}  // namespace checksums
