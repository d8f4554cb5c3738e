// What tells one version of a file from another, looked at before a file is read and again
// after: a write or truncation moves the times and usually the size, a replacement by rename
// brings another inode. Access times are left out, since reading the file moves them.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <optional>

namespace checksums {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // None when the file cannot be looked at; `error` then holds why.
    static std::optional<FileStamp> Of(const char* path, int* error = nullptr) {
        struct stat info {};
        if (::stat(path, &info) != 0) {
            if (error != nullptr) {
                *error = errno;
            }
            return std::nullopt;
        }
        return Of(info);
    }
    // The stamp of what a stat call gave, for a caller that needs more of it.
    static FileStamp Of(const struct stat& info) {
        return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }

    bool operator==(const FileStamp& other) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return device == other.device && inode == other.inode && size == other.size &&
               same(modified, other.modified) && same(changed, other.changed);
    }
};

}  // namespace checksums
