/* A program outside the project that uses the installed engine: it hashes the file named
 * by its argument with SHA-256 and prints the result text. Every call must succeed. */
#include <stdio.h>

#include <sumworks.h>

static int Call(const char* what, int32_t result) {
    if (result != 1) {
        fprintf(stderr, "consumer: %s returned %d\n", what, (int)result);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: consumer FILE\n");
        return 2;
    }
    const int32_t key = 7;
    char result[64 + 128 + 1] = {0};
    if (!Call("IO_Initialize", IO_Initialize(key)) ||
        !Call("IO_Input_Set", IO_Input_Set(key, argv[1], 1, 0)) ||
        !Call("IO_Output_Set", IO_Output_Set(key, result, 0, 0)) ||
        !Call("HashCalc", HashCalc(key, SW_METHOD_SHA256, 0, 0)) ||
        !Call("IO_Release", IO_Release(key))) {
        return 1;
    }
    printf("%s\n", result);
    return 0;
}
