// Ctrl+C: the first SIGINT asks the running command to stop; it cancels its runs through the
// engine and exits with 130. While a run that cannot be cancelled holds the only thread that
// may call the engine, SIGINT ends the process at once instead.
#pragma once

namespace cli {

void InstallInterruptHandler();
bool InterruptRequested();
// For tests: forget an earlier request.
void ClearInterrupt();

// While one lives, SIGINT takes its default action (the process ends).
class UncancellableSection {
public:
    UncancellableSection();
    ~UncancellableSection();
    UncancellableSection(const UncancellableSection&) = delete;
    UncancellableSection& operator=(const UncancellableSection&) = delete;
};

}  // namespace cli
