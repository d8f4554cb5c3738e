// Several messages of one method hashed together on one thread, so that kernels which run two
// or more independent streams at once (interleaved rounds, or one message per vector lane) keep
// a core busy where one stream would leave it waiting on its own dependency chains.
#pragma once

#include <cstdint>
#include <span>

#include "digest.h"

namespace sumworks {

// One message's next piece: `length` bytes at `data`, for `digest`.
struct BatchPart {
    Digest* digest;
    const uint8_t* data;
    uint32_t length;
};

// How many messages of `method` one thread should hash together on this CPU with the kernels in
// use: 1 where no multi-stream kernel serves the method.
uint32_t BatchWidth(int32_t method);

// The same as Update(data, length) on each part's digest in turn; every digest is of `method`
// and appears at most once. Parts of unequal lengths, and empty ones, are allowed.
void UpdateBatch(int32_t method, std::span<const BatchPart> parts);

}  // namespace sumworks
