/*
 * Brackets Run with state changes; Run must not throw, or the last are skipped.
 */
#include "pipeline/runnable.h"

namespace sumworks {

void RunnableMain(Runnable& runnable) {
    runnable.SetRunning(true);
    runnable.SetRunState(RunExecuting);
    runnable.Run();
    runnable.SetRunState(RunReturned);
    runnable.SetRunning(false);
}

}  // namespace sumworks
