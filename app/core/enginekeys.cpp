#include "enginekeys.h"

#include <QtGlobal>
#include <atomic>
#include <limits>

namespace {

std::atomic<int32_t>& lastKey() {
    static std::atomic<int32_t> key{0};
    return key;
}

}  // namespace

int32_t EngineKeys::take() {
    const int32_t key = lastKey().fetch_add(1) + 1;
    // Two thousand million windows are beyond any session; a wrapped key would be shared.
    if (key <= 0) {
        qFatal("the engine job keys are used up");
    }
    return key;
}

QList<int32_t> EngineKeys::take(int count) {
    QList<int32_t> keys;
    keys.reserve(count);
    for (int index = 0; index < count; ++index) {
        keys.append(take());
    }
    return keys;
}

int32_t EngineKeys::last() {
    return lastKey().load();
}
