/*
 * Hands the arguments to RunCommandLine, whose result becomes the exit status.
 */
#include "command_line.h"

int main(int argc, char** argv) {
    return cli::RunCommandLine(argc, argv);
}
