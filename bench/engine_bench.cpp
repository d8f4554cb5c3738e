// A whole run of the engine over a 1 GiB file in the page cache, per method, measured in the
// same run as bare loops of 16 KiB and of 1 MiB reads over that file and the digest alone in
// memory (16 KiB updates). The run ends with each method's run against 1 / (1/read + 1/digest)
// for both read sizes: reading and hashing one after the other on one thread, which is what a
// reader thread does; and against the digest alone and the 1 MiB read loop alone.
//
// Every figure is bytes per second of CPU time of the process, not of wall-clock time: other
// work on a busy machine then slows none of them, and the ratios measured at different moments
// of one run stay comparable. The engine's run-now runs without a callback use only the
// calling thread, whose reads from the page cache are CPU time too.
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
constexpr size_t kLargeRead = size_t{1} << 20;
constexpr uint64_t kFileSize = uint64_t{1} << 30;
const char* const kNames[] = {"",      "CRC16",   "CRC32",   "MD5",
                              "SHA-1", "SHA-256", "SHA-512", "BLAKE2b"};
constexpr int kLastMethod = 7;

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

uint64_t ReadWhole(const std::string& path, size_t readSize) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    void* memory = nullptr;
    if (posix_memalign(&memory, 4096, readSize) != 0) {
        std::exit(1);
    }
    uint64_t total = 0;
    for (ssize_t n; (n = read(fd, memory, readSize)) > 0;) {
        total += static_cast<uint64_t>(n);
    }
    std::free(memory);
    close(fd);
    return total;
}

void BareRead(benchmark::State& state, const std::string& path, size_t readSize) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        bytes += ReadWhole(path, readSize);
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
    ReadWhole(path, kLargeRead);  // into the page cache

    benchmark::RegisterBenchmark("read/16KiB", BareRead, path, kBlock)
        ->MeasureProcessCPUTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("read/1MiB", BareRead, path, kLargeRead)
        ->MeasureProcessCPUTime()
        ->MinTime(2.0);
    for (int method = 1; method <= kLastMethod; ++method) {
        benchmark::RegisterBenchmark((std::string("digest/") + kNames[method]).c_str(),
                                     DigestInMemory, method)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark((std::string("engine/") + kNames[method]).c_str(), EngineRun,
                                     method, path)
            ->MeasureProcessCPUTime()
            ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double read16 = reporter.Throughput("read/16KiB/min_time:2.000/process_time");
    const double read1M = reporter.Throughput("read/1MiB/min_time:2.000/process_time");
    std::printf(
        "\nGB/s of CPU time; bound16 and bound1M = 1/(1/read + 1/digest) with 16 KiB and "
        "1 MiB reads\n");
    std::printf("%-8s %8s %8s %8s %8s %8s %8s %9s %9s %9s %9s\n", "method", "read16", "read1M",
                "digest", "bound16", "bound1M", "engine", "/bound16", "/bound1M", "/digest",
                "/read1M");
    for (int method = 1; method <= kLastMethod; ++method) {
        const double digest =
            reporter.Throughput(std::string("digest/") + kNames[method] + "/process_time");
        const double engine = reporter.Throughput(std::string("engine/") + kNames[method] +
                                                  "/min_time:2.000/process_time");
        if (read16 <= 0 || read1M <= 0 || digest <= 0 || engine <= 0) {
            continue;
        }
        const double bound16 = 1.0 / (1.0 / read16 + 1.0 / digest);
        const double bound1M = 1.0 / (1.0 / read1M + 1.0 / digest);
        std::printf("%-8s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %9.2f %9.2f %9.2f %9.2f\n",
                    kNames[method], read16 / 1e9, read1M / 1e9, digest / 1e9, bound16 / 1e9,
                    bound1M / 1e9, engine / 1e9, engine / bound16, engine / bound1M,
                    engine / digest, engine / read1M);
    }
    return 0;
}
