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

QString CanonicalHashName(const QString& name) {
    for (const QString& method : HashMethodNames()) {
        if (method.compare(name, Qt::CaseInsensitive) == 0) {
            return method;
        }
    }
    return {};
}
