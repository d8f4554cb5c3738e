/* A fault injector for the tool tests, loaded with LD_PRELOAD: read() fails with EIO on one file
 * once SUMWISE_EIO_AFTER bytes of it have been read. The file is named by SUMWISE_EIO_FILE, as
 * /proc/self/fd shows it (an absolute path without links). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

ssize_t read(int fd, void* buffer, size_t count) {
    ssize_t (*real_read)(int, void*, size_t) =
        (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    const char* target = getenv("SUMWISE_EIO_FILE");
    if (target != NULL) {
        char link[64];
        char path[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, path, sizeof path - 1);
        if (length > 0) {
            path[length] = '\0';
            if (strcmp(path, target) == 0) {
                const char* after = getenv("SUMWISE_EIO_AFTER");
                const long long limit = after != NULL ? atoll(after) : 0;
                const off_t at = lseek(fd, 0, SEEK_CUR);
                if (at >= limit) {
                    errno = EIO;
                    return -1;
                }
                if ((long long)(at + (off_t)count) > limit) {
                    count = (size_t)(limit - at);
                }
            }
        }
    }
    return real_read(fd, buffer, count);
}
