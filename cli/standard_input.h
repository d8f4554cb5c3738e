// Standard input as the engine or this program reads it, and the three standard descriptors
// kept in their places.
#pragma once

#include <cstdint>
#include <string>

#include "hash_runner.h"

namespace cli {

// Fills each closed standard descriptor with one that fails every use with EBADF (/dev/null
// opened for the other direction), so that no file opened later takes its number: a closed
// standard input then reads as "Bad file descriptor" instead of as some other file.
void GuardStandardDescriptors();

// The path by which the engine opens standard input again when it is a regular file or block
// device; empty when it is a stream (a pipe, a terminal), which only HashStream reads.
std::string StandardInputPath();

// Reads the stream open on `fd` (standard input, a FIFO, a pipe, a character device; it stays
// the caller's) from where it stands to its end and hashes it by `method` (SW_METHOD_*) as it
// arrives, in one buffer's memory and writing nothing anywhere. Called again, it reads on: a
// pipe already at its end gives the value of no bytes, a terminal what is typed next.
HashOutcome HashStream(int fd, int32_t method);

}  // namespace cli
