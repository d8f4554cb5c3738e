/* A file that reads differently the second time, for tests, loaded with LD_PRELOAD: when the
 * process first closes a descriptor of the file SUMWISE_SWAP_FILE (as /proc/self/fd shows it: an
 * absolute path without links), the file SUMWISE_SWAP_WITH is renamed over it. That is what a
 * network mount serving other bytes, or a rename between two reads, does to a reader. It acts
 * once for each replacement put in place: afterwards the replacement is gone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int close(int fd) {
    int (*real_close)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
    const char* target = getenv("SUMWISE_SWAP_FILE");
    const char* replacement = getenv("SUMWISE_SWAP_WITH");
    if (target != NULL && replacement != NULL) {
        char link[64];
        char path[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, path, sizeof path - 1);
        if (length > 0) {
            path[length] = '\0';
            if (strcmp(path, target) == 0) {
                const int result = real_close(fd);
                rename(replacement, target);
                return result;
            }
        }
    }
    return real_close(fd);
}
