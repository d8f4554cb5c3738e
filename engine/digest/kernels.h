// Every compute kernel of the methods, each instruction-set variant in its own source
// file with its own compile flags, and the one table that picks a variant per method.
// The portable kernels sit beside this header; those for x86-64 instruction sets in arch/x86/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cpu_features.h"

namespace sumworks::kernels {

// CRC kernels advance the reflected register as is: no inversion on the way in or out.
using Crc16Fn = uint16_t (*)(uint16_t reg, const uint8_t* data, size_t length);
using Crc32Fn = uint32_t (*)(uint32_t reg, const uint8_t* data, size_t length);
// Block kernels transform `count` whole blocks: 64 bytes each, 128 for SHA-512.
using Md5Fn = void (*)(uint32_t state[4], const uint8_t* blocks, size_t count);
using Sha1Fn = void (*)(uint32_t state[5], const uint8_t* blocks, size_t count);
using Sha256Fn = void (*)(uint32_t state[8], const uint8_t* blocks, size_t count);
using Sha512Fn = void (*)(uint64_t state[8], const uint8_t* blocks, size_t count);
// BLAKE2b kernels compress `count` 128-byte blocks into `state`. Each block carries `length`
// message bytes: 128 inside a message, 0..128 in its final block, which is zero past them.
// Before each block the byte counter {counter[0] low, counter[1] high} grows by `length`,
// modulo 2^128, and goes into that block's compression. `last` compresses the blocks as final
// (flag word f0 all ones); it is for the one call, with count 1, that ends a message. A
// message always ends with such a call: 256 bytes are one block, then one with `last`, and
// the empty message is one zero block of length 0 with `last`.
using Blake2bFn = void (*)(uint64_t state[8], uint64_t counter[2], const uint8_t* blocks,
                           size_t count, uint32_t length, bool last);
// Keccak kernels absorb `count` blocks of `rate` bytes (a multiple of 8, at most 200) into the
// 25 lanes of `state` (lane x + 5y; bytes little-endian): XOR each block in, then
// Keccak-f[1600]. The SHA-3 rates are 144, 136, 104 and 72.
using KeccakFn = void (*)(uint64_t state[25], const uint8_t* blocks, size_t count, size_t rate);
// BLAKE3 kernels hash many inputs at once, one per vector lane; each input's chaining value
// (32 bytes: eight little-endian words) goes to cvs + 32 i, and a kernel reads all of an
// input before it writes a value. Chunks: `count` whole 1024-byte chunks one after another
// from `input`, chunk i with chunk counter `counter + i`, keyed with the hash mode's IV.
// Parents: `count` parent nodes, node i's block the 64 bytes at input + 64 i (its children's
// values); cvs may be input itself, so that a level of the tree folds in place.
using Blake3ChunksFn = void (*)(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs);
using Blake3ParentsFn = void (*)(const uint8_t* input, size_t count, uint8_t* cvs);
struct Blake3Fns {
    Blake3ChunksFn chunks;
    Blake3ParentsFn parents;
    uint32_t lanes;  // inputs one call hashes side by side; fewer cost as much
};

// Multi-stream block kernels: one message per lane, all lanes on one thread. Lane l transforms
// counts[l] whole blocks from blocks[l] into states[l] (4, 5 or 8 words); lanes may have
// different counts, and a lane whose count is 0 is left alone (its pointers are not read).
using Md5MultiFn = void (*)(uint32_t* const states[], const uint8_t* const blocks[],
                            const size_t counts[]);
using Sha1MultiFn = Md5MultiFn;
using Sha256MultiFn = Md5MultiFn;

template <class Fn>
struct Variant {
    const char* name;
    Fn fn;
    bool portable;                       // baseline instruction set: what SUMWORKS_PORTABLE allows
    bool (*usable)(const CpuFeatures&);  // whether this CPU and OS can run it
};

template <class Fn>
struct MultiVariant {
    const char* name;
    Fn fn;
    uint32_t lanes;  // how many messages one call takes
    // With fewer lanes than this holding blocks, the single-stream kernel of the same CPU is
    // faster: an idle vector lane costs as much as a busy one. Measured, with some margin.
    uint32_t fewestBusy;
    bool portable;  // as in Variant; the portable entries hash the lanes one after another
    bool (*usable)(const CpuFeatures&);
};

// --- CRC16 and CRC32 (crc_*.cpp) ---
uint16_t Crc16Bytewise(uint16_t reg, const uint8_t* data, size_t length);
uint32_t Crc32Bytewise(uint32_t reg, const uint8_t* data, size_t length);
uint16_t Crc16Slicing(uint16_t reg, const uint8_t* data, size_t length);
uint32_t Crc32Slicing(uint32_t reg, const uint8_t* data, size_t length);
uint16_t Crc16Pclmul(uint16_t reg, const uint8_t* data, size_t length);
uint32_t Crc32Pclmul(uint32_t reg, const uint8_t* data, size_t length);
uint16_t Crc16Vpclmul256(uint16_t reg, const uint8_t* data, size_t length);
uint32_t Crc32Vpclmul256(uint32_t reg, const uint8_t* data, size_t length);
uint16_t Crc16Vpclmul(uint16_t reg, const uint8_t* data, size_t length);
uint32_t Crc32Vpclmul(uint32_t reg, const uint8_t* data, size_t length);

// --- MD5 and SHA-1 (md5_*.cpp, sha1_*.cpp) ---
void Md5Portable(uint32_t state[4], const uint8_t* blocks, size_t count);
void Md5Unrolled(uint32_t state[4], const uint8_t* blocks, size_t count);
void Sha1Portable(uint32_t state[5], const uint8_t* blocks, size_t count);
void Sha1Unrolled(uint32_t state[5], const uint8_t* blocks, size_t count);
void Sha1Avx2(uint32_t state[5], const uint8_t* blocks, size_t count);
void Sha1Avx512(uint32_t state[5], const uint8_t* blocks, size_t count);
void Sha1ShaNi(uint32_t state[5], const uint8_t* blocks, size_t count);

// --- SHA-256 and SHA-512 (sha256_*.cpp, sha512_*.cpp) ---
void Sha256Portable(uint32_t state[8], const uint8_t* blocks, size_t count);
void Sha512Portable(uint64_t state[8], const uint8_t* blocks, size_t count);
void Sha256Scalar(uint32_t state[8], const uint8_t* blocks, size_t count);
void Sha256Bmi2(uint32_t state[8], const uint8_t* blocks, size_t count);
void Sha256Avx2(uint32_t state[8], const uint8_t* blocks, size_t count);
void Sha256Avx512(uint32_t state[8], const uint8_t* blocks, size_t count);
void Sha256ShaNi(uint32_t state[8], const uint8_t* blocks, size_t count);
void Sha512Scalar(uint64_t state[8], const uint8_t* blocks, size_t count);
void Sha512Avx2(uint64_t state[8], const uint8_t* blocks, size_t count);
void Sha512Avx512(uint64_t state[8], const uint8_t* blocks, size_t count);

// --- BLAKE2b (blake2b_*.cpp) ---
void Blake2bPortable(uint64_t state[8], uint64_t counter[2], const uint8_t* blocks, size_t count,
                     uint32_t length, bool last);
void Blake2bAvx2(uint64_t state[8], uint64_t counter[2], const uint8_t* blocks, size_t count,
                 uint32_t length, bool last);
void Blake2bAvx512(uint64_t state[8], uint64_t counter[2], const uint8_t* blocks, size_t count,
                   uint32_t length, bool last);

// --- Keccak, for SHA-3 (keccak_*.cpp) ---
void KeccakPortable(uint64_t state[25], const uint8_t* blocks, size_t count, size_t rate);
void KeccakUnrolled(uint64_t state[25], const uint8_t* blocks, size_t count, size_t rate);
void KeccakBmi(uint64_t state[25], const uint8_t* blocks, size_t count, size_t rate);

// --- BLAKE3 (blake3_*.cpp) ---
// One compression of a 64-byte block carrying `length` message bytes (zero past them) into
// the chaining value `cv`: the first eight output words go to `out`, which may be `cv`.
void Blake3Compress(const uint32_t cv[8], const uint8_t block[64], uint64_t counter,
                    uint32_t length, uint32_t flags, uint32_t out[8]);
void Blake3ChunksPortable(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs);
void Blake3ParentsPortable(const uint8_t* input, size_t count, uint8_t* cvs);
void Blake3ChunksSse41(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs);
void Blake3ParentsSse41(const uint8_t* input, size_t count, uint8_t* cvs);
void Blake3ChunksAvx2(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs);
void Blake3ParentsAvx2(const uint8_t* input, size_t count, uint8_t* cvs);
void Blake3ChunksAvx512(const uint8_t* input, size_t count, uint64_t counter, uint8_t* cvs);
void Blake3ParentsAvx512(const uint8_t* input, size_t count, uint8_t* cvs);

// The lanes of the portable multi-stream kernels.
inline constexpr uint32_t kPortableMultiLanes = 4;

// --- Multi-stream MD5, SHA-1 and SHA-256 (multi_portable.cpp, arch/x86/*_multi_*.cpp,
// arch/x86/*_shani_x*.cpp) ---
void Md5MultiPortable(uint32_t* const states[], const uint8_t* const blocks[],
                      const size_t counts[]);
void Md5MultiAvx2(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]);
void Md5MultiAvx512(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]);
void Sha1MultiPortable(uint32_t* const states[], const uint8_t* const blocks[],
                       const size_t counts[]);
void Sha1MultiAvx2(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]);
void Sha1MultiAvx512(uint32_t* const states[], const uint8_t* const blocks[],
                     const size_t counts[]);
void Sha1ShaNiX2(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]);
void Sha1ShaNiX4(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]);
void Sha256MultiPortable(uint32_t* const states[], const uint8_t* const blocks[],
                         const size_t counts[]);
void Sha256MultiAvx2(uint32_t* const states[], const uint8_t* const blocks[],
                     const size_t counts[]);
void Sha256MultiAvx512(uint32_t* const states[], const uint8_t* const blocks[],
                       const size_t counts[]);
void Sha256ShaNiX2(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]);
void Sha256ShaNiX4(uint32_t* const states[], const uint8_t* const blocks[], const size_t counts[]);

// Every variant of a method, the reference form first, then ever faster ones.
std::span<const Variant<Crc16Fn>> Crc16Variants();
std::span<const Variant<Crc32Fn>> Crc32Variants();
std::span<const Variant<Md5Fn>> Md5Variants();
std::span<const Variant<Sha1Fn>> Sha1Variants();
std::span<const Variant<Sha256Fn>> Sha256Variants();
std::span<const Variant<Sha512Fn>> Sha512Variants();
std::span<const Variant<Blake2bFn>> Blake2bVariants();
std::span<const Variant<KeccakFn>> KeccakVariants();
std::span<const Variant<Blake3Fns>> Blake3Variants();

// Every multi-stream variant of a method, the portable one first; the last usable one runs.
std::span<const MultiVariant<Md5MultiFn>> Md5MultiVariants();
std::span<const MultiVariant<Sha1MultiFn>> Sha1MultiVariants();
std::span<const MultiVariant<Sha256MultiFn>> Sha256MultiVariants();

struct KernelTable {
    Crc16Fn crc16;
    Crc32Fn crc32;
    Md5Fn md5;
    Sha1Fn sha1;
    Sha256Fn sha256;
    Sha512Fn sha512;
    Blake2bFn blake2b;
    KeccakFn keccak;
    Blake3Fns blake3;
    // The multi-stream kernels in use, chosen by the same rule as the single-stream ones.
    const MultiVariant<Md5MultiFn>* md5Multi;
    const MultiVariant<Sha1MultiFn>* sha1Multi;
    const MultiVariant<Sha256MultiFn>* sha256Multi;
};

// The kernels in use, chosen once: per method the last variant in its list that this CPU can
// run; with the environment variable SUMWORKS_PORTABLE set (and not "0"), the last portable one.
const KernelTable& Active();

// Whether SUMWORKS_PORTABLE asks for the portable kernels.
bool PortableForced();

}  // namespace sumworks::kernels
