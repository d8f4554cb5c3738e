/*
 * Runs jobs directly on the test's thread and checks what they leave behind: the notices sent, the
 * lengths handed to the digest, the text in the output buffer and the job's final state. Prepare
 * builds a job whose digest and output point back into the Prepared that holds it. A test then
 * arms failures or cancels through hooks on the log, the stream or the digest, and calls JobMain,
 * RunJob or RunJobsTogether. Input comes from PatternBytes, so ExpectedText can work out the right
 * result independently. Hooks have to be in place before the run starts, and the Prepared has to
 * outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pipeline/job_main.h"
#include "pipeline/progress_hub.h"
#include "pipeline/thread_handle.h"
#include "scripted_stream.h"
#include "test_support.h"

namespace sumworks {
namespace {

using enginetest::NoticeLog;
using enginetest::PatternBytes;

// Wraps a real digest and records the length of every Update; `afterUpdate` (when set) is
// called with the number of updates so far.
class RecordingDigest : public Digest {
public:
    // Takes ownership of the inner digest but only borrows the two pointers. afterUpdate is a
    // pointer to a function object so that a test can assign the hook after Prepare has already
    // built the digest; it may point to an empty function but must not be null.
    RecordingDigest(std::unique_ptr<Digest> inner, std::vector<uint32_t>* updates,
                    std::function<void(size_t)>* afterUpdate)
        : inner_(std::move(inner)), updates_(updates), afterUpdate_(afterUpdate) {}
    void Init() override { inner_->Init(); }
    // The length is recorded first and the hook runs last, so when the hook sees a count of n,
    // block n has already been hashed. A cancel requested from the hook can therefore only affect
    // what follows that block.
    void Update(const uint8_t* data, uint32_t length) override {
        updates_->push_back(length);
        inner_->Update(data, length);
        if (*afterUpdate_) {
            (*afterUpdate_)(updates_->size());
        }
    }
    const char* GetText() override { return inner_->GetText(); }
    const uint8_t* GetBytes() override { return inner_->GetBytes(); }
    int32_t GetSize() const override { return inner_->GetSize(); }

private:
    std::unique_ptr<Digest> inner_;
    // Lives in Prepared, not here, because the run drops job.digest at its end and the lengths are
    // read after that.
    std::vector<uint32_t>* updates_;
    std::function<void(size_t)>* afterUpdate_;
};

// Fill value of the output buffer. A first byte that still equals it shows that no result was
// written, which works as long as no result text begins with a question mark.
constexpr uint8_t kUntouched = '?';

// The job holds raw pointers to the buffer's bytes, to updates and to afterUpdate. The object must
// not be moved or copied once prepared, and the buffer must not be resized, which is why Prepare
// hands it out on the heap.
struct Prepared {
    std::shared_ptr<Job> job;
    // The fill has no zero byte in it, so the string comparisons rely on the run to write the
    // terminating zero along with the text.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(300, kUntouched);
    std::vector<uint32_t> updates;
    std::function<void(size_t)> afterUpdate;
};

// Builds a job ready to run except for its input: the caller opens job.input or passes a stream to
// the run. With a null log the job gets no callback at all. The method number must be the one
// later given to ExpectedText, so tests that keep the default compare against method 2.
std::unique_ptr<Prepared> Prepare(const NoticeLog* log, int32_t method = 2) {
    auto prepared = std::make_unique<Prepared>();
    prepared->job = std::make_shared<Job>();
    Job& job = *prepared->job;
    job.digest = std::make_unique<RecordingDigest>(CreateDigest(method), &prepared->updates,
                                                   &prepared->afterUpdate);
    job.output.Attach(prepared->buffer.data());
    if (log != nullptr) {
        job.callback = NoticeLog::Callback;
        job.callbackUser1 = log->Id();
    }
    // Set by hand because these tests call the run functions themselves, with no scheduler to move
    // the job on.
    job.SetState(JobState::Started);
    return prepared;
}

// Keeps the order of the notices but drops the thread, so a whole sequence can be compared with a
// literal in one expectation.
std::vector<std::pair<int32_t, int64_t>> TypesAndValues(const std::vector<enginetest::Notice>& n) {
    std::vector<std::pair<int32_t, int64_t>> result;
    for (const auto& notice : n) {
        result.emplace_back(notice.type, notice.value);
    }
    return result;
}

using Sequence = std::vector<std::pair<int32_t, int64_t>>;

// An input size together with the exact lengths the digest should be given for it, in order.
struct BlockCase {
    size_t size;
    std::vector<uint32_t> updates;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in failure
// messages.
void PrintTo(const BlockCase& c, std::ostream* out) {
    *out << "size " << c.size;
}

class ReaderBlocks : public testing::TestWithParam<BlockCase> {};

// Goes through JobMain with a real file, so it also covers the job's own input member, which the
// tests that pass a ScriptedStream do not use.
TEST_P(ReaderBlocks, HashesWholeBlocksAndSendsTheNoticesInOrder) {
    const BlockCase& c = GetParam();
    enginetest::TempDir dir;
    const std::string path = dir.MakeFile("input", c.size);
    NoticeLog log;
    auto prepared = Prepare(&log);
    Job& job = *prepared->job;
    ASSERT_TRUE(job.input.open(path.c_str()));

    JobMain(prepared->job);

    EXPECT_EQ(prepared->updates, c.updates);
    const auto size = static_cast<int64_t>(c.size);
    // Only the reader's notices have a fixed sequence. How many periodic ones the notifier adds
    // depends on timing, so those are checked separately below.
    EXPECT_EQ(
        TypesAndValues(log.ReaderNotices()),
        Sequence({{SW_PROGRESS_START, size}, {SW_PROGRESS_UPDATE, size}, {SW_PROGRESS_DONE, 0}}));
    // The first notice is the start, sent by the thread that runs the job, so a different thread
    // id marks a notice from the notifier. Its count is left open; only its type and its upper
    // bound are fixed.
    for (const auto& notice : log.Notices()) {
        if (notice.thread != log.Notices().front().thread) {
            EXPECT_EQ(notice.type, SW_PROGRESS_UPDATE) << "the notifier sends progress only";
            EXPECT_LE(notice.value, size);
        }
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(prepared->buffer.data()),
                 enginetest::ExpectedText(2, PatternBytes(c.size)).c_str());
    EXPECT_EQ(job.State(), JobState::Finished);
    EXPECT_EQ(job.BytesDone(), c.size);
    EXPECT_TRUE(job.input.isOpen()) << "kept for another run";
    EXPECT_TRUE(job.output.isOpen());
    // The digest is dropped at the end of the run, while input and output stay open. Lengths can
    // thus be read from Prepared but no longer through the job.
    EXPECT_EQ(job.digest, nullptr);
}

// Whole blocks and then the rest, however large the reads are.
BlockCase Blocks(size_t whole, uint32_t rest) {
    // For example, Blocks(2, 7232) is 2 * 16384 + 7232 = 40000 bytes and expects the updates
    // 16384, 16384, 7232.
    BlockCase c{whole * kBlockSize + rest, std::vector<uint32_t>(whole, kBlockSize)};
    // A rest of zero adds no entry: an input that ends on a block edge must not cause an extra
    // empty Update, and Blocks(0, 0) expects no Update at all.
    if (rest != 0) {
        c.updates.push_back(rest);
    }
    return c;
}

// The sizes sit on the edges: empty, exactly one block, one byte more, a partial last block, the
// blocks of a single read, and two reads followed by three blocks and five bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, ReaderBlocks,
                         testing::Values(Blocks(0, 0), Blocks(1, 0), Blocks(1, 1), Blocks(2, 7232),
                                         Blocks(kReadSize / kBlockSize, 0),
                                         Blocks(2 * kReadSize / kBlockSize + 3, 5)));

// What goes wrong, and when. Each value is turned into a hook or a stream setting by the switch in
// the test below, so a new value needs a case there too.
enum class Provoke {
    Nothing,
    ReadErrorAfterTwoBlocks,
    ReadErrorAtOnce,
    StreamThrowsAfterOneBlock,
    CallbackThrowsAtStart,
    CallbackThrowsAtFinalUpdate,
    CancelBeforeFirstRead,
    CancelWhileLastBlockIsRead,
    CancelAfterTheLastBlock,
};

struct EndingCase {
    // Also becomes part of the test's name through the generator at the end of the instantiation,
    // so it must be unique and made only of characters GoogleTest accepts in a name.
    const char* name;
    Provoke provoke;
    Sequence readerNotices;  // with the input of 3 blocks and 5 bytes
    // Kept apart from the closing notice because the two can differ: a callback that throws at the
    // final update leaves a written result but no DONE.
    bool resultWritten;
    // Not always the value of the closing notice: a cancelled run reports 0 there, while the job
    // still counts the blocks hashed before the cancel.
    uint64_t bytesDone;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

// 49157 bytes, which the stream delivers here in four reads with indexes 0 to 3, the last one of 5
// bytes. The read indexes and update counts in the switch below depend on this.
constexpr int64_t kInputSize = 3 * 16384 + 5;

class ReaderEnding : public testing::TestWithParam<EndingCase> {};

// RunJob is called on the test's thread, which is therefore the reader. Whatever is provoked, the
// exception must not escape, the job must end as Finished and the digest must be gone.
TEST_P(ReaderEnding, EndsFinishedWithOneClosingNotice) {
    const EndingCase& c = GetParam();
    NoticeLog log;
    auto prepared = Prepare(&log);
    Job& job = *prepared->job;
    ScriptedStream input(PatternBytes(kInputSize));
    switch (c.provoke) {
        case Provoke::Nothing:
            break;
        case Provoke::ReadErrorAfterTwoBlocks:
            // Indexes count from zero, so reads 0 and 1 succeed and 2 * 16384 = 32768 bytes are
            // done when read 2 fails.
            input.failAtRead = 2;
            break;
        case Provoke::ReadErrorAtOnce:
            input.failAtRead = 0;
            break;
        case Provoke::StreamThrowsAfterOneBlock:
            // Read 0 has delivered one block by then, so the run reports 16384 bytes. An exception
            // from the stream is expected to end the run just as a read error does.
            input.throwAtRead = 1;
            break;
        case Provoke::CallbackThrowsAtStart:
            // The START that throws still appears in the expected sequence, since the log has
            // recorded it by the time the hook runs. The run then fails with 0 bytes done.
            log.SetHook([](const enginetest::Notice& notice) {
                if (notice.type == SW_PROGRESS_START) {
                    throw std::runtime_error("callback broke");
                }
            });
            break;
        case Provoke::CallbackThrowsAtFinalUpdate: {
            // The notifier sends updates as well, so the hook compares thread ids to throw only at
            // the reader's own update at the end.
            const auto reader = std::this_thread::get_id();
            log.SetHook([reader](const enginetest::Notice& notice) {
                if (notice.type == SW_PROGRESS_UPDATE && notice.thread == reader) {
                    throw std::runtime_error("callback broke");
                }
            });
            break;
        }
        case Provoke::CancelBeforeFirstRead:
            // Set before the run begins. START is still expected, followed at once by CANCELLED.
            job.SetCancelRequested(1);
            break;
        case Provoke::CancelWhileLastBlockIsRead:
            input.beforeRead = [&job](int index) {
                // Read 3 is the one with the last 5 bytes. The cancel is seen after that read and
                // before hashing, so 3 * 16384 = 49152 bytes are counted and not 49157.
                if (index == 3) {
                    job.SetCancelRequested(1);
                }
            };
            break;
        case Provoke::CancelAfterTheLastBlock:
            prepared->afterUpdate = [&job](size_t updates) {
                // The fourth update is the 5-byte rest, so the whole input has been hashed and
                // counted. Nothing may be written even so, which requires one more cancel check
                // between the last block and the result.
                if (updates == 4) {
                    job.SetCancelRequested(1);
                }
            };
            break;
    }

    RunJob(prepared->job, input);

    EXPECT_EQ(TypesAndValues(log.ReaderNotices()), c.readerNotices);
    EXPECT_EQ(job.State(), JobState::Finished);
    EXPECT_EQ(job.BytesDone(), c.bytesDone);
    EXPECT_EQ(job.digest, nullptr);
    if (c.resultWritten) {
        EXPECT_STREQ(reinterpret_cast<const char*>(prepared->buffer.data()),
                     enginetest::ExpectedText(2, PatternBytes(kInputSize)).c_str());
    } else {
        EXPECT_EQ(prepared->buffer[0], kUntouched) << "nothing may be written";
    }
}

// FAILED carries the bytes done so far, while DONE and CANCELLED carry 0. In the case that forgoes
// DONE the text has been written before the final update, so the throw costs only the closing
// notice.
INSTANTIATE_TEST_SUITE_P(
    Endings, ReaderEnding,
    testing::Values(EndingCase{"Completed",
                               Provoke::Nothing,
                               {{SW_PROGRESS_START, kInputSize},
                                {SW_PROGRESS_UPDATE, kInputSize},
                                {SW_PROGRESS_DONE, 0}},
                               true,
                               kInputSize},
                    EndingCase{"ReadErrorPartWayIsAFailure",
                               Provoke::ReadErrorAfterTwoBlocks,
                               {{SW_PROGRESS_START, kInputSize}, {SW_PROGRESS_FAILED, 32768}},
                               false,
                               32768},
                    EndingCase{"ReadErrorAtOnceIsAFailure",
                               Provoke::ReadErrorAtOnce,
                               {{SW_PROGRESS_START, kInputSize}, {SW_PROGRESS_FAILED, 0}},
                               false,
                               0},
                    EndingCase{"ExceptionFromTheStreamIsAFailure",
                               Provoke::StreamThrowsAfterOneBlock,
                               {{SW_PROGRESS_START, kInputSize}, {SW_PROGRESS_FAILED, 16384}},
                               false,
                               16384},
                    EndingCase{"CallbackThrowingAtStartEndsTheRunAsAFailure",
                               Provoke::CallbackThrowsAtStart,
                               {{SW_PROGRESS_START, kInputSize}, {SW_PROGRESS_FAILED, 0}},
                               false,
                               0},
                    EndingCase{"CallbackThrowingAtTheFinalUpdateForgoesDone",
                               Provoke::CallbackThrowsAtFinalUpdate,
                               {{SW_PROGRESS_START, kInputSize}, {SW_PROGRESS_UPDATE, kInputSize}},
                               true,
                               kInputSize},
                    EndingCase{"CancelBeforeTheFirstBlock",
                               Provoke::CancelBeforeFirstRead,
                               {{SW_PROGRESS_START, kInputSize}, {SW_PROGRESS_CANCELLED, 0}},
                               false,
                               0},
                    EndingCase{"CancelWhileTheLastBlockIsReadLeavesItUncounted",
                               Provoke::CancelWhileLastBlockIsRead,
                               {{SW_PROGRESS_START, kInputSize}, {SW_PROGRESS_CANCELLED, 0}},
                               false,
                               3 * 16384},
                    EndingCase{"CancelAfterTheLastBlockWritesNothing",
                               Provoke::CancelAfterTheLastBlock,
                               {{SW_PROGRESS_START, kInputSize}, {SW_PROGRESS_CANCELLED, 0}},
                               false,
                               kInputSize}),
    [](const auto& info) { return std::string(info.param.name); });

// The hook throws on the notifier's thread only. The run itself must go on unharmed and still
// deliver its full sequence and result.
TEST(Reader, CallbackThrowingInTheNotifierStopsOnlyThePeriodicNotices) {
    NoticeLog log;
    const auto reader = std::this_thread::get_id();
    log.SetHook([reader](const enginetest::Notice& notice) {
        if (notice.thread != reader) {
            throw std::runtime_error("callback broke on the notifier thread");
        }
    });
    auto prepared = Prepare(&log);
    ScriptedStream input(PatternBytes(kInputSize));
    // The second block is read only once the notifier has reported, thrown and dropped the
    // run: no periodic notice can come after that. A notifier that kept the run after the
    // throw would hold it until the run's end, which waits here for it.
    input.beforeRead = [&log](int index) {
        if (index == 1) {
            // The reader sends its own update only at the end of the run, so an update seen this
            // early must come from the notifier.
            EXPECT_TRUE(log.WaitFor(SW_PROGRESS_UPDATE));
            // The hub is shared by the whole process, so the count reaches zero only if no other
            // run is being watched at this time.
            EXPECT_TRUE(enginetest::Eventually([] {
                return ProgressHub::Instance().WatchedCount() == 0;
            })) << "the notifier did not drop the run";
        }
    };
    RunJob(prepared->job, input);
    EXPECT_EQ(TypesAndValues(log.ReaderNotices()), Sequence({{SW_PROGRESS_START, kInputSize},
                                                             {SW_PROGRESS_UPDATE, kInputSize},
                                                             {SW_PROGRESS_DONE, 0}}));
    // Three notices from the reader and the single periodic one that threw.
    EXPECT_EQ(log.Notices().size(), 4u) << "one periodic notice, then none";
    EXPECT_STREQ(reinterpret_cast<const char*>(prepared->buffer.data()),
                 enginetest::ExpectedText(2, PatternBytes(kInputSize)).c_str());
}

// The input is read in pieces of kReadSize (or the input's size, when smaller), and each piece
// is hashed block by block, with the cancel check between blocks as before.
TEST(Reader, ReadsLargePiecesAndHashesThemInBlocks) {
    // Two full pieces, then a short one of three blocks and 5 bytes.
    const size_t size = 2 * kReadSize + 3 * kBlockSize + 5;
    // No cancel, and one in the middle of the second piece.
    for (const size_t cancelAfter : {size_t{0}, size_t{kReadSize / kBlockSize + 6}}) {
        SCOPED_TRACE(cancelAfter);
        NoticeLog log;
        auto prepared = Prepare(&log);
        ScriptedStream input(PatternBytes(size));
        // Lets the stream fill a whole piece with one read, so the number of reads equals the
        // number of pieces.
        input.maxRead = kReadSize;
        Job& job = *prepared->job;
        prepared->afterUpdate = [&job, cancelAfter](size_t updates) {
            // Update counts start at 1, so a cancelAfter of 0 never matches and that pass runs to
            // the end.
            if (updates == cancelAfter) {
                job.SetCancelRequested(1);
            }
        };
        RunJob(prepared->job, input);
        // The size asked for stays the same even for the last piece, where fewer bytes are left.
        for (const uint32_t count : input.asked) {
            EXPECT_EQ(count, kReadSize);
        }
        if (cancelAfter == 0) {
            EXPECT_EQ(input.asked.size(), 3u) << "three pieces: the short last one is the end";
            EXPECT_EQ(prepared->updates, Blocks(2 * kReadSize / kBlockSize + 3, 5).updates);
            EXPECT_EQ(TypesAndValues(log.ReaderNotices()),
                      Sequence({{SW_PROGRESS_START, int64_t(size)},
                                {SW_PROGRESS_UPDATE, int64_t(size)},
                                {SW_PROGRESS_DONE, 0}}));
        } else {
            // The cancel falls on the sixth block of the second piece, so the rest of that piece
            // is dropped unhashed and the third is not read.
            EXPECT_EQ(input.asked.size(), 2u) << "no read after the cancel";
            EXPECT_EQ(prepared->updates.size(), cancelAfter) << "no block after the cancel";
            EXPECT_EQ(job.BytesDone(), cancelAfter * kBlockSize);
            EXPECT_EQ(TypesAndValues(log.ReaderNotices()),
                      Sequence({{SW_PROGRESS_START, int64_t(size)}, {SW_PROGRESS_CANCELLED, 0}}));
            EXPECT_EQ(prepared->buffer[0], kUntouched);
        }
    }
}

TEST(Reader, JobWithoutCallbackSendsNothingAndStartsNoNotifier) {
    auto prepared = Prepare(nullptr, 5);
    ScriptedStream input(PatternBytes(kInputSize));
    // A difference is compared because the counter is not reset between tests. Any thread spawned
    // through ThreadHandle during the run would fail the check, not just a notifier.
    const uint64_t spawnedBefore = ThreadHandle::SpawnedThreadCount();
    RunJob(prepared->job, input);
    EXPECT_EQ(ThreadHandle::SpawnedThreadCount(), spawnedBefore) << "no notifier thread";
    EXPECT_EQ(prepared->job->State(), JobState::Finished);
    EXPECT_STREQ(reinterpret_cast<const char*>(prepared->buffer.data()),
                 enginetest::ExpectedText(5, PatternBytes(kInputSize)).c_str());
}

// JobMain is called with job.input still closed. The run still opens with START, giving size 0,
// and then fails without touching the digest or the buffer.
TEST(Reader, InputThatWasNeverOpenedIsAFailure) {
    NoticeLog log;
    auto prepared = Prepare(&log);
    JobMain(prepared->job);
    EXPECT_EQ(TypesAndValues(log.ReaderNotices()),
              Sequence({{SW_PROGRESS_START, 0}, {SW_PROGRESS_FAILED, 0}}));
    EXPECT_TRUE(prepared->updates.empty());
    EXPECT_EQ(prepared->buffer[0], kUntouched) << "nothing may be written";
}

// Inputs from kReadAheadFrom on are read on a thread of their own into a ring of large buffers;
// the digest must not see where one buffer ends and the next begins.
struct ReadAheadCase {
    const char* name;
    size_t size;
    // The most bytes the stream returns for one read, which decides how reads line up with the
    // buffers.
    uint32_t maxRead;
};

void PrintTo(const ReadAheadCase& c, std::ostream* out) {
    *out << c.name;
}

class ReaderReadAhead : public testing::TestWithParam<ReadAheadCase> {};

// The digest must get the bytes in order with nothing lost or doubled where buffers meet.
// Comparing the text proves the order; adding up the update lengths proves the count.
TEST_P(ReaderReadAhead, GivesTheDigestOfTheWholeInputAcrossBufferEdges) {
    const ReadAheadCase& c = GetParam();
    NoticeLog log;
    auto prepared = Prepare(&log);
    const std::vector<uint8_t> data = PatternBytes(c.size);
    ScriptedStream input(data);
    input.maxRead = c.maxRead;
    // Atomic because the read hook writes it from the read-ahead thread while the test's thread
    // reads it after the run.
    std::atomic<bool> readHere{false};
    const auto here = std::this_thread::get_id();
    // Stays true once set, so one read on the test's thread is enough to fail the check, whatever
    // thread the later reads use.
    input.beforeRead = [&](int) { readHere = readHere || std::this_thread::get_id() == here; };
    RunJob(prepared->job, input);
    EXPECT_FALSE(readHere) << "the input is read on the read-ahead thread";
    EXPECT_STREQ(reinterpret_cast<const char*>(prepared->buffer.data()),
                 enginetest::ExpectedText(2, data).c_str());
    const auto size = static_cast<int64_t>(c.size);
    EXPECT_EQ(
        TypesAndValues(log.ReaderNotices()),
        Sequence({{SW_PROGRESS_START, size}, {SW_PROGRESS_UPDATE, size}, {SW_PROGRESS_DONE, 0}}));
    uint64_t hashed = 0;
    for (const uint32_t length : prepared->updates) {
        // Only the upper limit and the total are fixed. The exact split into updates is left open
        // here, unlike in the tests of smaller inputs.
        EXPECT_LE(length, kBlockSize);
        hashed += length;
    }
    EXPECT_EQ(hashed, c.size);
}

// The sizes end on a buffer edge, one byte past it and one byte short of it. The last two cases
// use read sizes that do not line up with blocks or buffers, so a buffer has to be filled by
// several reads.
INSTANTIATE_TEST_SUITE_P(
    Edges, ReaderReadAhead,
    testing::Values(
        ReadAheadCase{"WholeBuffers", kReadAheadFrom, kReadAheadSize},
        ReadAheadCase{"OneByteIntoTheNextBuffer", kReadAheadFrom + 1, kReadAheadSize},
        ReadAheadCase{"OneByteShortOfABuffer", kReadAheadFrom + kReadAheadSize - 1, kReadAheadSize},
        ReadAheadCase{"ReadsAcrossBuffers", kReadAheadFrom + 3 * kBlockSize + 5, 300000},
        ReadAheadCase{"ShortReads", kReadAheadFrom + 7, kBlockSize + 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderReadAhead, ReadErrorEndsTheRunFailedAfterTheBytesRead) {
    NoticeLog log;
    auto prepared = Prepare(&log);
    ScriptedStream input(PatternBytes(kReadAheadFrom + 5));
    input.maxRead = 300000;
    // Four reads fill the first buffer (the fourth asks for what is left of it); the sixth,
    // inside the second buffer, fails after 300000 bytes of it.
    input.failAtRead = 5;
    // The full first buffer plus the fifth read, which has index 4. Bytes read before the error
    // are still hashed and counted. This holds only while a buffer is larger than 900000 and at
    // most 1200000 bytes; otherwise four reads no longer fill it and failAtRead must change too.
    constexpr int64_t kBefore = kReadAheadSize + 300000;
    RunJob(prepared->job, input);
    EXPECT_EQ(TypesAndValues(log.ReaderNotices()),
              Sequence({{SW_PROGRESS_START, int64_t(kReadAheadFrom + 5)},
                        {SW_PROGRESS_FAILED, kBefore}}));
    EXPECT_EQ(prepared->job->BytesDone(), uint64_t(kBefore));
    EXPECT_EQ(prepared->buffer[0], kUntouched) << "nothing may be written";
}

TEST(ReaderReadAhead, CancelStopsHashingAndReading) {
    NoticeLog log;
    auto prepared = Prepare(&log);
    // Has to exceed 100 blocks plus all that the ring can hold ahead; otherwise the reading could
    // reach the end before the cancel is noticed.
    const size_t size = 2 * kReadAheadFrom;
    ScriptedStream input(PatternBytes(size));
    input.maxRead = kReadAheadSize;
    Job& job = *prepared->job;
    prepared->afterUpdate = [&job](size_t updates) {
        if (updates == 100) {
            job.SetCancelRequested(1);
        }
    };
    RunJob(prepared->job, input);
    EXPECT_EQ(TypesAndValues(log.ReaderNotices()),
              Sequence({{SW_PROGRESS_START, int64_t(size)}, {SW_PROGRESS_CANCELLED, 0}}));
    EXPECT_EQ(prepared->updates.size(), 100u) << "no block after the cancel";
    // The read-ahead thread may be some buffers in front of the hashing, so the exact position
    // depends on timing and only an upper bound can be checked.
    EXPECT_LT(input.position(), size) << "reading stops short of the end";
    EXPECT_EQ(prepared->buffer[0], kUntouched);
}

// Runs hashed together: one run of each kind of ending, of unequal lengths, through three lanes.
TEST(RunsTogether, EachRunKeepsItsOwnResultNoticesAndEnd) {
    struct Together {
        const char* name;
        size_t size;
        int failAtRead;
        // Here and in failAtRead, -1 means that it does not happen; other values are read indexes
        // counted from zero.
        int cancelAtRead;
        uint32_t maxRead;
        Sequence closing;  // the reader notices after the start
    };
    constexpr int64_t kThree = 3 * 16384 + 5;
    // The order matters: the first three runs fill the lanes and the later ones take lanes as they
    // come free. The checks at the end refer to runs 0, 1 and 3 by index.
    const std::vector<Together> runs = {
        {"empty", 0, -1, -1, kBlockSize, {{SW_PROGRESS_UPDATE, 0}, {SW_PROGRESS_DONE, 0}}},
        {"one byte", 1, -1, -1, kBlockSize, {{SW_PROGRESS_UPDATE, 1}, {SW_PROGRESS_DONE, 0}}},
        {"fails after a block", kThree, 1, -1, kBlockSize, {{SW_PROGRESS_FAILED, 16384}}},
        {"several pieces",
         2 * kReadSize + 7,
         -1,
         -1,
         kReadSize,
         {{SW_PROGRESS_UPDATE, 2 * kReadSize + 7}, {SW_PROGRESS_DONE, 0}}},
        {"cancelled after a block", kThree, -1, 1, kBlockSize, {{SW_PROGRESS_CANCELLED, 0}}},
        {"three blocks",
         kThree,
         -1,
         -1,
         kBlockSize,
         {{SW_PROGRESS_UPDATE, kThree}, {SW_PROGRESS_DONE, 0}}},
    };
    // Held by pointer so that addresses stay fixed while the vectors grow: jobs, hooks and run
    // orders refer to these objects.
    std::vector<std::unique_ptr<NoticeLog>> logs;
    std::vector<std::unique_ptr<Prepared>> prepared;
    std::vector<std::unique_ptr<ScriptedStream>> inputs;
    std::vector<std::shared_ptr<Event>> ended;
    std::mutex orderMutex;
    std::vector<std::pair<size_t, int32_t>> order;  // (run, notice) of starts and closings
    const auto here = std::this_thread::get_id();
    for (size_t index = 0; index < runs.size(); ++index) {
        logs.push_back(std::make_unique<NoticeLog>());
        logs.back()->SetHook([&, index, here](const enginetest::Notice& notice) {
            // Leaves out the updates and whatever the notifier thread sends, so each run adds just
            // its start and its closing notice.
            if (notice.thread == here && notice.type != SW_PROGRESS_UPDATE) {
                std::lock_guard lock(orderMutex);
                order.emplace_back(index, notice.type);
            }
        });
        prepared.push_back(Prepare(logs.back().get(), 5));
        inputs.push_back(std::make_unique<ScriptedStream>(PatternBytes(runs[index].size)));
        inputs.back()->failAtRead = runs[index].failAtRead;
        inputs.back()->maxRead = runs[index].maxRead;
        // The hook goes on the stream, so the cancel arrives while the second block is being read,
        // with the first already hashed.
        if (runs[index].cancelAtRead >= 0) {
            Job* job = prepared.back()->job.get();
            inputs.back()->beforeRead = [job, at = runs[index].cancelAtRead](int read) {
                if (read == at) {
                    job->SetCancelRequested(1);
                }
            };
        }
        // Manual reset keeps the event set, so it can still be checked after every run has ended.
        ended.push_back(std::make_shared<Event>(EventReset::Manual));
    }
    // Starts at 1 because run 0 is handed over directly as the first order.
    size_t taken = 1;
    // Method 5 has to match the digests made by Prepare above, and 3 is the number of lanes. The
    // function supplies the next run when asked, and an empty optional means there are no more.
    RunJobsTogether(5, 3, RunOrder{prepared[0]->job, ended[0], inputs[0].get()},
                    [&]() -> std::optional<RunOrder> {
                        if (taken == runs.size()) {
                            return std::nullopt;
                        }
                        const size_t index = taken++;
                        return RunOrder{prepared[index]->job, ended[index], inputs[index].get()};
                    });

    for (size_t index = 0; index < runs.size(); ++index) {
        SCOPED_TRACE(runs[index].name);
        Sequence expected = {{SW_PROGRESS_START, int64_t(runs[index].size)}};
        expected.insert(expected.end(), runs[index].closing.begin(), runs[index].closing.end());
        EXPECT_EQ(TypesAndValues(logs[index]->ReaderNotices()), expected);
        // The call hashes on the calling thread, so each run's first notice must carry this
        // thread's id.
        EXPECT_EQ(logs[index]->Notices().front().thread, here);
        EXPECT_TRUE(ended[index]->IsSet());
        EXPECT_EQ(prepared[index]->job->State(), JobState::Finished);
        const bool done = runs[index].closing.back().first == SW_PROGRESS_DONE;
        if (done) {
            EXPECT_STREQ(reinterpret_cast<const char*>(prepared[index]->buffer.data()),
                         enginetest::ExpectedText(5, PatternBytes(runs[index].size)).c_str());
        } else {
            EXPECT_EQ(prepared[index]->buffer[0], kUntouched) << "nothing may be written";
        }
    }
    // Three lanes: never more than three runs between their start and their closing notice,
    // all three in use at once, and every run that ends gives its lane to the next at once.
    std::set<size_t> going;
    size_t mostAtOnce = 0;
    // Replays the order: starts of runs 0, 1 and 2 bring the set to 3, the close of run 0 lowers
    // it to 2, and the start of run 3 brings it back to 3. A start sent before the lane's previous
    // run had closed would show up as 4.
    for (const auto& [run, type] : order) {
        if (type == SW_PROGRESS_START) {
            going.insert(run);
        } else {
            going.erase(run);
        }
        mostAtOnce = std::max(mostAtOnce, going.size());
    }
    EXPECT_EQ(mostAtOnce, 3u);
    // Index of a run's start or closing notice in the recorded order. If there is none it returns
    // the size, which lies past every real index, so a missing close on the left of the
    // comparisons below makes them fail.
    const auto position = [&order](size_t run, bool start) {
        for (size_t at = 0; at < order.size(); ++at) {
            if (order[at].first == run && (order[at].second == SW_PROGRESS_START) == start) {
                return at;
            }
        }
        return order.size();
    };
    EXPECT_LT(position(0, false), position(3, true))
        << "the empty run closes before its lane's next";
    EXPECT_LT(position(1, false), position(3, false)) << "a short run closes before a long one";
}

}  // namespace
}  // namespace sumworks
