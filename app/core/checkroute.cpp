#include "checkroute.h"

#include <QFileInfo>

#include "startarguments.h"

CheckRoute CheckRoute::of(const QStringList& paths, Arrival arrival, bool verify) {
    QStringList named;
    for (const QString& path : paths) {
        if (!path.isEmpty()) {
            named << path;
        }
    }
    if (named.isEmpty()) {
        return {};
    }
    if (verify) {
        return {Kind::Verify, {named.first()}};
    }
    if (arrival == Arrival::Explorer) {
        return {Kind::CheckFile, {named.first()}};
    }
    // Several names, or a folder, are hashed into a list; one file goes the one-file way.
    if (named.size() > 1 || QFileInfo(named.first()).isDir()) {
        return {Kind::HashList, named};
    }
    if (StartArguments::isChecksumFile(named.first())) {
        return {Kind::Verify, named};
    }
    return {Kind::CheckFile, named};
}
