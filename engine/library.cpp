#include "library.h"

#include "pipeline/progress_hub.h"
#include "pipeline/subtree_pool.h"
#include "pipeline/thread_handle.h"

namespace sumworks {

namespace {
// Built when the library is loaded, destroyed when it is unloaded.
Library library;
}  // namespace

Library& Library::Instance() {
    return library;
}

Library::Library() : scheduler_(std::make_shared<Scheduler>()) {
    // The thread registry must outlive everything here that starts or waits for threads.
    InitializeThreadServices();
    // Made now, the hub is destroyed after the library's runs have ended.
    ProgressHub::Instance();
    // Likewise the pool of subtree helpers, which the runs use until they end.
    SubtreePool::Instance();
}

Library::~Library() {
    scheduler_->Teardown();
    table_.Clear(kUnloadRunWait);
    ProgressHub::Instance().Shutdown();
    SubtreePool::Instance().Shutdown();
    ThreadHandle::ShutdownAll(kUnloadRunWait);
}

}  // namespace sumworks
