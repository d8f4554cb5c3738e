/* Preloaded into a program under test: a gpg started to verify never gets to it and waits until
 * it is stopped, so that a test can act while the check is under way. Every other program, and
 * gpg run for anything else, runs as usual. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void HoldGpgVerifying(void) {
    char cmdline[65536];
    const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const ssize_t size = read(fd, cmdline, sizeof cmdline - 1);
    close(fd);
    if (size <= 0) {
        return;
    }
    cmdline[size] = '\0';
    const char* slash = strrchr(cmdline, '/');
    if (strcmp(slash != NULL ? slash + 1 : cmdline, "gpg") != 0) {
        return;
    }
    for (const char* argument = cmdline; argument < cmdline + size;
         argument += strlen(argument) + 1) {
        if (strcmp(argument, "--verify") == 0) {
            for (;;) {
                pause();
            }
        }
    }
}
