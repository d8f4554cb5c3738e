// Facts about the disk under a file, from the kernel: whether its block device rotates (there
// several reads at once send the heads back and forth) and whether every page of the file is in
// the page cache (then reading it costs no seek, wherever it lies).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace diskfacts {

// Whether the block device `device` (a stat's st_dev) says it rotates, from the queue/rotational
// flag under `sysfsRoot` (where sysfs is mounted). A partition has no queue of its own and takes
// its disk's, the folder above its own. False for devices sysfs does not know, such as those of
// network and memory file systems.
bool DeviceRotates(dev_t device, const std::string& sysfsRoot = "/sys");

// Whether every page of the file open on `fd` (`size` bytes from its start) is in the page
// cache. The look maps the file and asks the kernel; it reads nothing, so it brings no page in.
// An empty file is all cached; a file that cannot be mapped is not.
bool AllPagesCached(int fd, std::uint64_t size);

// The same for the file at `path`; false when it cannot be opened.
bool AllPagesCached(const char* path, std::uint64_t size);

}  // namespace diskfacts
