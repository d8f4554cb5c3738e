// Ctrl+C: the first SIGINT asks the running command to stop; it cancels its runs through the
// engine and exits with 130. While a run that cannot be cancelled holds the only thread that
// may call the engine, SIGINT ends the process at once instead.
#pragma once

namespace cli {

void InstallInterruptHandler();
bool InterruptRequested();
// For tests: forget an earlier request.
void ClearInterrupt();

// While one lives, SIGTERM and SIGHUP are noted instead of ending the process at once, so that
// the work under way can stop and clean up (a private GnuPG home is removed); when it goes, a
// noted signal ends the process as it would have ended it.
class DeferredTermination {
public:
    DeferredTermination();
    ~DeferredTermination();
    DeferredTermination(const DeferredTermination&) = delete;
    DeferredTermination& operator=(const DeferredTermination&) = delete;

    // Whether SIGTERM or SIGHUP came while it lives.
    static bool Requested();
};

// While one lives, SIGINT takes its default action (the process ends).
class UncancellableSection {
public:
    UncancellableSection();
    ~UncancellableSection();
    UncancellableSection(const UncancellableSection&) = delete;
    UncancellableSection& operator=(const UncancellableSection&) = delete;
};

}  // namespace cli
