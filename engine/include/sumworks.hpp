/*
 * sumworks.hpp - a C++ wrapper over the C interface of libsumworks.so (sumworks.h), header only.
 *
 * sumworks::EngineJob owns one job key for its lifetime and carries out the documented
 * sequence (IO_Initialize, IO_Input_Set, IO_Output_Set, IO_CallBack, HashCalc) for each run.
 * It owns the result buffer of every run until the engine is done with it, numbers the runs,
 * and hands each notice of the current run to a listener as a value, with the result text in
 * the Done notice. Notices of earlier runs of the key are dropped: a listener only ever hears
 * runs that its own EngineJob started, never one of an earlier EngineJob of the same key. A
 * start that finds the file cannot be opened (OpenFailed) carries the engine's reason for it
 * (IO_Input_Error), taken right after the failed open under the same lock.
 *
 * Its promise to a listener: for every run that start() reports as Started, notices arrive in
 * the engine's order (Start before any Update) and end with exactly one closing notice (Done,
 * Cancelled or Failed), after which nothing more arrives for that run. A queued run that a
 * cancel withdraws before the engine starts it gets its Cancelled notice from the wrapper,
 * on the thread that called cancel(), since the engine sends none for it. The engine lets a
 * job be reset just before it sends the closing notice of the run that ended: start() waits
 * for that notice (up to 2 s, else it reports Busy), so it is never lost to the next run.
 *
 * Threads and locks. The engine's exports are to be called from one thread at a time: every
 * EngineJob call takes one process-wide lock around its exports, so jobs may be used from
 * several threads, but a call may then wait for another's (cancel(true) up to 1.25 s). The
 * listener is called on the engine's threads (or, for a withdrawn run, in cancel()), with the
 * job's notice lock held: it must return quickly and must not call this job's methods or
 * destroy it; posting the value to another thread is what it is for.
 *
 * Lifetimes. The destructor cancels a run still going (the engine's 250 ms pause when it is
 * running, not a wait for its end) and detaches the listener: once it returns, the listener is
 * never called again. The key's buffers and notice state live for the process (an engine thread may
 * still end a run after its EngineJob is gone), and the job is released when the engine lets it go.
 * A key has one owner at a time: an EngineJob made for a key that another still has takes it
 * over, and the earlier one is left without a say: its start() and hashNow() are Refused, its
 * cancel() does nothing, its listener is never called again. A key may be given to a new
 * EngineJob once the earlier one is gone; its first start() may then find the earlier run still
 * ending (Busy, or a wait for it), so keys that are never handed out twice avoid that.
 */
#ifndef SUMWORKS_HPP
#define SUMWORKS_HPP

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sumworks.h"

namespace sumworks {

// One notice of a run, as a value.
struct Notice {
    enum Kind : int32_t {
        Start = SW_PROGRESS_START,
        Update = SW_PROGRESS_UPDATE,
        Done = SW_PROGRESS_DONE,
        Cancelled = SW_PROGRESS_CANCELLED,
        Failed = SW_PROGRESS_FAILED
    };

    int32_t kind = 0;
    int64_t value = 0;   // the size with Start, bytes hashed with Update and Failed
    uint32_t run = 0;    // the run's number, as start() gave it
    uint64_t tag = 0;    // the caller's value given to start() for the run
    std::string result;  // the result text, with Done only (of startMany: the first method's)
    // With Done of a run of startMany: each method's result text, in the order asked for.
    std::vector<std::string> results;

    bool closing() const { return kind == Done || kind == Cancelled || kind == Failed; }
};

class EngineJob {
public:
    using Listener = std::function<void(const Notice&)>;

    enum class Status {
        Started,     // the run is queued or going; its notices follow
        Busy,        // the key's previous run has not ended yet
        OpenFailed,  // the input could not be opened
        Refused      // the engine refused the method or could not start a thread
    };

    // Why the input could not be opened, as IO_Input_Error tells it (with OpenFailed).
    struct InputError {
        int32_t reason = SW_INPUT_OK;  // SW_INPUT_*
        int32_t error = 0;             // the errno behind it; 0 when none
    };

    struct StartResult {
        Status status = Status::Refused;
        uint32_t run = 0;  // the run's number when Started
        InputError input;  // with OpenFailed: why
    };

    EngineJob(int32_t key, Listener listener) : key_(key), state_(StateOf(key)) {
        std::lock_guard lock(state_->noticeLock);
        // A number, not the address: a later job may be made where a gone one was.
        owner_ = ++state_->lastOwner;
        state_->owner = owner_;
        state_->listener = std::move(listener);
    }

    ~EngineJob() {
        bool going = false;
        {
            std::lock_guard lock(state_->noticeLock);
            if (!OwnsKeyLocked()) {
                return;  // a later EngineJob of the key has taken it over
            }
            state_->listener = nullptr;
            state_->owner = 0;
            going = state_->currentRun != 0 && !state_->closed;
        }
        std::lock_guard calls(CallLock());
        if (going) {
            (void)IO_Cansel(key_, 0);  // withdraws a queued run; a running one pauses 250 ms
        }
        (void)IO_Release(key_);  // refused while a run is still ending: the engine keeps it
    }

    EngineJob(const EngineJob&) = delete;
    EngineJob& operator=(const EngineJob&) = delete;

    int32_t key() const { return key_; }

    // Starts a run of `method` (SW_METHOD_*) over `path` (a zero-terminated name in the file
    // system's encoding); every notice of the run carries `tag`. Queued (`queued` true,
    // `priority` as HashCalc takes it), the call returns at once; otherwise the run is carried
    // out before it returns, on an engine thread, its notices delivered meanwhile.
    StartResult start(const char* path, int32_t method, uint64_t tag = 0, bool queued = true,
                      int32_t priority = 0) {
        return StartWith(path, tag, false,
                         [&] { return HashCalc(key_, method, queued ? 1 : 0, priority); });
    }

    // As start(), with every method of `methods` from one read of the file (HashCalcMany); the
    // Done notice carries each method's result in `results`.
    StartResult startMany(const char* path, const std::vector<int32_t>& methods, uint64_t tag = 0,
                          bool queued = true, int32_t priority = 0) {
        return StartWith(path, tag, true, [&] {
            return HashCalcMany(key_, methods.data(), static_cast<int32_t>(methods.size()),
                                queued ? 1 : 0, priority);
        });
    }

    struct NowResult {
        Status status = Status::Refused;
        std::string result;  // the result text when Started; empty when the read failed
        InputError input;    // with OpenFailed: why
    };

    // Hashes `path` with `method` before it returns, on the calling thread and without notices
    // (the engine's run-now mode): no engine thread is involved, which for a small file costs
    // far less than a queued run. It cannot be cancelled.
    NowResult hashNow(const char* path, int32_t method) {
        std::lock_guard calls(CallLock());
        if (!OwnsKey()) {
            return {Status::Refused, {}, {}};
        }
        InputError input;
        if (const Status opened = OpenInput(path, input); opened != Status::Started) {
            return {opened, {}, input};
        }
        {
            std::lock_guard lock(state_->noticeLock);
            state_->currentRun = 0;  // nothing of this run is ever heard
        }
        Buffer buffer{};
        if (IO_Output_Set(key_, buffer.data(), 0, 0) == 0 ||
            IO_CallBack(key_, nullptr, 0, 0) == 0 || HashCalc(key_, method, 0, 0) == 0) {
            return {Status::Refused, {}, {}};
        }
        // The job lets go of the buffer before it goes out of scope.
        (void)IO_Initialize(key_);
        return {
            Status::Started, std::string(buffer.data(), strnlen(buffer.data(), buffer.size())), {}};
    }

    // Cancels the current run: a queued one is withdrawn (and its Cancelled notice delivered
    // here), a running one told to stop; its closing notice follows. Returns after the
    // engine's pause (250 ms, and with `wait` up to 1000 ms more for the run to end).
    void cancel(bool wait = false) {
        std::lock_guard calls(CallLock());
        uint32_t run = 0;
        {
            std::lock_guard lock(state_->noticeLock);
            // The owner may also stop an earlier owner's run that still goes.
            if (!OwnsKeyLocked() || state_->currentRun == 0 || state_->closed) {
                return;
            }
            run = state_->currentRun;
        }
        (void)IO_Cansel(key_, wait ? 1 : 0);
        std::lock_guard lock(state_->noticeLock);
        if (state_->currentRun != run || state_->closed || state_->started) {
            return;  // a run that has begun sends its own closing notice
        }
        // No start notice and the job can be reset: the run was withdrawn and the engine will
        // never speak of it. A run that began would have sent its start notice before it ended.
        if (IO_Initialize(key_) == 1) {
            CloseWithdrawnRun();
        }
    }

    // The engine's progress callback: user1 is the key, user2 the run's number.
    static int32_t Callback(int32_t kind, int64_t value, int32_t, int32_t key, int32_t run) {
        const std::shared_ptr<KeyState> state = FindState(key);
        if (!state) {
            return 0;
        }
        std::lock_guard lock(state->noticeLock);
        if (run == 0 || state->currentRun != static_cast<uint32_t>(run) || state->closed) {
            return 0;
        }
        Notice notice;
        notice.kind = kind;
        notice.value = value;
        notice.run = static_cast<uint32_t>(run);
        notice.tag = state->currentTag;
        if (kind == Notice::Start) {
            state->started = true;
        } else if (notice.closing()) {
            state->closed = true;
            state->closedChanged.notify_all();
            if (kind == Notice::Done && state->buffer) {
                notice.result.assign(state->buffer->data(),
                                     strnlen(state->buffer->data(), state->buffer->size()));
                if (state->many) {
                    notice.results = SplitResults(*state->buffer);
                }
            }
        }
        Deliver(*state, notice);
        return 0;
    }

private:
    // start() and startMany(): `startRun` makes the engine call that starts the run.
    template <typename Start>
    StartResult StartWith(const char* path, uint64_t tag, bool many, const Start& startRun) {
        std::lock_guard calls(CallLock());
        if (!OwnsKey()) {
            return {Status::Refused, 0, {}};
        }
        InputError input;
        if (const Status opened = OpenInput(path, input); opened != Status::Started) {
            return {opened, 0, input};
        }
        // The previous run is over (the job could be reset), so its buffer is no longer written.
        auto buffer = std::make_shared<Buffer>();
        uint32_t run = 0;
        {
            std::lock_guard lock(state_->noticeLock);
            if (!OwnsKeyLocked()) {
                return {Status::Refused, 0, {}};  // taken over meanwhile: the run would go unheard
            }
            run = ++state_->lastRun;
            state_->runOwner = owner_;
            state_->currentRun = run;
            state_->currentTag = tag;
            state_->started = false;
            state_->closed = false;
            state_->many = many;
            state_->buffer = buffer;
        }
        if (IO_Output_Set(key_, buffer->data(), 0, 0) == 0 ||
            IO_CallBack(key_, &EngineJob::Callback, key_, static_cast<int32_t>(run)) == 0 ||
            startRun() == 0) {
            std::lock_guard lock(state_->noticeLock);
            state_->currentRun = 0;
            return {Status::Refused, 0, {}};
        }
        return {Status::Started, run, {}};
    }

    // The longest wait in start() for the closing notice of a run that has just ended.
    static constexpr std::chrono::milliseconds kClosingWait{2000};

    // With the call lock held: resets the job, once its previous run has closed, and opens
    // `path` as its input. Started when both succeeded; with OpenFailed, `why` tells the reason
    // the engine found in its own open.
    Status OpenInput(const char* path, InputError& why) {
        if (IO_Initialize(key_) == 0 || !SettlePreviousRun()) {
            return Status::Busy;
        }
        if (IO_Input_Set(key_, path, 1, 0) == 0) {
            why.reason = IO_Input_Error(key_, &why.error);
            return Status::OpenFailed;
        }
        return Status::Started;
    }

    // With the key's noticeLock held: true when no later EngineJob has taken the key over.
    bool OwnsKeyLocked() const { return state_->owner == owner_; }
    bool OwnsKey() const {
        std::lock_guard lock(state_->noticeLock);
        return OwnsKeyLocked();
    }

    // With the noticeLock held: delivers the Cancelled notice of a withdrawn run.
    void CloseWithdrawnRun() {
        state_->closed = true;
        Notice notice;
        notice.kind = Notice::Cancelled;
        notice.run = state_->currentRun;
        notice.tag = state_->currentTag;
        Deliver(*state_, notice);
    }

    // Called once the job could be reset. The engine sends a run's closing notice just after
    // the run is over, so the previous run's may still be on its way: it is waited for, never
    // dropped for the new run's sake. False when it does not come within kClosingWait.
    bool SettlePreviousRun() {
        std::unique_lock lock(state_->noticeLock);
        if (state_->currentRun == 0 || state_->closed) {
            return true;
        }
        if (!state_->started) {
            CloseWithdrawnRun();  // withdrawn without a cancel of ours: the engine says nothing
            return true;
        }
        return state_->closedChanged.wait_for(lock, kClosingWait,
                                              [this] { return state_->closed; });
    }

    // Room for the results of every method at once (HashCalcMany's rule), and so for the
    // longest single text and its zero.
    using Buffer = std::array<char, 3089>;

    // The texts HashCalcMany wrote, each ended by a zero, up to the empty one after the last.
    static std::vector<std::string> SplitResults(const Buffer& buffer) {
        std::vector<std::string> results;
        size_t offset = 0;
        while (offset < buffer.size()) {
            const size_t length = strnlen(buffer.data() + offset, buffer.size() - offset);
            if (length == 0) {
                break;
            }
            results.emplace_back(buffer.data() + offset, length);
            offset += length + 1;
        }
        return results;
    }

    // What the callback needs of a key; shared with the process-wide table.
    struct KeyState {
        std::mutex noticeLock;  // guards every field; held while the listener runs
        std::condition_variable closedChanged;
        Listener listener;
        uint64_t lastOwner = 0;  // numbers the EngineJobs of the key as they are made
        uint64_t owner = 0;      // the EngineJob whose listener this is; 0 when none
        uint64_t runOwner = 0;   // the EngineJob that started the current run
        uint32_t lastRun = 0;
        uint32_t currentRun = 0;
        uint64_t currentTag = 0;
        bool started = false;  // the current run's Start notice came
        bool closed = false;   // its closing notice came (or was delivered for it)
        bool many = false;     // the current run was started by startMany
        std::shared_ptr<Buffer> buffer;
    };

    struct Table {
        std::mutex lock;
        std::map<int32_t, std::shared_ptr<KeyState>> states;
    };

    // Never destroyed: engine threads may call back while the process exits.
    static Table& Keys() {
        static Table& table = *std::make_unique<Table>().release();
        return table;
    }

    static std::mutex& CallLock() {
        static std::mutex& lock = *std::make_unique<std::mutex>().release();
        return lock;
    }

    static std::shared_ptr<KeyState> StateOf(int32_t key) {
        Table& table = Keys();
        std::lock_guard lock(table.lock);
        std::shared_ptr<KeyState>& state = table.states[key];
        if (!state) {
            state = std::make_shared<KeyState>();
        }
        return state;
    }

    // With the noticeLock held: hands `notice` to the listener, unless the run is one that an
    // earlier EngineJob of the key started (that job's listener is gone with it).
    static void Deliver(const KeyState& state, const Notice& notice) {
        if (state.listener && state.runOwner == state.owner) {
            state.listener(notice);
        }
    }

    static std::shared_ptr<KeyState> FindState(int32_t key) {
        Table& table = Keys();
        std::lock_guard lock(table.lock);
        const auto found = table.states.find(key);
        return found == table.states.end() ? nullptr : found->second;
    }

    const int32_t key_;
    const std::shared_ptr<KeyState> state_;
    uint64_t owner_ = 0;  // this job's number among those of its key
};

}  // namespace sumworks

#endif /* SUMWORKS_HPP */
