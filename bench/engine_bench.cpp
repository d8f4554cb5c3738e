// A whole run of the engine over a 1 GiB file in the page cache, per method, measured in the
// same run as a bare loop of 16 KiB reads over that file and the digest alone in memory. The
// run ends with each method's run against 1 / (1/read + 1/digest): reading and hashing one
// after the other on one thread, which is what a reader thread does.
//
// The file is $SUMWISE_BENCH_FILE, or a 1 GiB file of pseudo-random bytes made in $TMPDIR
// (or /tmp) on first use.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "ratio_reporter.h"
#include "sumworks.h"

namespace {

constexpr size_t kBlock = 16384;
constexpr uint64_t kFileSize = uint64_t{1} << 30;
const char* const kNames[] = {"", "CRC16", "CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512"};

std::string BenchFile() {
    if (const char* given = std::getenv("SUMWISE_BENCH_FILE")) {
        return given;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/sumwise-bench-1GiB.bin";
    if (access(path.c_str(), R_OK) != 0) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::perror(path.c_str());
            std::exit(1);
        }
        std::vector<uint8_t> chunk(1 << 20);
        uint64_t x = 88172645463325252ull;
        for (uint64_t written = 0; written < kFileSize; written += chunk.size()) {
            for (auto& byte : chunk) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                byte = static_cast<uint8_t>(x);
            }
            std::fwrite(chunk.data(), 1, chunk.size(), out);
        }
        std::fclose(out);
    }
    return path;
}

uint64_t ReadWhole(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<uint8_t> block(kBlock);
    uint64_t total = 0;
    for (ssize_t n; (n = read(fd, block.data(), kBlock)) > 0;) {
        total += static_cast<uint64_t>(n);
    }
    close(fd);
    return total;
}

void BareRead(benchmark::State& state, const std::string& path) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes += ReadWhole(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void DigestInMemory(benchmark::State& state, int method) {
    std::vector<uint8_t> block(kBlock, 0x5A);
    auto digest = sumworks::CreateDigest(method);
    digest->Init();
    for (auto _ : state) {
        digest->Update(block.data(), kBlock);
    }
    benchmark::DoNotOptimize(digest->GetText());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}

void EngineRun(benchmark::State& state, int method, const std::string& path) {
    char result[257] = {};
    uint64_t bytes = 0;
    for (auto _ : state) {
        IO_Initialize(1);
        if (IO_Input_Set(1, path.c_str(), 1, 0) != 1) {
            state.SkipWithError("cannot open the benchmark file");
            return;
        }
        IO_Output_Set(1, result, 0, 0);
        HashCalc(1, method, 0, 0);  // run now: returns when the run is over
        bytes += kFileSize;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(result);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = BenchFile();
    ReadWhole(path);  // into the page cache

    benchmark::RegisterBenchmark("read/16KiB", BareRead, path)->UseRealTime()->MinTime(2.0);
    for (int method = 1; method <= 6; ++method) {
        benchmark::RegisterBenchmark((std::string("digest/") + kNames[method]).c_str(),
                                     DigestInMemory, method);
        benchmark::RegisterBenchmark((std::string("engine/") + kNames[method]).c_str(), EngineRun,
                                     method, path)
            ->UseRealTime()
            ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double read = reporter.Throughput("read/16KiB/min_time:2.000/real_time");
    std::printf("\n%-8s %10s %10s %12s %10s %8s\n", "method", "read", "digest", "read+digest",
                "engine", "share");
    for (int method = 1; method <= 6; ++method) {
        const double digest = reporter.Throughput(std::string("digest/") + kNames[method]);
        const double engine = reporter.Throughput(std::string("engine/") + kNames[method] +
                                                  "/min_time:2.000/real_time");
        if (read <= 0 || digest <= 0 || engine <= 0) {
            continue;
        }
        const double bound = 1.0 / (1.0 / read + 1.0 / digest);
        std::printf("%-8s %7.2f GB/s %7.2f GB/s %9.2f GB/s %7.2f GB/s %7.2f\n", kNames[method],
                    read / 1e9, digest / 1e9, bound / 1e9, engine / 1e9, engine / bound);
    }
    return 0;
}
