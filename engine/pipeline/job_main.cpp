#include "pipeline/job_main.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "digest/blake3.h"
#include "digest/digest_batch.h"
#include "jobs/file_stream.h"
#include "pipeline/digest_set.h"
#include "pipeline/file_subtrees.h"
#include "pipeline/progress_hub.h"
#include "pipeline/thread_handle.h"

namespace sumworks {

namespace {

enum class RunEnd { Completed, Cancelled, Failed };

// A page-aligned buffer that grows on demand. Kept by its thread for the next run, it costs a
// small file no allocation.
class ReadBuffer {
public:
    static constexpr size_t kAlignment = 4096;

    uint8_t* Reserve(size_t size) {
        if (size > room_) {
            const size_t room = (size + kAlignment - 1) / kAlignment * kAlignment;
            data_.reset(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, room)));
            room_ = data_ ? room : 0;
            if (!data_) {
                throw std::bad_alloc();
            }
        }
        return data_.get();
    }
    uint8_t* data() const { return data_.get(); }

private:
    struct Free {
        void operator()(uint8_t* data) const { std::free(data); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    size_t room_ = 0;
};

// What one read asks for: kReadSize, or the input rounded up to whole blocks when smaller.
uint32_t PieceSize(uint64_t inputSize) {
    const uint64_t blocks = std::max<uint64_t>(1, (inputSize + kBlockSize - 1) / kBlockSize);
    return static_cast<uint32_t>(std::min<uint64_t>(kReadSize, blocks * kBlockSize));
}

// A short read that reaches the input's known size is its end: no further read is spent to
// hear so.
bool AtEnd(const ByteStream& input, uint32_t got, uint32_t asked) {
    return got < asked && input.position() >= input.size();
}

// One run of a job, from its start notice to its closing notice.
class JobRun {
public:
    JobRun(std::shared_ptr<Job> job, ByteStream& input)
        : shared_(std::move(job)), job_(*shared_), input_(input), target_(job_.Callback()) {}
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;

    // Marks the run Running, sends its start notice and begins its periodic ones. True when
    // there is something to hash; otherwise the run is to be finished as Failed. Every run
    // reads the input from its start and writes its result at the start of the output buffer,
    // so that a job run twice gives the same result twice.
    bool Begin() {
        job_.SetState(JobState::Running);
        try {
            const bool ready = input_.rewind() && job_.output.rewind();
            if (target_) {
                target_.Send(ProgressStart, ready ? static_cast<int64_t>(input_.size()) : 0);
            }
            if (!ready || job_.digest == nullptr) {
                return false;
            }
            if (target_) {
                watch_ = ProgressHub::Instance().Watch(shared_, target_);
            }
            job_.digest->Init();
            return true;
        } catch (...) {
            return false;  // a start notice that threw ends the run
        }
    }

    bool Cancelled() const { return job_.CancelRequested() == 1; }
    Digest& digest() const { return *job_.digest; }
    ByteStream& input() const { return input_; }
    void Count(uint32_t length) {
        bytesHashed_ += length;
        job_.SetBytesDone(bytesHashed_);
    }

    // Hashes `length` bytes block by block. Cancellation is looked at before each block, which
    // is then not counted; false when cancelled.
    bool HashBlocks(const uint8_t* data, uint32_t length) {
        for (uint32_t offset = 0; offset < length; offset += kBlockSize) {
            if (Cancelled()) {
                return false;
            }
            const uint32_t block = std::min(kBlockSize, length - offset);
            job_.digest->Update(data + offset, block);
            Count(block);
        }
        return true;
    }

    // How a run whose reading has stopped ends: a cancel wins over a read error.
    RunEnd Conclude(bool readFailed) const {
        if (Cancelled()) {
            return RunEnd::Cancelled;
        }
        return readFailed ? RunEnd::Failed : RunEnd::Completed;
    }

    // Writes the result of a completed run, marks the job Finished and sends the closing
    // notices. The input and output stay with the job for a later run.
    void Finish(RunEnd end) {
        if (end == RunEnd::Completed) {
            try {
                WriteResult();
            } catch (...) {
                end = RunEnd::Failed;
            }
        }
        const uint64_t outputSize = job_.output.size();
        job_.digest.reset();
        job_.SetState(JobState::Finished);
        ProgressHub::Instance().Unwatch(watch_);
        if (!target_) {
            return;
        }
        try {
            switch (end) {
                case RunEnd::Completed:
                    target_.Send(ProgressUpdate, static_cast<int64_t>(bytesHashed_));
                    target_.Send(ProgressDone, static_cast<int64_t>(outputSize));
                    break;
                case RunEnd::Cancelled:
                    target_.Send(ProgressCancelled, 0);
                    break;
                case RunEnd::Failed:
                    target_.Send(ProgressFailed, static_cast<int64_t>(bytesHashed_));
                    break;
            }
        } catch (...) {
            // A callback that throws during the closing notices forgoes the ones that remain.
        }
    }

private:
    void WriteResult() {
        Digest& digest = *job_.digest;
        if (job_.method == kMethodSet) {
            static_cast<DigestSet&>(digest).WriteResults(job_.output, job_.appendRawDigest == 1);
            return;
        }
        if (job_.appendRawDigest == 1) {
            job_.output.write(digest.GetBytes(), static_cast<uint32_t>(digest.GetSize()));
        }
        const char* text = digest.GetText();
        job_.output.write(reinterpret_cast<const uint8_t*>(text),
                          static_cast<uint32_t>(std::strlen(text)));
    }

    // The exports refuse to change the callback while the run is in progress; the run uses this
    // copy so that nothing reads the job's fields once it is Finished.
    std::shared_ptr<Job> shared_;
    Job& job_;
    ByteStream& input_;
    const CallbackTarget target_;
    uint64_t watch_ = 0;
    uint64_t bytesHashed_ = 0;
};

// Reads and hashes in turn on the calling thread, one piece after another.
RunEnd HashInTurn(JobRun& run) {
    thread_local ReadBuffer buffer;
    const uint32_t piece = PieceSize(run.input().size());
    uint8_t* data = buffer.Reserve(piece);
    bool readFailed = false;
    for (;;) {
        const int32_t got = run.input().read(data, piece);
        if (got <= 0) {
            readFailed = got < 0;
            break;
        }
        if (!run.HashBlocks(data, static_cast<uint32_t>(got)) ||
            AtEnd(run.input(), static_cast<uint32_t>(got), piece)) {
            break;
        }
    }
    return run.Conclude(readFailed);
}

// A thread of its own fills a ring of large buffers from the input while the run's thread
// hashes the one filled before. Only the reading thread touches the input until Stop.
class ReadAhead {
public:
    struct Piece {
        const uint8_t* data;
        uint32_t length;
        bool failed;  // the input failed after these bytes
        bool last;
    };

    explicit ReadAhead(ByteStream& input) : input_(input) {
        memory_.Reserve(static_cast<size_t>(kReadAheadSlots) * kReadAheadSize);
    }
    ~ReadAhead() { Stop(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // False when no thread can be made: the run then reads in turn.
    bool Start() {
        thread_ = ThreadHandle::Spawn([this] { Fill(); }, ThreadPriority::Reader);
        return static_cast<bool>(thread_);
    }
    // The oldest filled piece; it stays the reader's to keep until Release.
    Piece Next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return filled_ > 0; });
        return slots_[head_];
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            head_ = (head_ + 1) % kReadAheadSlots;
            --filled_;
        }
        changed_.notify_all();
    }
    // Ends the reading thread after its current read and waits for it.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_) {
            (void)thread_.WaitForEnd(kInfinite);
            thread_.Close();
            thread_ = ThreadHandle();
        }
    }

private:
    void Fill() {
        for (int slot = 0;; slot = (slot + 1) % kReadAheadSlots) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || filled_ < kReadAheadSlots; });
                if (stop_) {
                    return;
                }
            }
            uint8_t* data = memory_.data() + static_cast<size_t>(slot) * kReadAheadSize;
            Piece piece{data, 0, false, false};
            try {
                while (piece.length < kReadAheadSize) {
                    const uint32_t asked = kReadAheadSize - piece.length;
                    const int32_t got = input_.read(data + piece.length, asked);
                    if (got <= 0) {
                        piece.failed = got < 0;
                        piece.last = true;
                        break;
                    }
                    piece.length += static_cast<uint32_t>(got);
                    if (AtEnd(input_, static_cast<uint32_t>(got), asked)) {
                        piece.last = true;
                        break;
                    }
                }
            } catch (...) {
                piece.failed = true;
                piece.last = true;
            }
            {
                std::lock_guard lock(mutex_);
                slots_[slot] = piece;
                ++filled_;
            }
            changed_.notify_all();
            if (piece.last) {
                return;
            }
        }
    }

    ByteStream& input_;
    ReadBuffer memory_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Piece slots_[kReadAheadSlots] = {};
    int head_ = 0;
    int filled_ = 0;
    bool stop_ = false;
    ThreadHandle thread_;
};

RunEnd HashReadAhead(JobRun& run, ReadAhead& ahead) {
    bool readFailed = false;
    for (;;) {
        const ReadAhead::Piece piece = ahead.Next();
        if (!run.HashBlocks(piece.data, piece.length)) {
            break;
        }
        if (piece.failed) {
            readFailed = true;
            break;
        }
        if (piece.last) {
            break;
        }
        ahead.Release();
    }
    ahead.Stop();
    return run.Conclude(readFailed);
}

// The CRCs and XXH3 hash several times faster than the page cache copies: a thread reading
// ahead would leave the time the same and only add the handing over between two cores, whose
// buffers the hashing core then reads from the other's cache (or memory) rather than its own.
bool HashesAsFastAsItReads(int32_t method) {
    return method == SW_METHOD_CRC16 || method == SW_METHOD_CRC32 || method == SW_METHOD_XXH3_64 ||
           method == SW_METHOD_XXH128;
}

// A large BLAKE3 run of a regular file hashes subtrees on several threads, each reading its own
// part (where seeks cost, only from the page cache); null when the run is not one of those.
const FileStream* SubtreeInput(const Job& job, ByteStream& input) {
    const auto* file = dynamic_cast<const FileStream*>(&input);
    if (job.method != SW_METHOD_BLAKE3 || file == nullptr ||
        dynamic_cast<Blake3Digest*>(job.digest.get()) == nullptr) {
        return nullptr;
    }
    return WantsSubtreeThreads(file->Handle(), file->size()) ? file : nullptr;
}

RunEnd HashSubtrees(JobRun& run, const FileStream& file) {
    const FileSubtreeRun threads{
        file.Handle(), file.size(), static_cast<Blake3Digest&>(run.digest()),
        [&run] { return run.Cancelled(); }, [&run](uint32_t length) { run.Count(length); }};
    return run.Conclude(HashFileSubtrees(threads) == SubtreeEnd::Failed);
}

ByteStream& InputOf(const RunOrder& order) {
    return order.input != nullptr ? *order.input : order.job->input;
}

}  // namespace

void JobMain(const std::shared_ptr<Job>& job) {
    RunJob(job, job->input);
}

void RunJob(const std::shared_ptr<Job>& job, ByteStream& input) {
    JobRun run(job, input);
    RunEnd end = RunEnd::Failed;
    try {
        if (run.Begin()) {
            if (const FileStream* file = SubtreeInput(*job, input)) {
                end = HashSubtrees(run, *file);
            } else if (input.size() >= kReadAheadFrom && !HashesAsFastAsItReads(job->method)) {
                ReadAhead ahead(input);
                end = ahead.Start() ? HashReadAhead(run, ahead) : HashInTurn(run);
            } else {
                end = HashInTurn(run);
            }
        }
    } catch (...) {
        end = RunEnd::Failed;  // whatever threw, the run ends below like any other
    }
    run.Finish(end);
}

void RunOrdered(const RunOrder& order) {
    RunJob(order.job, InputOf(order));
    if (order.ended) {
        order.ended->Set();
    }
}

void RunJobsTogether(int32_t method, uint32_t width, RunOrder first,
                     const std::function<std::optional<RunOrder>()>& next) {
    struct Lane {
        RunOrder order;
        std::optional<JobRun> run;
        uint8_t* data = nullptr;
        uint32_t piece = 0;
        uint32_t offset = 0;  // hashed of the piece read
        uint32_t length = 0;  // read into `data`
        bool last = false;    // the piece read is the input's last
    };
    width = std::max(width, 1u);
    thread_local std::vector<ReadBuffer> buffers;
    if (buffers.size() < width) {
        buffers.resize(width);
    }
    std::vector<Lane> lanes(width);
    std::optional<RunOrder> pending(std::move(first));
    const auto finish = [](Lane& lane, RunEnd end) {
        lane.run->Finish(end);
        lane.run.reset();
        if (lane.order.ended) {
            lane.order.ended->Set();
        }
        lane.order = RunOrder{};
    };
    // Starts runs in lane `index` until one has something to hash or no run is left.
    const auto fill = [&](size_t index) {
        Lane& lane = lanes[index];
        for (;;) {
            std::optional<RunOrder> order = pending ? std::move(pending) : next();
            pending.reset();
            if (!order) {
                return;
            }
            lane.order = std::move(*order);
            lane.run.emplace(lane.order.job, InputOf(lane.order));
            bool ready = false;
            try {
                ready = lane.run->Begin();
                if (ready) {
                    lane.piece = PieceSize(lane.run->input().size());
                    lane.data = buffers[index].Reserve(lane.piece);
                }
            } catch (...) {
                ready = false;
            }
            if (ready) {
                lane.offset = 0;
                lane.length = 0;
                lane.last = false;
                return;
            }
            finish(lane, RunEnd::Failed);
        }
    };

    std::vector<BatchPart> parts;
    std::vector<size_t> partLanes;
    parts.reserve(width);
    partLanes.reserve(width);
    try {
        for (size_t index = 0; index < width; ++index) {
            fill(index);
        }
        for (;;) {
            // Each lane whose piece is hashed reads its next one; a run that ends gives its lane
            // to the next run at once.
            bool going = false;
            for (size_t index = 0; index < width; ++index) {
                Lane& lane = lanes[index];
                while (lane.run && lane.offset == lane.length) {
                    if (lane.last) {
                        finish(lane, lane.run->Conclude(false));
                        fill(index);
                        continue;
                    }
                    int32_t got = -1;
                    try {
                        got = lane.run->input().read(lane.data, lane.piece);
                    } catch (...) {
                        got = -1;
                    }
                    if (got <= 0) {
                        finish(lane, lane.run->Conclude(got < 0));
                        fill(index);
                        continue;
                    }
                    lane.offset = 0;
                    lane.length = static_cast<uint32_t>(got);
                    lane.last = AtEnd(lane.run->input(), lane.length, lane.piece);
                }
                going = going || lane.run.has_value();
            }
            if (!going) {
                break;
            }
            // One block of every lane in one call; each lane's cancel check comes first.
            parts.clear();
            partLanes.clear();
            for (size_t index = 0; index < width; ++index) {
                Lane& lane = lanes[index];
                if (!lane.run || lane.offset == lane.length) {
                    continue;
                }
                if (lane.run->Cancelled()) {
                    finish(lane, RunEnd::Cancelled);
                    fill(index);
                    continue;
                }
                const uint32_t block = std::min(kBlockSize, lane.length - lane.offset);
                parts.push_back(BatchPart{&lane.run->digest(), lane.data + lane.offset, block});
                partLanes.push_back(index);
            }
            UpdateBatch(method, parts);
            for (size_t part = 0; part < parts.size(); ++part) {
                Lane& lane = lanes[partLanes[part]];
                lane.offset += parts[part].length;
                lane.run->Count(parts[part].length);
            }
        }
    } catch (...) {
        // Whatever threw, every run still going ends like a run alone would.
        for (Lane& lane : lanes) {
            if (lane.run) {
                finish(lane, RunEnd::Failed);
            }
        }
    }
}

}  // namespace sumworks
