/*
 * Translates between method names and engine numbers through one cached list, whose row index also
 * serves as the index into checksums::Methods() and, in the other direction, as the method's id.
 */
#include "methodnames.h"

#include "methods.h"

const QStringList& hashMethodNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const checksums::MethodInfo& method : checksums::Methods()) {
            list << QString::fromLatin1(method.displayName.data(),
                                        static_cast<qsizetype>(method.displayName.size()));
        }
        return list;
    }();
    return names;
}

int hashMethodNumber(const QString& name) {
    const qsizetype row = hashMethodNames().indexOf(canonicalHashName(name));
    // canonicalHashName() returns an empty string for an unknown name, which gives row -1; "md5"
    // becomes "MD5", found at row 2.
    return row < 0 ? 0 : checksums::Methods()[static_cast<std::size_t>(row)].engineNumber;
}

QString hashMethodName(int engineNumber) {
    const checksums::MethodInfo* method = checksums::MethodByEngineNumber(engineNumber);
    return method == nullptr ? QString() : hashMethodNames().at(static_cast<qsizetype>(method->id));
}

QString canonicalHashName(const QString& name) {
    for (const QString& method : hashMethodNames()) {
        if (method.compare(name, Qt::CaseInsensitive) == 0) {
            return method;
        }
    }
    return {};
}
