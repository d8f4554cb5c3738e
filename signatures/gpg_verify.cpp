#include "gpg_verify.h"

#include <gpgme.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace signatures {

namespace {

// GPGME is set up once per process. gpgme_check_version also sets SIGPIPE to be ignored for the
// whole process; that is undone at once, so that a program that dies of SIGPIPE on a closed
// output (as the coreutils tools do) keeps doing so. Checks block SIGPIPE in their own thread
// instead (SigpipeBlocked).
const std::string& SetUpProblem() {
    static std::once_flag once;
    static std::string problem;
    std::call_once(once, [] {
        struct sigaction previous {};
        sigaction(SIGPIPE, nullptr, &previous);
        if (gpgme_check_version(nullptr) == nullptr) {
            problem = "GPGME could not be set up";
        } else if (const gpgme_error_t error = gpgme_engine_check_version(GPGME_PROTOCOL_OpenPGP)) {
            problem = std::string("gpg cannot be used: ") + gpgme_strerror(error);
        }
        sigaction(SIGPIPE, &previous, nullptr);
    });
    return problem;
}

// Blocks SIGPIPE in the calling thread while GPGME writes to a gpg that may have ended: the
// write then fails with EPIPE. A SIGPIPE raised meanwhile is taken before the old mask
// returns, so that it never reaches the program.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeBlocked() {
        sigset_t pending;
        sigpending(&pending);
        if (!pendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{};
            sigtimedwait(&pipe_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool pendingBefore_ = false;
};

struct ContextRelease {
    void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};
using Context = std::unique_ptr<std::remove_pointer_t<gpgme_ctx_t>, ContextRelease>;

struct DataRelease {
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};
using Data = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, DataRelease>;

struct KeyRelease {
    void operator()(gpgme_key_t key) const { gpgme_key_unref(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<gpgme_key_t>, KeyRelease>;

// A context for OpenPGP in the run's home, without network. Null with `failure` filled when
// gpg cannot be used.
Context NewContext(const GpgRun& run, Verification& failure) {
    if (const std::string& problem = SetUpProblem(); !problem.empty()) {
        failure.problem = Problem::NotAvailable;
        failure.detail = problem;
        return nullptr;
    }
    if (run.watch.Cancelled()) {
        failure.problem = Problem::NotAvailable;
        failure.detail = kCancelledDetail;
        return nullptr;
    }
    gpgme_ctx_t raw = nullptr;
    gpgme_error_t error = gpgme_new(&raw);
    Context context(raw);
    if (!error) {
        error = gpgme_set_protocol(raw, GPGME_PROTOCOL_OpenPGP);
    }
    if (!error) {
        error = gpgme_ctx_set_engine_info(raw, GPGME_PROTOCOL_OpenPGP,
                                          run.program.empty() ? nullptr : run.program.c_str(),
                                          run.home.path().c_str());
    }
    if (error) {
        failure.problem = Problem::NotAvailable;
        failure.detail = gpgme_strerror(error);
        return nullptr;
    }
    gpgme_set_offline(raw, 1);
    return context;
}

Data MemoryData(std::string_view bytes) {
    gpgme_data_t raw = nullptr;
    gpgme_data_new_from_mem(&raw, bytes.data(), bytes.size(), 0);
    return Data(raw);
}

// The signed data as gpg asks for it, read from a descriptor; each read counts as progress.
struct FdSource {
    int fd;
    StallWatch* watch;

    static ssize_t Read(void* handle, void* buffer, size_t size) {
        auto* source = static_cast<FdSource*>(handle);
        for (;;) {
            const ssize_t got = read(source->fd, buffer, size);
            if (got >= 0 || errno != EINTR) {
                source->watch->Alive();
                return got;
            }
        }
    }
};

// The signed text gpg writes out, up to a limit.
struct TextSink {
    std::string text;
    std::size_t maxBytes;
    bool overflowed = false;
    StallWatch* watch;

    static ssize_t Write(void* handle, const void* buffer, size_t size) {
        auto* sink = static_cast<TextSink*>(handle);
        if (size > sink->maxBytes - sink->text.size()) {
            sink->overflowed = true;
            errno = EFBIG;
            return -1;
        }
        sink->text.append(static_cast<const char*>(buffer), size);
        sink->watch->Alive();
        return static_cast<ssize_t>(size);
    }
};

// Runs a verification on an event loop of its own (GPGME's user event loop) rather than GPGME's
// private one, which waits only for a pipe to gpg to take data: when gpg ends (or is stopped)
// while the pipe of signed data is full, that pipe reports an error and never room, and GPGME's
// own loop would poll it for ever. Here an error or hang-up on a pipe runs its handler, whose
// read or write then fails, and GPGME ends the operation.
class EventLoop {
public:
    explicit EventLoop(StallWatch& watch) : watch_(watch) {}

    void Attach(gpgme_ctx_t context) {
        gpgme_io_cbs callbacks{&EventLoop::Add, this, &EventLoop::Remove, &EventLoop::Event, this};
        gpgme_set_io_cbs(context, &callbacks);
    }

    // Dispatches until GPGME says the operation is done; its error then.
    gpgme_error_t Run() {
        std::vector<pollfd> polled;
        std::vector<Handler*> handlers;
        while (!done_) {
            polled.clear();
            handlers.clear();
            for (const std::unique_ptr<Handler>& handler : handlers_) {
                if (!handler->removed) {
                    polled.push_back(
                        {handler->fd, static_cast<short>(handler->forRead ? POLLIN : POLLOUT), 0});
                    handlers.push_back(handler.get());
                }
            }
            if (polled.empty()) {
                return gpgme_error(GPG_ERR_GENERAL);  // nothing left that could end it
            }
            if (poll(polled.data(), polled.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return gpgme_error_from_errno(errno);
            }
            for (std::size_t index = 0; index < polled.size() && !done_; ++index) {
                // A handler may have removed another one meanwhile.
                if (polled[index].revents != 0 && !handlers[index]->removed) {
                    watch_.Alive();
                    handlers[index]->function(handlers[index]->data, handlers[index]->fd);
                }
            }
        }
        return error_;
    }

private:
    struct Handler {
        int fd;
        bool forRead;
        gpgme_io_cb_t function;
        void* data;
        bool removed = false;
    };

    static gpgme_error_t Add(void* self, int fd, int dir, gpgme_io_cb_t function, void* data,
                             void** tag) {
        auto& handlers = static_cast<EventLoop*>(self)->handlers_;
        handlers.push_back(std::make_unique<Handler>(Handler{fd, dir != 0, function, data}));
        *tag = handlers.back().get();
        return 0;
    }

    static void Remove(void* tag) { static_cast<Handler*>(tag)->removed = true; }

    static void Event(void* self, gpgme_event_io_t type, void* data) {
        if (type == GPGME_EVENT_DONE) {
            auto* loop = static_cast<EventLoop*>(self);
            const auto* done = static_cast<const gpgme_io_event_done_data*>(data);
            loop->done_ = true;
            loop->error_ = done->err != 0 ? done->err : done->op_err;
        }
    }

    StallWatch& watch_;
    std::vector<std::unique_ptr<Handler>> handlers_;  // kept until the end: they are the tags
    bool done_ = false;
    gpgme_error_t error_ = 0;
};

Verdict VerdictOf(const gpgme_signature_t signature) {
    if (signature->wrong_key_usage) {
        return Verdict::UnusableKey;
    }
    switch (gpgme_err_code(signature->status)) {
        case GPG_ERR_NO_ERROR:
            return Verdict::Good;
        case GPG_ERR_BAD_SIGNATURE:
            return Verdict::Bad;
        case GPG_ERR_NO_PUBKEY:
            return Verdict::NoKey;
        case GPG_ERR_KEY_EXPIRED:
            return Verdict::KeyExpired;
        case GPG_ERR_SIG_EXPIRED:
            return Verdict::SignatureExpired;
        case GPG_ERR_CERT_REVOKED:
            return Verdict::KeyRevoked;
        case GPG_ERR_PUBKEY_ALGO:
        case GPG_ERR_DIGEST_ALGO:
        case GPG_ERR_UNSUPPORTED_ALGORITHM:
            return Verdict::UnsupportedAlgorithm;
        case GPG_ERR_BAD_PUBKEY:
        case GPG_ERR_UNUSABLE_PUBKEY:
            return Verdict::UnusableKey;
        default:
            return Verdict::Other;
    }
}

// The signatures gpg reported, and what went wrong with the run as a whole.
void Collect(const GpgRun& run, gpgme_ctx_t context, gpgme_error_t error, Verification& into) {
    if (const gpgme_verify_result_t result = gpgme_op_verify_result(context)) {
        for (gpgme_signature_t signature = result->signatures; signature != nullptr;
             signature = signature->next) {
            SeenSignature seen;
            seen.verdict = VerdictOf(signature);
            seen.fingerprint = signature->fpr != nullptr ? signature->fpr : "";
            if (seen.verdict == Verdict::Other) {
                seen.detail = gpgme_strerror(signature->status);
            }
            into.signatures.push_back(std::move(seen));
        }
    }
    if (run.watch.Cancelled()) {
        into.problem = Problem::NotAvailable;
        into.detail = kCancelledDetail;
    } else if (run.watch.Fired()) {
        into.problem = Problem::TimedOut;
    } else if (error) {
        into.problem =
            gpgme_err_code(error) == GPG_ERR_NO_DATA ? Problem::NoSignature : Problem::Malformed;
        into.detail = gpgme_strerror(error);
    }
}

// The first user ID that the key binds by its own valid signature (a revoked one only when the
// whole key is revoked). gpg lists a user ID packet that anyone may have added to a key in a
// keyring; only its self-signature says the key's owner wrote it.
std::string BoundUserId(const gpgme_key_t key) {
    if (key->subkeys == nullptr || key->subkeys->keyid == nullptr) {
        return {};
    }
    const std::string_view primary = key->subkeys->keyid;
    for (gpgme_user_id_t uid = key->uids; uid != nullptr; uid = uid->next) {
        if (uid->uid == nullptr || uid->invalid || (uid->revoked && !key->revoked)) {
            continue;
        }
        for (gpgme_key_sig_t sig = uid->signatures; sig != nullptr; sig = sig->next) {
            const bool selfCertification = sig->sig_class >= 0x10 && sig->sig_class <= 0x13;
            if (selfCertification && sig->keyid != nullptr && primary == sig->keyid &&
                gpgme_err_code(sig->status) == GPG_ERR_NO_ERROR && !sig->invalid && !sig->revoked &&
                !sig->expired) {
                return uid->uid;
            }
        }
    }
    return {};
}

}  // namespace

bool BuiltWithGpgme() {
    return true;
}

std::string StartProblem() {
    return SetUpProblem();
}

Verification VerifyDetached(const GpgRun& run, std::string_view signature,
                            std::string_view dataBytes, int dataFd) {
    const SigpipeBlocked blocked;
    Verification verification;
    const Context context = NewContext(run, verification);
    if (!context) {
        return verification;
    }
    const Data signatureData = MemoryData(signature);
    FdSource source{dataFd, &run.watch};
    gpgme_data_cbs callbacks{&FdSource::Read, nullptr, nullptr, nullptr};
    Data signedData;
    if (dataFd >= 0) {
        gpgme_data_t raw = nullptr;
        gpgme_data_new_from_cbs(&raw, &callbacks, &source);
        signedData.reset(raw);
    } else {
        signedData = MemoryData(dataBytes);
    }
    EventLoop loop(run.watch);
    loop.Attach(context.get());
    run.watch.Alive();
    gpgme_error_t error =
        gpgme_op_verify_start(context.get(), signatureData.get(), signedData.get(), nullptr);
    if (!error) {
        error = loop.Run();
    }
    Collect(run, context.get(), error, verification);
    return verification;
}

Verification VerifyMessage(const GpgRun& run, std::string_view message, std::size_t maxPlain) {
    const SigpipeBlocked blocked;
    Verification verification;
    const Context context = NewContext(run, verification);
    if (!context) {
        return verification;
    }
    const Data messageData = MemoryData(message);
    TextSink sink{{}, maxPlain, false, &run.watch};
    gpgme_data_cbs callbacks{nullptr, &TextSink::Write, nullptr, nullptr};
    gpgme_data_t raw = nullptr;
    gpgme_data_new_from_cbs(&raw, &callbacks, &sink);
    const Data plainData(raw);
    EventLoop loop(run.watch);
    loop.Attach(context.get());
    run.watch.Alive();
    gpgme_error_t error =
        gpgme_op_verify_start(context.get(), messageData.get(), nullptr, plainData.get());
    if (!error) {
        error = loop.Run();
    }
    Collect(run, context.get(), error, verification);
    if (sink.overflowed) {
        verification.problem = Problem::TooLarge;
    } else {
        verification.plain = std::move(sink.text);
    }
    return verification;
}

std::optional<FoundKey> FindKey(const GpgRun& run, const std::string& fingerprint,
                                bool withUserId) {
    const SigpipeBlocked blocked;
    Verification failure;
    const Context context = NewContext(run, failure);
    if (!context) {
        return std::nullopt;
    }
    // With signatures, checked: which user IDs the key itself binds.
    gpgme_set_keylist_mode(context.get(), withUserId
                                              ? GPGME_KEYLIST_MODE_LOCAL | GPGME_KEYLIST_MODE_SIGS
                                              : GPGME_KEYLIST_MODE_LOCAL);
    run.watch.Alive();
    // The first key listed: one that several keyrings hold is listed once for each.
    if (gpgme_op_keylist_start(context.get(), fingerprint.c_str(), 0) != 0) {
        return std::nullopt;
    }
    gpgme_key_t raw = nullptr;
    const gpgme_error_t error = gpgme_op_keylist_next(context.get(), &raw);
    const Key key(raw);
    gpgme_op_keylist_end(context.get());
    if (error || !key) {
        return std::nullopt;
    }
    return FoundKey{key->fpr != nullptr ? key->fpr : "",
                    withUserId ? BoundUserId(key.get()) : std::string()};
}

}  // namespace signatures
