// Reference results from a fresh digest, for comparing what a run wrote.
#include "digest/digest.h"
#include "test_support.h"

namespace enginetest {

std::string ExpectedText(int32_t method, const std::vector<uint8_t>& data) {
    auto digest = sumworks::CreateDigest(method);
    digest->Init();
    digest->Update(data.data(), static_cast<uint32_t>(data.size()));
    return digest->GetText();
}

std::vector<uint8_t> ExpectedBytes(int32_t method, const std::vector<uint8_t>& data) {
    auto digest = sumworks::CreateDigest(method);
    digest->Init();
    digest->Update(data.data(), static_cast<uint32_t>(data.size()));
    const uint8_t* bytes = digest->GetBytes();
    return {bytes, bytes + digest->GetSize()};
}

}  // namespace enginetest
