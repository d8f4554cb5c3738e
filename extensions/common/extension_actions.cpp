#include "extension_actions.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

#include "extension_text.h"
#include "startarguments.h"

extern char** environ;

namespace {

const QString kProgram = QStringLiteral("sumwise");

// The executable `name` names: itself when it holds a slash, else the first of that name on
// PATH; empty when there is none.
QByteArray findOnPath(const QByteArray& name) {
    if (name.isEmpty()) {
        return {};
    }
    if (name.contains('/')) {
        return access(name.constData(), X_OK) == 0 ? name : QByteArray();
    }
    const char* path = getenv("PATH");
    const QByteArray folders =
        path != nullptr ? QByteArray(path) : QByteArrayLiteral("/usr/bin:/bin");
    for (const QByteArray& folder : folders.split(':')) {
        const QByteArray candidate =
            (folder.isEmpty() ? QByteArrayLiteral(".") : folder) + '/' + name;
        struct stat info {};
        if (stat(candidate.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.constData(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace

QList<ExtensionAction> actionsForSelection(const QList<SelectedItem>& items) {
    if (items.isEmpty()) {
        return {};
    }
    QStringList paths;
    for (const SelectedItem& item : items) {
        if (item.path.isEmpty()) {
            return {};  // the program reads local files only
        }
        paths << item.path;
    }
    if (items.size() == 1 && !items.first().folder) {
        const QString& path = items.first().path;
        if (StartArguments::isChecksumFile(path)) {
            // "=" keeps a name that starts with a dash a name.
            return {{QStringLiteral("verify-list"),
                     ExtensionText::verifyList(),
                     ExtensionText::verifyListTip(),
                     {kProgram, QStringLiteral("--verify=") + path}}};
        }
        return {{QStringLiteral("check-hash"), ExtensionText::checkHash(),
                 ExtensionText::checkHashTip(), openProgramArguments(path)}};
    }
    return {{QStringLiteral("make-list"), ExtensionText::makeList(), ExtensionText::makeListTip(),
             QStringList{kProgram, QStringLiteral("--")} + paths}};
}

QStringList openProgramArguments(const QString& path) {
    return {kProgram, QStringLiteral("--"), path};
}

bool launchProgram(const QStringList& argv, QString* error) {
    const auto fail = [error](int reason) {
        if (error) {
            *error = QString::fromLocal8Bit(strerror(reason));
        }
        return false;
    };
    if (argv.isEmpty()) {
        return fail(EINVAL);
    }
    const QByteArray program = findOnPath(QFile::encodeName(argv.first()));
    if (program.isEmpty()) {
        return fail(ENOENT);
    }
    // A shell starts the program in the background and ends at once: the program is then no
    // child of the file manager, which reaps the shell here and never hears of it again.
    std::vector<QByteArray> encoded{QByteArrayLiteral("sh"), QByteArrayLiteral("-c"),
                                    QByteArrayLiteral("\"$0\" \"$@\" </dev/null &"), program};
    for (qsizetype index = 1; index < argv.size(); ++index) {
        encoded.push_back(QFile::encodeName(argv.at(index)));
    }
    std::vector<char*> pointers;
    for (QByteArray& argument : encoded) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: a signal to the file manager's process group does not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t shell = 0;
    const int spawned =
        posix_spawn(&shell, "/bin/sh", nullptr, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        return fail(spawned);
    }
    int status = 0;
    while (waitpid(shell, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}
