/*
 * Both functions build a new font sized in pixels, not points, so that text fits layouts that are
 * fixed in pixels.
 */
#include "uifont.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

QFont UiFont::make(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("sans-serif")});
    // The hint guides Qt's choice only when the families listed above are not found.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont UiFont::fixedWidth(int pixelSize, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
