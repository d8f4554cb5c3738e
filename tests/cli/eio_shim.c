/* A fault injector for the tool tests, loaded with LD_PRELOAD: read() fails with EIO on one file
 * once SUMWISE_EIO_AFTER bytes of it have been read. The file is named by SUMWISE_EIO_FILE, as
 * /proc/self/fd shows it (an absolute path without links). And the first open() of the name
 * SUMWISE_EIO_OPEN (as the caller spells it) fails with EIO, while later ones succeed: a fault
 * of the moment, which only the open that met it can tell. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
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

int open(const char* path, int flags, ...) {
    static int failed = 0;
    int (*real_open)(const char*, int, ...) =
        (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    const char* target = getenv("SUMWISE_EIO_OPEN");
    if (target != NULL && strcmp(path, target) == 0 &&
        !__atomic_exchange_n(&failed, 1, __ATOMIC_SEQ_CST)) {
        errno = EIO;
        return -1;
    }
    return real_open(path, flags, mode);
}
