#include "pipeline/digest_set.h"

#include <algorithm>
#include <cstring>

namespace sumworks {

std::unique_ptr<DigestSet> DigestSet::Create(const int32_t* methods, int32_t count) {
    if (methods == nullptr || count < 1 || count > kMaxMethodsPerRun) {
        return nullptr;
    }
    auto set = std::make_unique<DigestSet>();
    for (int32_t index = 0; index < count; ++index) {
        // A method named twice would cost twice the hashing for a result the caller has.
        if (std::find(methods, methods + index, methods[index]) != methods + index) {
            return nullptr;
        }
        std::unique_ptr<Digest> part = CreateDigest(methods[index]);
        if (!part) {
            return nullptr;
        }
        set->parts_.push_back(std::move(part));
    }
    return set;
}

void DigestSet::Init() {
    for (const auto& part : parts_) {
        part->Init();
    }
}

void DigestSet::Update(const uint8_t* data, uint32_t length) {
    for (const auto& part : parts_) {
        part->Update(data, length);
    }
}

const char* DigestSet::GetText() {
    return parts_.front()->GetText();
}

const uint8_t* DigestSet::GetBytes() {
    return parts_.front()->GetBytes();
}

int32_t DigestSet::GetSize() const {
    return parts_.front()->GetSize();
}

void DigestSet::WriteResults(MemoryStream& output, bool withBytes) {
    // Each write ends the buffer with a zero after what it wrote: each text is written with
    // its own zero, so the last one leaves an empty text after the list.
    for (const auto& part : parts_) {
        if (withBytes) {
            output.write(part->GetBytes(), static_cast<uint32_t>(part->GetSize()));
        }
        const char* text = part->GetText();
        output.write(reinterpret_cast<const uint8_t*>(text),
                     static_cast<uint32_t>(std::strlen(text) + 1));
    }
}

}  // namespace sumworks
