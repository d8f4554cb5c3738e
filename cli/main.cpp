#include <cstdio>
#include <cstring>

#include "version.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("sumwise-cli %s\n", cli::kVersion);
        return 0;
    }
    std::fprintf(stderr, "sumwise-cli: not ready yet\n");
    return 2;
}
