/*
 * sumworks.h - the C interface of libsumworks.so, the checksum engine of Sumwise.
 *
 * A caller names each calculation ("job") by a 32-bit key of its own choosing and drives it
 * through the exports below, in this order for one run:
 *
 *   IO_Initialize(key)                      create the job, or return it to its idle state
 *   IO_Input_Set(key, path, 1, 0)           open the file to hash (0: cannot be opened)
 *     on 0: IO_Input_Error(key, &error)     why not (SW_INPUT_*), without another look at it
 *   IO_Output_Set(key, buffer, 0, 0)        name the buffer that receives the result text
 *   IO_CallBack(key, callback, u1, u2)      optional: receive progress notices
 *   HashCalc(key, method, 1, 0)             queue the run and return at once
 *     or HashCalcMany(key, methods, n, 1, 0) the same, with several methods from one read
 *   ... notices arrive on the engine's threads; IO_State polls; IO_Cansel interrupts ...
 *   IO_Release(key)                         destroy the job when it is no longer needed
 *
 * Results: 1 means success, 0 refusal or failure (IO_Input_Error and IO_Concurrency return
 * values of their own); no export throws. Pointers are checked for NULL only where an export
 * says so.
 *
 * Jobs and runs. A job keeps its open input and its output buffer until IO_Initialize, a new
 * IO_Input_Set or IO_Output_Set, or IO_Release. Every run reads the whole input from its start
 * and writes its result at the start of the buffer, so HashCalc may be called again on a job
 * whose run is over and gives the same result for the same file. A run without an open input
 * (IO_Input_Set not called since IO_Initialize, or it returned 0) or without an output buffer
 * ends with SW_PROGRESS_FAILED and writes nothing. While a job's run is in progress (its state
 * is SW_STATE_STARTED with the run queued, or SW_STATE_RUNNING), IO_Initialize, IO_Input_Set,
 * IO_Output_Set, IO_CallBack, HashCalc and IO_Release refuse the job: they return 0 and change
 * nothing.
 *
 * Memory. The path is read only during IO_Input_Set. The output buffer belongs to the caller;
 * the engine writes into it from its own threads and never reads or frees it. It must stay
 * valid until each run started while it is the job's buffer is over: until the run's closing
 * notice, or until IO_State reports SW_STATE_FINISHED. It stays the job's buffer until
 * IO_Initialize, IO_Output_Set or IO_Release, and a later HashCalc writes into it again.
 *
 * Threading and locks. The exports are to be called from one thread at a time; the job table
 * has no lock. The callback is called on the engine's own threads, never on the caller's: the
 * start and closing notices on the worker thread that carries out the run, the periodic
 * SW_PROGRESS_UPDATE on the one notifier thread that serves every run. Two threads may be
 * inside it at once (a notifier that takes longer than 500 ms to return, or the workers of two
 * runs of the same callback). The engine holds none of its locks while it calls the callback.
 * A run started with async 0 and without a callback is carried out on the caller's thread.
 * Worker threads are made when a run could start and none is free, are kept while there is
 * work, and end after an idle spell; a run costs no thread of its own.
 *
 * Closing notices. A run that starts ends with exactly one of SW_PROGRESS_DONE (after a final
 * SW_PROGRESS_UPDATE), SW_PROGRESS_CANCELLED or SW_PROGRESS_FAILED, sent as soon as its work
 * ends. A queued run that IO_Cansel withdraws before it starts gets no notice at all, neither
 * SW_PROGRESS_START nor a closing one: a caller that cancels a run which has not sent
 * SW_PROGRESS_START must not wait for its closing notice (IO_Initialize succeeding on the job
 * with no SW_PROGRESS_START seen tells that it was withdrawn). Closing notices are sent after
 * the state reads SW_STATE_FINISHED, so they may arrive after the caller has seen FINISHED and
 * even after it has re-initialised the job and started the next run on it. Callers that reuse
 * a key should carry a run number in the callback's user values and ignore notices of earlier
 * runs.
 *
 * Scheduling. A queued run starts as soon as a place is free: when it is queued, or when a
 * running run ends. Queue 0 has IO_Concurrency() places of its own and never waits behind runs
 * of queues 1 to 5, which share two places; among those, queue 1 goes first, then 2 to 5 in
 * order; within a queue, first come first served. A worker that takes a queue-0 run may take
 * the runs of the same method waiting next in queue 0 with it and hash them together; each run
 * still has its own notices, result and errors, and its closing notice comes as soon as it
 * ends. A run-now run with a callback takes no place.
 *
 * From inside the callback: do not call IO_Initialize or IO_Release for the run's own job (it
 * is refused anyway), and do not call IO_Cansel(key, 1) for it: the wait is for the run's end,
 * which cannot come before the callback returns, so it always waits the whole 1000 ms.
 * IO_Cansel(key, 0) only sets the cancel flag and pauses 250 ms.
 *
 * Loading and unloading. The library stays mapped once loaded: dlclose leaves it, its jobs and
 * its threads in place, so that none of its threads can ever return into code that is gone;
 * runs still going finish and still call their callbacks (which must therefore stay mapped
 * too), and a later dlopen finds the same jobs. Its teardown runs when the process exits:
 * queued runs are dropped, running ones are cancelled and waited for about a second, and
 * threads still inside a callback after that are left behind while the process ends.
 */
#ifndef SUMWORKS_H
#define SUMWORKS_H

#include <stdint.h>

/* The version of this header; the library built from it has the same. */
#define SUMWORKS_VERSION_MAJOR 0
#define SUMWORKS_VERSION_MINOR 530
#define SUMWORKS_VERSION_STRING "0.530"

#if defined(SUMWORKS_BUILDING)
#define SUMWORKS_API __attribute__((visibility("default")))
#else
#define SUMWORKS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Methods of HashCalc: 1..7 and, since 0.520, 8..16. The result text is hexadecimal, upper case
 * for the CRCs and lower case for the others, with the number of digits given below; the raw
 * bytes are half as many, in the order the text shows them. */
enum {
    SW_METHOD_CRC16 = 1,     /* 4 digits */
    SW_METHOD_CRC32 = 2,     /* 8 digits */
    SW_METHOD_MD5 = 3,       /* 32 digits */
    SW_METHOD_SHA1 = 4,      /* 40 digits */
    SW_METHOD_SHA256 = 5,    /* 64 digits */
    SW_METHOD_SHA512 = 6,    /* 128 digits */
    SW_METHOD_BLAKE2B = 7,   /* BLAKE2b-512, 128 digits */
    SW_METHOD_BLAKE3 = 8,    /* BLAKE3 hash mode, 64 digits */
    SW_METHOD_SHA224 = 9,    /* 56 digits */
    SW_METHOD_SHA384 = 10,   /* 96 digits */
    SW_METHOD_SHA3_224 = 11, /* 56 digits */
    SW_METHOD_SHA3_256 = 12, /* 64 digits */
    SW_METHOD_SHA3_384 = 13, /* 96 digits */
    SW_METHOD_SHA3_512 = 14, /* 128 digits */
    SW_METHOD_XXH3_64 = 15,  /* XXH3 64-bit, seed 0: 16 digits, the canonical (big-endian) form */
    SW_METHOD_XXH128 = 16    /* XXH3 128-bit, seed 0: 32 digits, canonical, high half first.
                                XXH3_64 and XXH128 are refused by an engine built without
                                libxxhash */
};

/* Bits of the mode word of IO_Input_Set. Mode 1 stands for the whole read-only open; any other
 * mode must hold SW_OPEN_READ and SW_OPEN_EXISTING and may add SW_OPEN_SHARE_READ, nothing else.
 * The input is always opened read-only: a mode that would write, create or truncate is refused. */
enum {
    SW_OPEN_READ = 0x1,        /* read access */
    SW_OPEN_SHARE_READ = 0x10, /* others may read meanwhile (always so on Linux) */
    SW_OPEN_EXISTING = 0x200   /* the file must exist */
};

/* Since 0.530. Why the job's latest IO_Input_Set returned what it did, as IO_Input_Error tells.
 * Each stands for one kind of failure a caller reports; the errno beside it gives the detail. */
enum {
    SW_INPUT_OK = 0,            /* the input is open, or no IO_Input_Set since the job was made
                                   or last initialised */
    SW_INPUT_NOT_FOUND = 1,     /* no such file, or the name cannot lead to one: ENOENT,
                                   ENOTDIR, ENAMETOOLONG, ELOOP */
    SW_INPUT_FOLDER = 2,        /* the name is a folder (errno EISDIR) */
    SW_INPUT_NO_PERMISSION = 3, /* the user may not read it: EACCES, EPERM */
    SW_INPUT_NOT_A_FILE = 4,    /* a FIFO or character device (errno 0: the open itself took
                                   it), a socket or absent device (ENXIO, ENODEV). Block
                                   devices are files the engine reads */
    SW_INPUT_READ_ERROR = 5,    /* the open or its look at the file failed with another errno */
    SW_INPUT_REFUSED = 6        /* no open was tried (errno 0): `path` NULL or with a zero byte
                                   inside its `length`, a refused mode, no job with the key, or
                                   the job's run in progress */
};

/* Job states reported by IO_State. */
enum {
    SW_STATE_IDLE = 0,    /* no run since the last IO_Initialize */
    SW_STATE_STARTED = 1, /* HashCalc has prepared the run; it is queued or about to run */
    SW_STATE_RUNNING = 2, /* the file is being read and hashed */
    SW_STATE_FINISHED = 4 /* the run is over: completed, cancelled or failed */
};

/* Notice types passed to the progress callback. A caller ignores types it does not know. */
enum {
    SW_PROGRESS_START = 1,     /* value: the input's size in bytes; once, before any data */
    SW_PROGRESS_UPDATE = 2,    /* value: bytes hashed so far; about every 290 ms, and once
                                  with the exact total just before SW_PROGRESS_DONE */
    SW_PROGRESS_DONE = 3,      /* value: 0; the result text stands in the caller's buffer */
    SW_PROGRESS_CANCELLED = 4, /* value: 0; the run was cancelled, nothing was written */
    SW_PROGRESS_FAILED = 5     /* value: bytes hashed before the input could not be read
                                  (0 when the job had no open input or no output buffer;
                                  or the run was cut short by an error); nothing was
                                  written. Replaces the final UPDATE and DONE */
};

/*
 * Progress callback: type (SW_PROGRESS_*), the notice's byte count, a reserved 0, and the two
 * user values given to IO_CallBack. The engine ignores the result.
 */
typedef int32_t (*ProgressCallback)(int32_t type, int64_t value, int32_t reserved, int32_t user1,
                                    int32_t user2);

/* Creates the job of `key`, or resets an existing one to SW_STATE_IDLE: its input is closed and
 * its output buffer let go (the callback registration is kept). Returns 1, or 0 while the
 * job's run is in progress. */
SUMWORKS_API int32_t IO_Initialize(int32_t key);

/* Opens the regular file (or block device) at `path` (UTF-8, zero-terminated) read-only, closing
 * the job's earlier input. With mode 1, `length` is unused. Another mode must be made of the
 * SW_OPEN_* bits as described there; then `length` bytes of `path` (or up to the zero when
 * `length` is 0) name the file. Returns 1 when the input is open; 0 when it cannot be opened,
 * `path` is NULL or the mode is refused (the job then has no open input), when no job has
 * `key`, or while the job's run is in progress (then only the reason of IO_Input_Error
 * changes). A FIFO is refused at once, without waiting for a writer. */
SUMWORKS_API int32_t IO_Input_Set(int32_t key, const char* path, int32_t mode, int32_t length);

/* Since 0.530. Why the job's latest IO_Input_Set succeeded or failed: returns SW_INPUT_* and,
 * when `error_number` is not NULL, stores the errno behind it there (0 when none). It reports
 * what that call's own open and look at the file found, kept with the job; it makes no system
 * call of its own, so the reason is that of the moment of the open. Ask right after the failed
 * IO_Input_Set, on the same thread as the other exports; it may be asked while a run is in
 * progress and never blocks. IO_Initialize clears the reason (SW_INPUT_OK); IO_Output_Set,
 * HashCalc and the runs leave it. For a key with no job it returns SW_INPUT_REFUSED (errno 0),
 * as IO_Input_Set refuses such a key. */
SUMWORKS_API int32_t IO_Input_Error(int32_t key, int32_t* error_number);

/* Points the job's output at `buffer`, which must have room for the result: with `raw_flag`
 * 1 the digest's raw bytes (at most 64), then the result text (at most 128 characters), then
 * a zero byte; otherwise the text and the zero byte. `ignored` is not read. Returns 1, or 0
 * (nothing changed) when `buffer` is NULL, no job has `key` or while its run is in progress. */
SUMWORKS_API int32_t IO_Output_Set(int32_t key, char* buffer, int32_t ignored, int32_t raw_flag);

/* Registers the progress callback (NULL turns notices off) and the two user values passed
 * back with every notice. Returns 1, or 0 when no job has `key` or while its run is in
 * progress. */
SUMWORKS_API int32_t IO_CallBack(int32_t key, ProgressCallback callback, int32_t user1,
                                 int32_t user2);

/* Starts a run of `method` (SW_METHOD_*, 1..16). With `async` 0 the run is carried out
 * before the call returns, on the caller's thread when the job has no callback; otherwise it is
 * queued and the call returns at once. `priority` 1..6 selects queue 0..5 (queue 0 has
 * IO_Concurrency() places of its own, queues 1 to 5 share two); any other value selects
 * queue 3.
 * Returns 1 when the run was started, 0 for a method the engine does not build (0, 17 and
 * beyond, negative numbers, and 15 and 16 without libxxhash), an unknown key, a job whose
 * previous run is still in progress, or when no worker thread exists and none can be made for
 * the run (the job then keeps its state). */
SUMWORKS_API int32_t HashCalc(int32_t key, int32_t method, int32_t async, int32_t priority);

/* Since 0.520. Starts one run that hashes the input with each of the `count` methods at `methods`
 * (as HashCalc numbers them) from the same reads: the file is read once, however many methods
 * are asked for. `async` and `priority` are as for HashCalc, and so is everything else about
 * the run: its job, its state, one SW_PROGRESS_START, SW_PROGRESS_UPDATE values counting the
 * input's bytes (once each, not once per method) and exactly one closing notice. Such a run is
 * never hashed together with runs of other jobs.
 * Result: for each method in the order given, its result text as HashCalc writes it and a zero
 * byte, one after another from the start of the buffer; with `raw_flag` 1 in IO_Output_Set,
 * each text is preceded by its method's raw bytes. One more zero byte (an empty text) follows the
 * last. The buffer needs room for the sum of (digits + 1) over the methods, plus the raw bytes
 * (digits / 2 each) with `raw_flag` 1, plus 1: at most 3089 bytes for every method at once.
 * Nothing is written unless the run completes, as with HashCalc.
 * Returns 1 when the run was started; 0, with nothing started and the job unchanged, when
 * `methods` is NULL, `count` is outside 1..16, a method is one HashCalc refuses or is named
 * twice, and for everything for which HashCalc returns 0. */
SUMWORKS_API int32_t HashCalcMany(int32_t key, const int32_t* methods, int32_t count, int32_t async,
                                  int32_t priority);

/* Pauses 20 ms, then stores the job's state (SW_STATE_*) in *state. Returns 1, or 0 (nothing
 * written) when `state` is NULL or no job has `key`. */
SUMWORKS_API int32_t IO_State(int32_t key, int32_t* state);

/* Cancels a running run (pausing 250 ms and, with `wait` 1, waiting up to 1000 ms more for the
 * run to end, its closing notice returned; never with `wait` 1 from the run's own callback),
 * or withdraws a queued run that has not started: it then never starts, the job
 * stays SW_STATE_STARTED and may be reset. A queued run is either withdrawn or started, never
 * both; one that the engine has just started is cancelled like a running one. Returns 1, or 0
 * when no job has `key`. */
SUMWORKS_API int32_t IO_Cansel(int32_t key, int32_t wait);

/* Destroys the job of `key`. Returns 1, also for an unknown key; 0 while its run is in
 * progress (the job is then kept). */
SUMWORKS_API int32_t IO_Release(int32_t key);

/* Accept their arguments, do nothing and return 1. */
SUMWORKS_API int32_t IO_Wait(int32_t a, int32_t b, int32_t c);
SUMWORKS_API int32_t IO_Suspend(int32_t a, int32_t b);
SUMWORKS_API int32_t Set_Config(int32_t a, int32_t b, int32_t c, int32_t d);

/* Since 0.520. How many runs this machine can hash at once: the CPUs the process may use (the
 * online CPUs of its affinity mask, within a cgroup CPU quota), at least 1, as looked at when
 * first asked. A caller that wants every core busy keeps this many runs going in queue 0. Any
 * thread; never fails. */
SUMWORKS_API int32_t IO_Concurrency(void);

#ifdef __cplusplus
}
#endif

#endif /* SUMWORKS_H */
