// What a queued run costs beyond its hashing: the wall-clock time from starting a run of a
// 100-byte file with a callback to its closing notice, and runs per second through two keys
// that each start their next run when the previous one closes. The peer in the same run is
// the same file hashed in run-now mode without a callback, on the calling thread: the cost of
// the hashing and the exports alone, so the ratios show what the queue, the reader and
// notifier threads and the notices add.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "ratio_reporter.h"
#include "sumworks.hpp"

namespace {

// Counts closing notices; the benchmark waits on it.
class Closings {
public:
    sumworks::EngineJob::Listener Listener() {
        return [this](const sumworks::Notice& notice) {
            if (notice.closing()) {
                std::lock_guard lock(mutex_);
                ++count_;
                changed_.notify_all();
            }
        };
    }
    void WaitFor(uint64_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= count; });
    }
    uint64_t Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t count_ = 0;
};

std::string TinyFile() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/sumwise-bench-100B.bin";
    std::ofstream(path, std::ios::binary) << std::string(100, 'x');
    return path;
}

void RunNow(benchmark::State& state, const std::string& path) {
    char result[257] = {};
    for (auto _ : state) {
        IO_Initialize(1);
        IO_Input_Set(1, path.c_str(), 1, 0);
        IO_Output_Set(1, result, 0, 0);
        HashCalc(1, SW_METHOD_SHA256, 0, 0);
    }
    state.SetItemsProcessed(state.iterations());
}

void QueuedToClosingNotice(benchmark::State& state, const std::string& path) {
    Closings closings;
    sumworks::EngineJob job(2, closings.Listener());
    uint64_t runs = 0;
    for (auto _ : state) {
        if (job.start(path.c_str(), SW_METHOD_SHA256).status !=
            sumworks::EngineJob::Status::Started) {
            state.SkipWithError("the engine refused the run");
            return;
        }
        closings.WaitFor(++runs);
    }
    state.SetItemsProcessed(state.iterations());
}

// Each iteration is one run on each of two keys, started together.
void TwoKeys(benchmark::State& state, const std::string& path) {
    Closings closings;
    sumworks::EngineJob first(3, closings.Listener());
    sumworks::EngineJob second(4, closings.Listener());
    uint64_t runs = 0;
    for (auto _ : state) {
        for (sumworks::EngineJob* job : {&first, &second}) {
            if (job->start(path.c_str(), SW_METHOD_SHA256).status !=
                sumworks::EngineJob::Status::Started) {
                state.SkipWithError("the engine refused the run");
                return;
            }
        }
        runs += 2;
        closings.WaitFor(runs);
    }
    state.SetItemsProcessed(static_cast<int64_t>(runs));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = TinyFile();
    benchmark::RegisterBenchmark("runnow/100B", RunNow, path)->UseRealTime()->MinTime(1.0);
    benchmark::RegisterBenchmark("queued/100B", QueuedToClosingNotice, path)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("twokeys/100B", TwoKeys, path)->UseRealTime()->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    unlink(path.c_str());

    const double runNow = reporter.ItemRate("runnow/100B/min_time:1.000/real_time");
    const double queued = reporter.ItemRate("queued/100B/min_time:1.000/real_time");
    const double twoKeys = reporter.ItemRate("twokeys/100B/min_time:1.000/real_time");
    if (runNow > 0 && queued > 0 && twoKeys > 0) {
        std::printf(
            "\nruns per second (wall clock): run-now %.0f, queued one at a time %.0f "
            "(%.3f ms from start to closing notice), two keys %.0f\n",
            runNow, queued, 1e3 / queued, twoKeys);
        std::printf("queued / run-now %.3f, two keys / run-now %.3f\n", queued / runNow,
                    twoKeys / runNow);
    }
    return 0;
}
