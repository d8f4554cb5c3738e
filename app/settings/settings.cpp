/*
 * Maps hash methods between display name, engine number and canonical spelling, using the
 * checksums table; the name list is built on first use and keeps the table's order.
 */
#include "settings.h"

#include "methods.h"

const QStringList& HashMethodNames() {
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

int HashMethodNumber(const QString& name) {
    const qsizetype row = HashMethodNames().indexOf(CanonicalHashName(name));
    // The row found in the name list indexes the table directly; an unknown name gives 0.
    return row < 0 ? 0 : checksums::Methods()[static_cast<std::size_t>(row)].engineNumber;
}

QString HashMethodName(int engineNumber) {
    const checksums::MethodInfo* method = checksums::MethodByEngineNumber(engineNumber);
    // Relies on each method's id being its position in the table.
    return method == nullptr ? QString() : HashMethodNames().at(static_cast<qsizetype>(method->id));
}

QString CanonicalHashName(const QString& name) {
    for (const QString& method : HashMethodNames()) {
        if (method.compare(name, Qt::CaseInsensitive) == 0) {
            return method;
        }
    }
    return {};
}
