// Throughput of every method on 16 KiB updates: the kernels this CPU selects, each kernel
// variant on its own, and OpenSSL's libcrypto and zlib on the same buffers. The run ends with
// the ratios between them.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "digest/kernels.h"
#include "ratio_reporter.h"

namespace {

namespace k = sumworks::kernels;

constexpr size_t kUpdate = 16384;
const char* const kNames[] = {"", "CRC16", "CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512"};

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

void Zlib(benchmark::State& state) {
    const auto& buffer = Buffer();
    uLong crc = crc32(0, nullptr, 0);
    for (auto _ : state) {
        crc = crc32_z(crc, buffer.data(), kUpdate);
    }
    benchmark::DoNotOptimize(crc);
    state.SetBytesProcessed(int64_t(state.iterations()) * kUpdate);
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

}  // namespace

int main(int argc, char** argv) {
    for (int method = 1; method <= 6; ++method) {
        benchmark::RegisterBenchmark((std::string("sumworks/") + kNames[method]).c_str(), Sumworks,
                                     method);
    }
    benchmark::RegisterBenchmark("zlib/CRC32", Zlib);
    benchmark::RegisterBenchmark("openssl/MD5", OpenSsl, EVP_md5());
    benchmark::RegisterBenchmark("openssl/SHA-1", OpenSsl, EVP_sha1());
    benchmark::RegisterBenchmark("openssl/SHA-256", OpenSsl, EVP_sha256());
    benchmark::RegisterBenchmark("openssl/SHA-512", OpenSsl, EVP_sha512());
    RegisterCrcVariants("CRC16", k::Crc16Variants());
    RegisterCrcVariants("CRC32", k::Crc32Variants());
    RegisterBlockVariants<k::Md5Fn, uint32_t, 4, 64>("MD5", k::Md5Variants());
    RegisterBlockVariants<k::Sha1Fn, uint32_t, 5, 64>("SHA-1", k::Sha1Variants());
    RegisterBlockVariants<k::Sha256Fn, uint32_t, 8, 64>("SHA-256", k::Sha256Variants());
    RegisterBlockVariants<k::Sha512Fn, uint64_t, 8, 128>("SHA-512", k::Sha512Variants());

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-34s %14s %14s %8s\n", "comparison (16 KiB updates)", "ours", "theirs",
                "ratio");
    PrintRatio(reporter, "CRC32 vs zlib crc32", "sumworks/CRC32", "zlib/CRC32");
    PrintRatio(reporter, "CRC16 vs our CRC32", "sumworks/CRC16", "sumworks/CRC32");
    for (const char* m : {"MD5", "SHA-1", "SHA-256", "SHA-512"}) {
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
        PrintRatio(reporter, std::string(method) + " portable vs reference", prefix + portable,
                   prefix + variants[0].name);
    };
    portableVsBest("CRC16", k::Crc16Variants());
    portableVsBest("CRC32", k::Crc32Variants());
    portableVsBest("MD5", k::Md5Variants());
    portableVsBest("SHA-1", k::Sha1Variants());
    portableVsBest("SHA-256", k::Sha256Variants());
    portableVsBest("SHA-512", k::Sha512Variants());
    return 0;
}
