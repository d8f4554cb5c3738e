// Drives the engine for a list of files and hands back their results in the order given.
//
// Every file goes through the engine's first queue, which its workers take from ahead of all
// others, with eight times as many runs in flight as the engine can hash at once
// (IO_Concurrency): a worker that ends a run finds the next ones already waiting, before this
// thread has even heard of the end, and one that hashes several files of a method together
// finds them. Long files (1 MiB and more) on a rotating disk that are not all in the page cache
// are read one at a time, in their order: reading several there sends the heads to and fro. Each
// queued run belongs to a sumworks::EngineJob, whose notices tell the runner when it has ended, let
// the progress line follow a large file and let Ctrl+C withdraw or cancel it. All engine calls are
// made on the thread that calls Run. Requests are taken from their source as the work goes on, at
// most `lookAhead` ahead of the one to be delivered next, so a long list is never held whole. A
// file whose identity, size or times moved between the look before the engine opened it and the end
// of its run gives no value: it was changed while it was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "methods.h"

namespace cli {

class ProgressLine;

struct HashRequest {
    std::string path;
    int32_t method = 0;        // SW_METHOD_*
    bool passThrough = false;  // nothing to hash: only delivered in its place (kind NotHashed)
};

struct HashOutcome {
    enum class Kind { Hashed, OpenFailed, ReadFailed, NotHashed };
    Kind kind = Kind::Hashed;
    std::string text;  // the result text when Hashed, else the reason
    int error = 0;     // errno of an input that could not be opened, as the engine found it
};

struct RunnerSettings {
    ProgressLine* progress = nullptr;  // not owned; null shows no progress
    std::size_t lookAhead = 1024;      // requests taken from the source but not yet delivered
    std::size_t runsInFlight = 0;      // runs queued or going at once; 0: 8 × IO_Concurrency()
    std::string sysfsRoot;             // where to learn which disks rotate; empty: the system's
    // Hears every notice of every run (`index` as delivered, `kind` SW_PROGRESS_*), on the
    // engine's threads: for a test that watches how runs overlap.
    std::function<void(std::size_t index, int32_t kind)> watchNotice;
    // Hears every look at whether a file must be read alone (the page-cache look on a rotating
    // disk), on the thread that calls Run: for a test that counts them.
    std::function<void(const std::string& path)> watchLook;
};

class HashRunner {
public:
    using Deliver = std::function<void(std::size_t index, const HashOutcome& outcome)>;
    // Fills in the next request; false when there are no more.
    using Source = std::function<bool(HashRequest& request)>;
    enum class End { Finished, Interrupted, Stopped };

    explicit HashRunner(RunnerSettings settings) : settings_(settings) {}

    // Hashes the requests of `source`, calling `deliver` for each in their order (`index`
    // counts from 0). Ctrl+C ends it with Interrupted, a call of Stop from `deliver` with
    // Stopped: then runs in progress are cancelled and the rest is not delivered.
    End Run(const Source& source, const Deliver& deliver);
    // The same for a list; true when every request was delivered.
    bool Run(const std::vector<HashRequest>& requests, const Deliver& deliver);

    // From `deliver`: deliver nothing more.
    void Stop() { stopRequested_ = true; }

private:
    RunnerSettings settings_;
    bool stopRequested_ = false;
};

}  // namespace cli
