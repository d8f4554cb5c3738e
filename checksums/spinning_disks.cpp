/*
 * Decides whether a file is read alone from its size, its device's remembered rotation answer and
 * the page cache.
 */
#include "spinning_disks.h"

#include <cstdlib>
#include <utility>

#include "disk_facts.h"

namespace checksums {

// standIn_ is computed from root_, so root_ must stay declared before it.
SpinningDisks::SpinningDisks(std::string sysfsRoot)
    : root_(sysfsRoot.empty() ? DefaultRoot() : std::move(sysfsRoot)), standIn_(root_ != "/sys") {}

bool SpinningDisks::MustReadAlone(const char* path, const struct stat& info) {
    if (standIn_) {
        return Holds(info.st_dev);
    }
    // The size test comes first: a file of 1048575 bytes stops there, with no device or page cache
    // lookup.
    return info.st_size >= kLongReadBytes && Holds(info.st_dev) &&
           !diskfacts::AllPagesCached(path, static_cast<std::uint64_t>(info.st_size));
}

std::string SpinningDisks::DefaultRoot() {
    const char* standIn = std::getenv("SUMWISE_TEST_SYSFS_ROOT");
    return standIn != nullptr && *standIn != '\0' ? std::string(standIn) : std::string("/sys");
}

bool SpinningDisks::Holds(dev_t device) {
    if (const auto found = known_.find(device); found != known_.end()) {
        return found->second;
    }
    // A false answer is kept too, so non-rotating devices are not looked up again.
    return known_[device] = diskfacts::DeviceRotates(device, root_);
}

}  // namespace checksums
