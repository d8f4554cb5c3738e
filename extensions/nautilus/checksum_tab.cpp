#include "checksum_tab.h"

GList* sumwiseChecksumModels(GList*) {
    return nullptr;
}
