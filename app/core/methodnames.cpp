/*
 * Keeps the method list's display names beside the engine's method numbers and translates between
 * them. The row index links the two: kRowMethods fixes the order, hashMethodNames() builds its
 * names from it on first use, and both lookups go through that shared row, so a method moved or
 * added there moves in both directions at once.
 */
#include "methodnames.h"

#include <array>

#include "methods.h"
#include "sumworks.h"

namespace {

// The engine's method number of each row of the list.
constexpr std::array kRowMethods = {
    SW_METHOD_CRC16,    SW_METHOD_CRC32,    SW_METHOD_XXH3_64,  SW_METHOD_XXH128,
    SW_METHOD_MD5,      SW_METHOD_SHA1,     SW_METHOD_SHA224,   SW_METHOD_SHA256,
    SW_METHOD_SHA384,   SW_METHOD_SHA512,   SW_METHOD_SHA3_224, SW_METHOD_SHA3_256,
    SW_METHOD_SHA3_384, SW_METHOD_SHA3_512, SW_METHOD_BLAKE2B,  SW_METHOD_BLAKE3,
};
static_assert(kRowMethods.size() == 16, "every method of the table has its row");

}  // namespace

const QStringList& hashMethodNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const int number : kRowMethods) {
            // The pointer is used unchecked, so each number in kRowMethods must be one that
            // MethodByEngineNumber knows.
            const checksums::MethodInfo* method = checksums::MethodByEngineNumber(number);
            list << QString::fromLatin1(method->displayName.data(),
                                        static_cast<qsizetype>(method->displayName.size()));
        }
        return list;
    }();
    return names;
}

int hashMethodNumber(const QString& name) {
    // "sha3-256" becomes "SHA3-256", found at row 11, which holds SW_METHOD_SHA3_256; an unknown
    // name becomes empty, is found nowhere and gives 0.
    const qsizetype row = hashMethodNames().indexOf(canonicalHashName(name));
    return row < 0 ? 0 : kRowMethods.at(static_cast<std::size_t>(row));
}

QString hashMethodName(int engineNumber) {
    for (std::size_t row = 0; row < kRowMethods.size(); ++row) {
        if (kRowMethods[row] == engineNumber) {
            return hashMethodNames().at(static_cast<qsizetype>(row));
        }
    }
    return {};
}

QString canonicalHashName(const QString& name) {
    for (const QString& method : hashMethodNames()) {
        if (method.compare(name, Qt::CaseInsensitive) == 0) {
            return method;
        }
    }
    return {};
}
