#include "settings.h"

const QStringList& HashMethodNames() {
    static const QStringList names = {
        QStringLiteral("CRC16"), QStringLiteral("CRC32"),   QStringLiteral("MD5"),
        QStringLiteral("SHA-1"), QStringLiteral("SHA-256"), QStringLiteral("SHA-512"),
    };
    return names;
}

QString CanonicalHashName(const QString& name) {
    for (const QString& method : HashMethodNames()) {
        if (method.compare(name, Qt::CaseInsensitive) == 0) {
            return method;
        }
    }
    return {};
}
