// Helpers of the verify window tests: the verdict colours, values of small texts, and the
// window's list and labels by name.
#pragma once

#include <QColor>
#include <QCryptographicHash>
#include <QLabel>
#include <QTreeView>

#include "verifywindow.h"
#include "window_probe.h"

namespace verifyprobe {

inline const QColor kGreen(0x33, 0xDD, 0x33);
inline const QColor kRed(0xDC, 0x33, 0x33);
inline const QColor kYellow(0xEE, 0xEE, 0x33);

inline QByteArray Sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

inline QTreeView* List(const VerifyWindow& window) {
    return Child<QTreeView>(window, "VerifyList");
}

inline QColor LabelColour(const VerifyWindow& window, const char* name) {
    return Child<QLabel>(window, name)->palette().color(QPalette::WindowText);
}

}  // namespace verifyprobe
