// Lets QCOMPARE print Settings and QTest data columns hold them.
#pragma once

#include <QMetaType>
#include <QString>
#include <QtTest>

#include "settings.h"

// Settings can travel in a QVariant once registered, which addColumn() and QFETCH need; the macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Settings)

namespace QTest {
// QCOMPARE finds this specialisation only inside namespace QTest.
template <>
inline char* toString(const Settings& s) {
    // QtTest frees the text with delete[], so qstrdup() copies it before the temporary QByteArray
    // dies.
    return qstrdup(QStringLiteral("{%1, shell %2, balloon %3, top %4, alpha %5 %6, colour %7, "
                                  "checksum files %8, signatures %9}")
                       .arg(s.defaultHash.isNull() ? QStringLiteral("<null>") : s.defaultHash)
                       .arg(s.initialShowShell)
                       .arg(s.showBalloonHint)
                       .arg(s.stayOnTop)
                       .arg(s.alphaBlend)
                       .arg(s.alphaBlendValue)
                       .arg(s.fontColor)
                       .arg(s.compareWithChecksumFiles)
                       .arg(s.checkSignatures)
                       .toUtf8()
                       .constData());
}
}  // namespace QTest
