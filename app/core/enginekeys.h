// Hands out the engine job keys of the program. A key is handed out once in the process and
// never again: its owner keeps it for its lifetime, and since the engine may still be ending a
// run of the key after its owner is gone, giving the key to a later owner could make that
// owner's first start wait for, or be refused by, a run it knows nothing of.
#pragma once

#include <QList>
#include <cstdint>

class EngineKeys {
public:
    // A key no one has had before; safe to call from any thread.
    static int32_t take();
    // `count` such keys, for a lane of that many slots.
    static QList<int32_t> take(int count);
    // The keys handed out so far are 1 to last(); 0 before the first.
    static int32_t last();
};
