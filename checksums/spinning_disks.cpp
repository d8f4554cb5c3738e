#include "spinning_disks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

#include <algorithm>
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

// Windows of the file are mapped one after another, so that a huge file costs little memory.
bool AllPagesCached(const char* path, off_t size) {
    if (size <= 0) {
        return true;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    const auto page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
    constexpr off_t kWindow = off_t{64} << 20;
    std::vector<unsigned char> resident;
    bool cached = true;
    for (off_t at = 0; cached && at < size; at += kWindow) {
        const auto length = static_cast<size_t>(std::min(kWindow, size - at));
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, at);
        if (map == MAP_FAILED) {
            cached = false;
            break;
        }
        resident.resize((length + static_cast<size_t>(page) - 1) / static_cast<size_t>(page));
        cached = ::mincore(map, length, resident.data()) == 0;
        for (size_t i = 0; cached && i < resident.size(); ++i) {
            cached = (resident[i] & 1) != 0;
        }
        ::munmap(map, length);
    }
    ::close(fd);
    return cached;
}

SpinningDisks::SpinningDisks(std::string sysfsRoot)
    : root_(sysfsRoot.empty() ? DefaultRoot() : std::move(sysfsRoot)), standIn_(root_ != "/sys") {}

bool SpinningDisks::MustReadAlone(const char* path, const struct stat& info) {
    if (standIn_) {
        return Holds(info.st_dev);
    }
    return info.st_size >= kLongReadBytes && Holds(info.st_dev) &&
           !AllPagesCached(path, info.st_size);
}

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
