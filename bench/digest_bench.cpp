// Throughput of every method on 16 KiB updates: the kernels this CPU selects, each kernel
// variant on its own, each multi-stream variant with one 16 KiB message per lane on one
// thread (per-core throughput), the batch interface with as many messages as it asks for, and
// OpenSSL's libcrypto, zlib and libxxhash on the same buffers. The run ends with
// the ratios between them, and the cycles per byte of each kernel against a clock measured
// in the same run.
//
// SUMWORKS_DISABLE=sha,avx512,... removes CPU features from the engine's choice; the
// benchmark then masks the same features for OpenSSL, so that one run compares the paths a
// CPU without them would take on both sides.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>
#if SUMWORKS_HAVE_XXHASH
#include <xxhash.h>
#endif

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "digest/digest.h"
#include "digest/digest_batch.h"
#include "digest/kernels.h"
#include "ratio_reporter.h"

namespace {

namespace k = sumworks::kernels;

constexpr size_t kUpdate = 16384;
// By method number.
const char* const kNames[] = {"",         "CRC16",    "CRC32",    "MD5",     "SHA-1",   "SHA-256",
                              "SHA-512",  "BLAKE2b",  "BLAKE3",   "SHA-224", "SHA-384", "SHA3-224",
                              "SHA3-256", "SHA3-384", "SHA3-512", "XXH3-64", "XXH128"};
constexpr int kLastMethod = 16;

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> b(kUpdate);
        uint32_t x = 12345;
        for (auto& byte : b) {
            x = x * 1103515245 + 12345;
            byte = static_cast<uint8_t>(x >> 16);
        }
        return b;
    }();
    return buffer;
}

void Sumworks(benchmark::State& state, int method) {
    const auto& buffer = Buffer();
    auto digest = sumworks::CreateDigest(method);
    digest->Init();
    for (auto _ : state) {
        digest->Update(buffer.data(), kUpdate);
    }
    benchmark::DoNotOptimize(digest->GetText());
    state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
}

// One 16 KiB buffer per lane of the widest multi-stream kernel, each of its own bytes.
constexpr size_t kMaxLanes = 16;
const std::vector<uint8_t>& LaneBuffers() {
    static const std::vector<uint8_t> buffers = [] {
        std::vector<uint8_t> b(kMaxLanes * kUpdate);
        uint32_t x = 54321;
        for (auto& byte : b) {
            x = x * 1103515245 + 12345;
            byte = static_cast<uint8_t>(x >> 16);
        }
        return b;
    }();
    return buffers;
}

// BatchWidth(method) messages, each fed 16 KiB a round through UpdateBatch.
void SumworksBatch(benchmark::State& state, int method) {
    const auto& buffers = LaneBuffers();
    const size_t width = std::min<size_t>(sumworks::BatchWidth(method), kMaxLanes);
    std::vector<std::unique_ptr<sumworks::Digest>> digests;
    std::vector<sumworks::BatchPart> parts;
    for (size_t l = 0; l < width; ++l) {
        digests.push_back(sumworks::CreateDigest(method));
        digests.back()->Init();
        parts.push_back({digests.back().get(), buffers.data() + l * kUpdate, kUpdate});
    }
    for (auto _ : state) {
        sumworks::UpdateBatch(method, parts);
    }
    for (auto& digest : digests) {
        benchmark::DoNotOptimize(digest->GetText());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(width * kUpdate));
}

void OpenSsl(benchmark::State& state, const EVP_MD* md) {
    const auto& buffer = Buffer();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, md, nullptr);
    for (auto _ : state) {
        EVP_DigestUpdate(ctx, buffer.data(), kUpdate);
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    EVP_DigestFinal_ex(ctx, out, nullptr);
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
}

#if SUMWORKS_HAVE_XXHASH
// libxxhash's one-shot functions on each 16 KiB buffer.
void XxHash64(benchmark::State& state) {
    const auto& buffer = Buffer();
    XXH64_hash_t hash = 0;
    for (auto _ : state) {
        hash ^= XXH3_64bits(buffer.data(), kUpdate);
    }
    benchmark::DoNotOptimize(hash);
    state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
}

void XxHash128(benchmark::State& state) {
    const auto& buffer = Buffer();
    XXH64_hash_t hash = 0;
    for (auto _ : state) {
        hash ^= XXH3_128bits(buffer.data(), kUpdate).low64;
    }
    benchmark::DoNotOptimize(hash);
    state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
}
#endif

void Zlib(benchmark::State& state) {
    const auto& buffer = Buffer();
    uLong crc = crc32(0, nullptr, 0);
    for (auto _ : state) {
        crc = crc32_z(crc, buffer.data(), kUpdate);
    }
    benchmark::DoNotOptimize(crc);
    state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
}

#if defined(__x86_64__)
// A chain of dependent one-cycle additions: its items per second are the core's clock while
// the benchmarks run, which turns bytes per second into cycles per byte.
void Clock(benchmark::State& state) {
    constexpr int64_t kAdds = 1 << 16;
    uint64_t x = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < kAdds; i += 8) {
            __asm__ volatile(
                "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                : "+r"(x));
        }
    }
    benchmark::DoNotOptimize(x);
    state.SetItemsProcessed(int64_t(state.iterations()) * kAdds);
}
#endif

// OpenSSL's capability-vector bits for each name SUMWORKS_DISABLE accepts: the first word
// mirrors CPUID leaf 1 (EDX, then ECX from bit 32), the second leaf 7 (EBX, then ECX from
// bit 32). "avx" takes what builds on it along, as it does in the engine.
struct OpenSslBits {
    std::string_view name;
    uint64_t leaf1;
    uint64_t leaf7;
};
constexpr uint64_t kAvx512Bits = (1ull << 16) | (1ull << 17) | (1ull << 21) | (1ull << 30) |
                                 (1ull << 31);  // F, DQ, IFMA, BW, VL
constexpr uint64_t kVpclmulBit = 1ull << 42;
constexpr OpenSslBits kOpenSslBits[] = {
    {"ssse3", 1ull << 41, 0},    {"sse41", 1ull << 51, 0},
    {"pclmul", 1ull << 33, 0},   {"avx", 1ull << 60, (1ull << 5) | kAvx512Bits | kVpclmulBit},
    {"avx2", 0, 1ull << 5},      {"bmi1", 0, 1ull << 3},
    {"bmi2", 0, 1ull << 8},      {"bmi", 0, (1ull << 3) | (1ull << 8)},
    {"sha", 0, 1ull << 29},      {"avx512", 0, kAvx512Bits},
    {"vpclmul", 0, kVpclmulBit},
};

// libcrypto reads OPENSSL_ia32cap once, while it is loaded, before main runs. So when
// SUMWORKS_DISABLE is set and OPENSSL_ia32cap is not, this sets it to clear the same features
// and runs the program again; the second run finds it set. Returns false on an unknown name.
bool MaskOpenSslAsTheEngine(char** argv) {
    const char* disabled = std::getenv("SUMWORKS_DISABLE");
    if (disabled == nullptr || std::getenv("OPENSSL_ia32cap") != nullptr) {
        return true;
    }
    uint64_t leaf1 = 0, leaf7 = 0;
    bool allKnown = true;
    sumworks::ForEachFeatureName(disabled, [&](std::string_view name) {
        bool known = false;
        for (const auto& bits : kOpenSslBits) {
            if (bits.name == name) {
                leaf1 |= bits.leaf1;
                leaf7 |= bits.leaf7;
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "SUMWORKS_DISABLE: unknown feature '%.*s'\n",
                         static_cast<int>(name.size()), name.data());
            allKnown = false;
        }
    });
    if (!allKnown) {
        return false;
    }
    // "~" before a word clears its set bits from what the CPU reports.
    char cap[64];
    std::snprintf(cap, sizeof cap, "~0x%" PRIx64 ":~0x%" PRIx64, leaf1, leaf7);
    setenv("OPENSSL_ia32cap", cap, 1);
    execv("/proc/self/exe", argv);
    std::perror("digest_bench: running again with OPENSSL_ia32cap");
    return false;
}

// Registers one benchmark per variant the CPU can run; `body(fn)` makes its loop.
template <class Fn, class Body>
void RegisterVariants(const char* method, std::span<const k::Variant<Fn>> variants, Body body) {
    for (const auto& v : variants) {
        if (v.usable(sumworks::DetectCpuFeatures())) {
            benchmark::RegisterBenchmark((std::string("kernel/") + method + "/" + v.name).c_str(),
                                         body(v.fn));
        }
    }
}

template <class Fn>
void RegisterCrcVariants(const char* method, std::span<const k::Variant<Fn>> variants) {
    RegisterVariants(method, variants, [](Fn fn) {
        return [fn](benchmark::State& state) {
            const auto& buffer = Buffer();
            auto reg = decltype(fn(0, nullptr, 0))(~0u);
            for (auto _ : state) {
                reg = fn(reg, buffer.data(), kUpdate);
            }
            benchmark::DoNotOptimize(reg);
            state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
        };
    });
}

template <class Fn, class Word, size_t Words, size_t BlockSize>
void RegisterBlockVariants(const char* method, std::span<const k::Variant<Fn>> variants) {
    RegisterVariants(method, variants, [](Fn fn) {
        return [fn](benchmark::State& state) {
            const auto& buffer = Buffer();
            Word words[Words] = {};
            for (auto _ : state) {
                fn(words, buffer.data(), kUpdate / BlockSize);
            }
            benchmark::DoNotOptimize(words);
            state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
        };
    });
}

// BLAKE2b kernels on whole blocks inside a message: none of them is the final one.
void RegisterBlake2bVariants() {
    RegisterVariants("BLAKE2b", k::Blake2bVariants(), [](k::Blake2bFn fn) {
        return [fn](benchmark::State& state) {
            const auto& buffer = Buffer();
            uint64_t words[8] = {};
            uint64_t counter[2] = {};
            for (auto _ : state) {
                fn(words, counter, buffer.data(), kUpdate / 128, 128, false);
            }
            benchmark::DoNotOptimize(words);
            state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
        };
    });
}

// Keccak kernels at SHA3-256's rate, on the whole blocks that fit into the buffer.
void RegisterKeccakVariants() {
    RegisterVariants("Keccak", k::KeccakVariants(), [](k::KeccakFn fn) {
        return [fn](benchmark::State& state) {
            constexpr size_t kRate = 136;
            const auto& buffer = Buffer();
            uint64_t lanes[25] = {};
            for (auto _ : state) {
                fn(lanes, buffer.data(), kUpdate / kRate, kRate);
            }
            benchmark::DoNotOptimize(lanes);
            state.SetBytesProcessed(int64_t(state.iterations()) * (kUpdate / kRate) * kRate);
        };
    });
}

// BLAKE3 kernels on the 16 chunks of the buffer, then the parent nodes above them: a full
// subtree as the digest hashes one.
void RegisterBlake3Variants() {
    RegisterVariants("BLAKE3", k::Blake3Variants(), [](k::Blake3Fns fns) {
        return [fns](benchmark::State& state) {
            const auto& buffer = Buffer();
            constexpr size_t kChunks = kUpdate / 1024;
            alignas(64) uint8_t values[kChunks * 32];
            uint64_t counter = 0;
            for (auto _ : state) {
                fns.chunks(buffer.data(), kChunks, counter, values);
                for (size_t n = kChunks; n > 1; n /= 2) {
                    fns.parents(values, n / 2, values);
                }
                counter += kChunks;
            }
            benchmark::DoNotOptimize(values);
            state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
        };
    });
}

// Registers one benchmark per multi-stream variant the CPU can run: every lane busy with its
// own 16 KiB buffer, so bytes per second is what one core does with that many streams.
template <class Fn>
void RegisterMultiVariants(const char* method, std::span<const k::MultiVariant<Fn>> variants) {
    for (const auto& v : variants) {
        if (!v.usable(sumworks::DetectCpuFeatures()) || v.lanes > kMaxLanes) {
            continue;
        }
        const std::string name =
            std::string("multi/") + method + "/" + v.name + "/x" + std::to_string(v.lanes);
        benchmark::RegisterBenchmark(name.c_str(), [v](benchmark::State& state) {
            const auto& buffers = LaneBuffers();
            uint32_t words[kMaxLanes][8] = {};
            uint32_t* states[kMaxLanes];
            const uint8_t* blocks[kMaxLanes];
            size_t counts[kMaxLanes];
            for (size_t l = 0; l < v.lanes; ++l) {
                states[l] = words[l];
                blocks[l] = buffers.data() + l * kUpdate;
                counts[l] = kUpdate / 64;
            }
            for (auto _ : state) {
                v.fn(states, blocks, counts);
            }
            benchmark::DoNotOptimize(words);
            state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(v.lanes * kUpdate));
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!MaskOpenSslAsTheEngine(argv)) {
        return 2;
    }
#if defined(__x86_64__)
    benchmark::RegisterBenchmark("clock/dependent-add", Clock);
#endif
    for (int method = 1; method <= kLastMethod; ++method) {
        if (!sumworks::CreateDigest(method)) {
            continue;  // not built into this engine
        }
        benchmark::RegisterBenchmark((std::string("sumworks/") + kNames[method]).c_str(), Sumworks,
                                     method);
    }
    for (int method : {3, 4, 5}) {
        benchmark::RegisterBenchmark((std::string("sumworks-batch/") + kNames[method]).c_str(),
                                     SumworksBatch, method);
    }
    benchmark::RegisterBenchmark("zlib/CRC32", Zlib);
    benchmark::RegisterBenchmark("openssl/MD5", OpenSsl, EVP_md5());
    benchmark::RegisterBenchmark("openssl/SHA-1", OpenSsl, EVP_sha1());
    benchmark::RegisterBenchmark("openssl/SHA-256", OpenSsl, EVP_sha256());
    benchmark::RegisterBenchmark("openssl/SHA-512", OpenSsl, EVP_sha512());
    benchmark::RegisterBenchmark("openssl/BLAKE2b", OpenSsl, EVP_blake2b512());
    benchmark::RegisterBenchmark("openssl/SHA-224", OpenSsl, EVP_sha224());
    benchmark::RegisterBenchmark("openssl/SHA-384", OpenSsl, EVP_sha384());
    benchmark::RegisterBenchmark("openssl/SHA3-224", OpenSsl, EVP_sha3_224());
    benchmark::RegisterBenchmark("openssl/SHA3-256", OpenSsl, EVP_sha3_256());
    benchmark::RegisterBenchmark("openssl/SHA3-384", OpenSsl, EVP_sha3_384());
    benchmark::RegisterBenchmark("openssl/SHA3-512", OpenSsl, EVP_sha3_512());
#if SUMWORKS_HAVE_XXHASH
    benchmark::RegisterBenchmark("xxhash/XXH3-64", XxHash64);
    benchmark::RegisterBenchmark("xxhash/XXH128", XxHash128);
#endif
    RegisterCrcVariants("CRC16", k::Crc16Variants());
    RegisterCrcVariants("CRC32", k::Crc32Variants());
    RegisterBlockVariants<k::Md5Fn, uint32_t, 4, 64>("MD5", k::Md5Variants());
    RegisterBlockVariants<k::Sha1Fn, uint32_t, 5, 64>("SHA-1", k::Sha1Variants());
    RegisterBlockVariants<k::Sha256Fn, uint32_t, 8, 64>("SHA-256", k::Sha256Variants());
    RegisterBlockVariants<k::Sha512Fn, uint64_t, 8, 128>("SHA-512", k::Sha512Variants());
    RegisterBlake2bVariants();
    RegisterKeccakVariants();
    RegisterBlake3Variants();
    RegisterMultiVariants("MD5", k::Md5MultiVariants());
    RegisterMultiVariants("SHA-1", k::Sha1MultiVariants());
    RegisterMultiVariants("SHA-256", k::Sha256MultiVariants());

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const char* disabled = std::getenv("SUMWORKS_DISABLE");
    const char* cap = std::getenv("OPENSSL_ia32cap");
    std::printf("\nSUMWORKS_DISABLE=%s OPENSSL_ia32cap=%s\n", disabled ? disabled : "",
                cap ? cap : "");
    std::printf("%-34s %14s %14s %8s\n", "comparison (16 KiB updates)", "ours", "theirs", "ratio");
    PrintRatio(reporter, "CRC32 vs zlib crc32", "sumworks/CRC32", "zlib/CRC32");
    PrintRatio(reporter, "CRC16 vs our CRC32", "sumworks/CRC16", "sumworks/CRC32");
    for (const char* m : {"MD5", "SHA-1", "SHA-256", "SHA-512", "BLAKE2b", "SHA-224", "SHA-384",
                          "SHA3-224", "SHA3-256", "SHA3-384", "SHA3-512"}) {
        PrintRatio(reporter, std::string(m) + " vs OpenSSL", std::string("sumworks/") + m,
                   std::string("openssl/") + m);
    }
    // The portable variant is the last one flagged portable; the accelerated one the last usable.
    auto portableVsBest = [&](const char* method, auto variants) {
        std::string portable, best;
        for (const auto& v : variants) {
            if (!v.usable(sumworks::DetectCpuFeatures()))
                continue;
            if (v.portable)
                portable = v.name;
            best = v.name;
        }
        const std::string prefix = std::string("kernel/") + method + "/";
        PrintRatio(reporter, std::string(method) + " portable vs accelerated", prefix + portable,
                   prefix + best);
        if (portable != variants[0].name) {
            PrintRatio(reporter, std::string(method) + " portable vs reference", prefix + portable,
                       prefix + variants[0].name);
        }
    };
    for (const char* m : {"XXH3-64", "XXH128"}) {
        PrintRatio(reporter, std::string(m) + " vs libxxhash one-shot",
                   std::string("sumworks/") + m, std::string("xxhash/") + m);
    }
    portableVsBest("CRC16", k::Crc16Variants());
    portableVsBest("CRC32", k::Crc32Variants());
    portableVsBest("MD5", k::Md5Variants());
    portableVsBest("SHA-1", k::Sha1Variants());
    portableVsBest("SHA-256", k::Sha256Variants());
    portableVsBest("SHA-512", k::Sha512Variants());
    portableVsBest("BLAKE2b", k::Blake2bVariants());
    portableVsBest("Keccak", k::KeccakVariants());
    portableVsBest("BLAKE3", k::Blake3Variants());
    // Each Keccak variant against OpenSSL's SHA3-256, at the same rate.
    for (const auto& v : k::KeccakVariants()) {
        if (v.usable(sumworks::DetectCpuFeatures())) {
            PrintRatio(reporter, std::string("Keccak ") + v.name + " vs OpenSSL SHA3-256",
                       std::string("kernel/Keccak/") + v.name, "openssl/SHA3-256");
        }
    }
    // One core hashing several messages through the batch interface against one message alone.
    for (const char* m : {"MD5", "SHA-1", "SHA-256"}) {
        PrintRatio(reporter, std::string(m) + " batch vs one message",
                   std::string("sumworks-batch/") + m, std::string("sumworks/") + m);
        PrintRatio(reporter, std::string(m) + " batch vs OpenSSL",
                   std::string("sumworks-batch/") + m, std::string("openssl/") + m);
    }
    // Each BLAKE2b variant against OpenSSL's, on the same whole blocks.
    for (const auto& v : k::Blake2bVariants()) {
        if (v.usable(sumworks::DetectCpuFeatures())) {
            PrintRatio(reporter, std::string("BLAKE2b ") + v.name + " vs OpenSSL",
                       std::string("kernel/BLAKE2b/") + v.name, "openssl/BLAKE2b");
        }
    }

    // Cycles per byte of each kernel variant, from the clock measured in this run.
    const double hertz = reporter.ItemRate("clock/dependent-add");
    if (hertz > 0) {
        std::printf("\nclock %.2f GHz; cycles per byte:\n", hertz / 1e9);
        for (const auto& [name, bytesPerSecond] : reporter.Throughputs()) {
            if (name.starts_with("kernel/") || name.starts_with("multi/") ||
                name.starts_with("openssl/") || name.starts_with("sumworks-batch/") ||
                name.starts_with("xxhash/") || name.starts_with("sumworks/XXH")) {
                std::printf("  %-30s %6.2f\n", name.c_str(), hertz / bytesPerSecond);
            }
        }
    }
    return 0;
}
