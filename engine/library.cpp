#include "library.h"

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
}

Library::~Library() {
    scheduler_->Teardown();
    table_.Clear(kUnloadRunWait);
    ThreadHandle::ShutdownAll(kUnloadRunWait);
}

}  // namespace sumworks
