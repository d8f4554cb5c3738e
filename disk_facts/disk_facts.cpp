/*
 * Answers two questions about the storage under a file by asking the kernel, without reading file
 * data. The rotation check follows a device number through sysfs to a one-character flag. The
 * cache check maps the file window by window and stops at the first page not resident; the path
 * overload only opens the file and hands the descriptor on. A failed lookup, open or mapping gives
 * false.
 */
#include "disk_facts.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace diskfacts {

bool DeviceRotates(dev_t device, const std::string& sysfsRoot) {
    // sysfs/dev/block/MAJ:MIN links to the device's folder; a partition's lies inside its disk's.
    const std::string link = sysfsRoot + "/dev/block/" + std::to_string(major(device)) + ":" +
                             std::to_string(minor(device));
    char resolved[PATH_MAX];
    if (::realpath(link.c_str(), resolved) == nullptr) {
        return false;
    }
    std::string folder = resolved;
    // Two tries are enough: for .../block/sda/sda1 the first finds no queue folder, and the second
    // reads .../block/sda/queue/rotational.
    for (int up = 0; up < 2; ++up) {
        std::ifstream flag(folder + "/queue/rotational");
        char value = '0';
        if (flag >> value) {
            return value == '1';
        }
        const std::size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            break;
        }
        folder.resize(slash);
    }
    return false;
}

bool AllPagesCached(int fd, std::uint64_t size) {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // Windows of the file are mapped one after another, so that a huge file costs little memory.
    constexpr std::uint64_t kWindow = std::uint64_t{64} << 20;
    std::vector<unsigned char> resident;
    for (std::uint64_t at = 0; at < size; at += kWindow) {
        const auto length = static_cast<std::size_t>(std::min(kWindow, size - at));
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(at));
        if (map == MAP_FAILED) {
            return false;
        }
        // mincore fills one byte per page, a partial last page included: 5000 bytes with 4096-byte
        // pages need 2.
        resident.resize((length + page - 1) / page);
        bool cached = ::mincore(map, length, resident.data()) == 0;
        for (std::size_t i = 0; cached && i < resident.size(); ++i) {
            // Only the lowest bit tells residency; the other bits are reserved.
            cached = (resident[i] & 1) != 0;
        }
        ::munmap(map, length);
        if (!cached) {
            return false;
        }
    }
    return true;
}

bool AllPagesCached(const char* path, std::uint64_t size) {
    if (size == 0) {
        return true;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    const bool cached = AllPagesCached(fd, size);
    ::close(fd);
    return cached;
}

}  // namespace diskfacts
