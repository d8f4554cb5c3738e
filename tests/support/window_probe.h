// Helpers of the main window tests: controls by name, files, the status line, a shown window,
// and how long to wait for anything the window does through the event loop.
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "mainwindow.h"
#include "patience.h"

using testsupport::kPatienceMs;

// A missing control means the test no longer matches the window's layout, so stop at once.
template <typename T>
T* Child(const QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("no control named %s", name);
    }
    return child;
}

// Works in `folder`, with settings read and written under it instead of the user's own, so that
// neither the user's settings change what is tested nor the tests change them.
inline bool WorkIn(const QTemporaryDir& folder) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("xdg"))));
    return folder.isValid() && QDir::setCurrent(folder.path());
}

// Writes `content` to the file `name` and gives its absolute path.
inline QString WriteFile(const QString& name, const QByteArray& content) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(name));
    }
    return QFileInfo(file).absoluteFilePath();
}

inline QString StatusText(const MainWindow& window) {
    return Child<QLabel>(window, "ResultText")->text();
}

inline QColor StatusColour(const MainWindow& window) {
    return Child<QLabel>(window, "ResultText")->palette().color(QPalette::WindowText);
}

inline std::unique_ptr<MainWindow> ShownWindow() {
    auto window = std::make_unique<MainWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), kPatienceMs)) {
        qWarning("window not exposed");
    }
    return window;
}
