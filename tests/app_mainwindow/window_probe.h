// Helpers of the main window tests: controls by name, the status line and a shown window.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "mainwindow.h"

// A missing control means the test no longer matches the window's layout, so stop at once.
template <typename T>
T* Child(const QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("no control named %s", name);
    }
    return child;
}

inline QString StatusText(const TForm1& window) {
    return Child<QLabel>(window, "ResultText")->text();
}

inline QColor StatusColour(const TForm1& window) {
    return Child<QLabel>(window, "ResultText")->palette().color(QPalette::WindowText);
}

inline std::unique_ptr<TForm1> ShownWindow() {
    auto window = std::make_unique<TForm1>(QStringList());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        qWarning("window not exposed");
    }
    return window;
}
