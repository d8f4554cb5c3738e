/*
 * Paints the window's pictures with QPainter at run time, so that no image files are needed for
 * them. The helpers in the unnamed namespace draw faces, glyphs and the program icon; the Artwork
 * methods choose sizes, colours and states and hand back finished pixmaps. Nothing is cached: each
 * call paints afresh. Sizes and coordinates are fixed pixels, except for the program icon, which
 * scales. Where a list is returned, only the position of a picture tells which state it shows. As
 * with any QPixmap, the GUI application object must exist first.
 */
#include "artwork.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>

#include "uifont.h"

namespace {

// One palette for every picture, so the window reads as one piece.
const QColor kGroundTop(0x3A, 0x3B, 0x42);
const QColor kGroundBottom(0x26, 0x27, 0x2C);
// An accent ties an icon to its action: run, open, compare and config use theirs for both the icon
// and the lit button face. The stop accent colours only its icon, and the run accent also fills
// the badge of the program icon.
const QColor kRunAccent(0x3F, 0xCF, 0x7A);
const QColor kStopAccent(0xF0, 0x52, 0x4A);
const QColor kOpenAccent(0xF0, 0xB3, 0x41);
const QColor kCompareAccent(0x4F, 0xA8, 0xFF);
const QColor kConfigAccent(0xA4, 0x8B, 0xFF);
const QColor kGlyph(0xC4, 0xC6, 0xD0);

// A new QPixmap has undefined contents, so pictures that leave part of their area unpainted must
// start from here.
QPixmap blank(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Render hints belong to one painter and have to be set again for each new one. Pictures made only
// of whole-pixel rectangles do without them.
void antialiased(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// `shareOfB` runs from 0 (all `a`) to 1 (all `b`); the result is opaque. Mixing 0.30 of the run
// accent into the top ground takes green from 59 towards 207: 59 + 148 * 0.30 is about 103.
QColor mix(const QColor& a, const QColor& b, double shareOfB) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * shareOfB,
                            a.greenF() + (b.greenF() - a.greenF()) * shareOfB,
                            a.blueF() + (b.blueF() - a.blueF()) * shareOfB);
}

// The pixmap is not cleared first, so both colours must be opaque: the gradient then covers every
// pixel.
QPixmap verticalGradient(int width, int height, const QColor& top, const QColor& bottom) {
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

// A big button face: a dark ground, lit by the accent when the pointer is over it.
QPixmap buttonFace(const QColor& accent, bool lit, bool pressed) {
    QPixmap pixmap(120, 40);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, 40);
    // Pressed takes precedence over lit for the ground. It also turns the gradient round, with the
    // darker colour on top, which makes the face look sunken.
    if (pressed) {
        gradient.setColorAt(0, kGroundBottom.darker(115));
        gradient.setColorAt(1, kGroundTop.darker(110));
    } else if (lit) {
        gradient.setColorAt(0, mix(kGroundTop, accent, 0.30));
        gradient.setColorAt(1, mix(kGroundBottom, accent, 0.12));
    } else {
        gradient.setColorAt(0, kGroundTop);
        gradient.setColorAt(1, kGroundBottom);
    }
    painter.fillRect(pixmap.rect(), gradient);
    if (lit) {
        // The glow is centred at x 24 with radius 44, so it has faded out by x 68 and leaves the
        // right part of the face alone. Its outer colour is the accent with alpha 0, so only the
        // opacity falls off and the hue stays.
        QRadialGradient glow(24, 20, 44);
        QColor inner = accent;
        inner.setAlpha(70);
        QColor outer = accent;
        outer.setAlpha(0);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        painter.fillRect(pixmap.rect(), glow);
        painter.fillRect(QRect(0, 0, 3, 40), accent);
    }
    // The edge lines come last so that they lie over the glow and the accent bar: a light line on
    // top, dark ones at the bottom and on the right. The top line is fainter on a pressed face.
    painter.fillRect(QRect(0, 0, 120, 1), QColor(255, 255, 255, pressed ? 10 : 30));
    painter.fillRect(QRect(0, 39, 120, 1), QColor(0x14, 0x15, 0x18));
    painter.fillRect(QRect(119, 0, 1, 40), QColor(0x18, 0x19, 0x1C));
    return pixmap;
}

// `box` is the board alone; the clip rises 1.5 above it, so leave room there. For the box at (12,
// 5) sized 10 by 12 the clip spans x 14.5 to 19.5 and y 3.5 to 6.5. The painter keeps the pen and
// brush set here.
void drawClipboard(QPainter& painter, const QRectF& box, const QColor& colour) {
    painter.setPen(QPen(colour, 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 1.5, 1.5);
    const QRectF clip(box.center().x() - 2.5, box.top() - 1.5, 5, 3);
    painter.setBrush(colour);
    painter.drawRoundedRect(clip, 1, 1);
}

// The second sheet is filled and drawn later, so it hides the corner of the first that it
// overlaps. Together they take 10 by 12 from `origin`, before the pen's width.
void drawSheets(QPainter& painter, const QPointF& origin, const QColor& colour) {
    painter.setPen(QPen(colour, 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(origin.x(), origin.y(), 7, 9), 1, 1);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(origin.x() + 3, origin.y() + 3, 7, 9), 1, 1);
}

// `from` and `to` must differ, since their distance is a divisor. The head is two strokes from the
// tip, 3.2 back along the shaft and 3 to either side: an arrow from (26, 11) to (37, 11) has
// direction (1, 0), and its strokes end at (33.8, 14) and (33.8, 8).
void drawArrow(QPainter& painter, const QPointF& from, const QPointF& to, const QColor& colour) {
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
    const QPointF direction = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF normal(-direction.y(), direction.x());
    const QPointF back = to - direction * 3.2;
    painter.drawLine(to, back + normal * 3.0);
    painter.drawLine(to, back - normal * 3.0);
}

// A small button: the glyph alone on a transparent ground, or on a lit pad when hovered.
enum class SmallGlyph { CopyDown, FromClipboard, ToClipboard };

QPixmap smallButton(SmallGlyph glyph, bool hovered) {
    QPixmap pixmap = blank(48, 20);
    QPainter painter(&pixmap);
    antialiased(painter);
    const QColor ink = hovered ? QColor(Qt::white) : kGlyph;
    if (hovered) {
        painter.setPen(QPen(QColor(0x70, 0x73, 0x80), 1));
        painter.setBrush(QColor(0x4A, 0x4C, 0x56));
        // The half-pixel offset puts the 1-pixel outline exactly on the outermost pixels; on whole
        // coordinates antialiasing would smear it over two.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 47, 19), 4, 4);
    } else {
        painter.setPen(QPen(QColor(255, 255, 255, 45), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(0.5, 0.5, 47, 19), 4, 4);
    }
    // Only ink and pad depend on hovering; the glyph's coordinates do not, so it stays still when
    // the two pictures are exchanged. The arrow leaves the clipboard on its right for
    // FromClipboard and runs towards it from the left for ToClipboard.
    switch (glyph) {
        case SmallGlyph::CopyDown:
            drawSheets(painter, QPointF(13, 4), ink);
            drawArrow(painter, QPointF(31, 4), QPointF(31, 16), ink);
            break;
        case SmallGlyph::FromClipboard:
            drawClipboard(painter, QRectF(12, 5, 10, 12), ink);
            drawArrow(painter, QPointF(26, 11), QPointF(37, 11), ink);
            break;
        case SmallGlyph::ToClipboard:
            drawArrow(painter, QPointF(11, 11), QPointF(22, 11), ink);
            drawClipboard(painter, QRectF(26, 5, 10, 12), ink);
            break;
    }
    return pixmap;
}

QPixmap toggle(bool pointsUp) {
    QPixmap pixmap = blank(20, 18);
    QPainter painter(&pixmap);
    antialiased(painter);
    painter.setPen(QPen(QColor(0x5A, 0x5C, 0x66), 1));
    QLinearGradient gradient(0, 0, 0, 18);
    gradient.setColorAt(0, QColor(0x4A, 0x4C, 0x55));
    gradient.setColorAt(1, QColor(0x33, 0x34, 0x3A));
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0.5, 1.5, 19, 15), 3, 3);
    painter.setPen(QPen(QColor(0xE6, 0xE8, 0xF0), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath chevron;
    // y grows downwards, so the chevron pointing up has its middle point at the smaller y, 7
    // against 11.
    if (pointsUp) {
        chevron.moveTo(6, 11);
        chevron.lineTo(10, 7);
        chevron.lineTo(14, 11);
    } else {
        chevron.moveTo(6, 7);
        chevron.lineTo(10, 11);
        chevron.lineTo(14, 7);
    }
    // drawPath() also fills an open path as if it were closed. With the pad's gradient still set,
    // the chevron would become a filled triangle.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
    return pixmap;
}

// The program icon on a 64-unit grid, scaled to any size: a tile with a hash sign and a
// check badge, "this file's digest checks out".
void drawProgramIcon(QPainter& painter, int size) {
    antialiased(painter);
    // The divisor is a double on purpose: 16 / 64.0 is 0.25, where integer division would give 0.
    // The scale stays on the painter, so a caller that goes on drawing has to save and restore it.
    painter.scale(size / 64.0, size / 64.0);
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x4C, 0x8D, 0xF6));
    tile.setColorAt(1, QColor(0x23, 0x4F, 0xB8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);
    painter.setPen(QPen(QColor(255, 255, 255, 235), 6.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(24, 12), QPointF(20, 48));
    painter.drawLine(QPointF(38, 12), QPointF(34, 48));
    painter.drawLine(QPointF(12, 23), QPointF(46, 23));
    painter.drawLine(QPointF(10, 37), QPointF(44, 37));
    // The badge is painted after the hash sign and covers its lower right end. With radius 14
    // around 46 and half the 3-unit pen it reaches 61.5, just inside the tile's edge at 62.
    painter.setPen(QPen(QColor(0x1B, 0x3A, 0x86), 3));
    painter.setBrush(kRunAccent);
    painter.drawEllipse(QPointF(46, 46), 14, 14);
    painter.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath check;
    check.moveTo(39, 46);
    check.lineTo(44.5, 51.5);
    check.lineTo(53.5, 40.5);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
}

}  // namespace

// Order of the list: 0 pressed, 1 at rest, then the lit faces for run, open, compare and config.
// The first two are not lit, so the accent passed for them has no effect.
QList<QPixmap> Artwork::buttonBackgrounds() {
    const QColor neutral = kGlyph;
    return {buttonFace(neutral, false, true),        buttonFace(neutral, false, false),
            buttonFace(kRunAccent, true, false),     buttonFace(kOpenAccent, true, false),
            buttonFace(kCompareAccent, true, false), buttonFace(kConfigAccent, true, false)};
}

QPixmap Artwork::runIcon() {
    QPixmap pixmap = blank(24, 24);
    QPainter painter(&pixmap);
    antialiased(painter);
    painter.setPen(QPen(kRunAccent.darker(140), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(kRunAccent);
    // The points lie evenly about y 12, the middle of the picture. The round joins of the pen
    // soften the three corners.
    painter.drawPolygon(QPolygonF({{7, 4.5}, {20, 12}, {7, 19.5}}));
    return pixmap;
}

QPixmap Artwork::stopIcon() {
    QPixmap pixmap = blank(24, 24);
    QPainter painter(&pixmap);
    antialiased(painter);
    painter.setPen(QPen(kStopAccent.darker(140), 1.2));
    painter.setBrush(kStopAccent);
    // 5.5 + 13 leaves 5.5 on the far side, so the square is centred in the 24 pixels.
    painter.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 2.5, 2.5);
    return pixmap;
}

QPixmap Artwork::openIcon() {
    QPixmap pixmap = blank(24, 24);
    QPainter painter(&pixmap);
    antialiased(painter);
    // The folder's darker back is painted first and the front over it. Both end in the same two
    // bottom corners, (2.5, 19) and (20.5, 19), while the front's top edge is shifted right so
    // that it seems to tip open. Without a pen no outline shows where they meet.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kOpenAccent.darker(135));
    painter.drawPolygon(QPolygonF({{2.5, 6}, {9, 6}, {11, 8}, {20.5, 8}, {20.5, 19}, {2.5, 19}}));
    painter.setBrush(kOpenAccent);
    painter.drawPolygon(QPolygonF({{5, 11}, {22.5, 11}, {20.5, 19}, {2.5, 19}}));
    return pixmap;
}

QPixmap Artwork::compareIcon() {
    QPixmap pixmap = blank(24, 24);
    QPainter painter(&pixmap);
    antialiased(painter);
    painter.setPen(QPen(kCompareAccent, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(2.5, 4.5, 8, 15), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(13.5, 4.5, 8, 15), 1.5, 1.5);
    painter.setPen(QPen(kCompareAccent, 1.2));
    // Text lines at y 8.5, 11.5 and 14.5; the right page repeats the left one 11 pixels further
    // on.
    for (int row = 0; row < 3; ++row) {
        painter.drawLine(QPointF(4.5, 8.5 + 3 * row), QPointF(8.5, 8.5 + 3 * row));
        painter.drawLine(QPointF(15.5, 8.5 + 3 * row), QPointF(19.5, 8.5 + 3 * row));
    }
    // The two white strokes form an equals sign across the gap between the pages, x 10.5 to 13.5.
    // They come last so that their round caps lie over the page borders.
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10.5, 10.5), QPointF(13.5, 10.5));
    painter.drawLine(QPointF(10.5, 13.5), QPointF(13.5, 13.5));
    return pixmap;
}

QPixmap Artwork::configIcon() {
    QPixmap pixmap = blank(24, 24);
    QPainter painter(&pixmap);
    antialiased(painter);
    // The origin moves to the centre of the picture because the rotation of the teeth below turns
    // about (0, 0).
    painter.translate(12, 12);
    QPainterPath gear;
    constexpr int kTeeth = 8;
    for (int tooth = 0; tooth < kTeeth; ++tooth) {
        QPainterPath toothPath;
        toothPath.addRoundedRect(QRectF(-2.2, -10.5, 4.4, 5), 1, 1);
        // One upright tooth is turned in steps of 360 / 8 = 45 degrees, so tooth 3 stands at 135.
        // Its inner end, 5.5 from the centre, lies within the disc of radius 7.5 and leaves no
        // gap.
        gear.addPath(QTransform().rotate(360.0 * tooth / kTeeth).map(toothPath));
    }
    gear.addEllipse(QPointF(0, 0), 7.5, 7.5);
    // Joins teeth and disc into one outline. Without this the pen would trace the edges inside the
    // gear, and the path's default odd-even fill would leave the overlaps empty.
    gear = gear.simplified();
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), 3, 3);
    painter.setPen(QPen(kConfigAccent.darker(150), 1));
    painter.setBrush(kConfigAccent);
    // The hole is cut out of the path instead of painted over, so whatever lies behind the icon
    // shows through it.
    painter.drawPath(gear.subtracted(hole));
    return pixmap;
}

// Two pictures for each glyph, idle and then hovered, in the order of SmallGlyph: glyph g is at 2
// * g and 2 * g + 1, so the hovered ToClipboard is number 5.
QList<QPixmap> Artwork::smallButtons() {
    return {
        smallButton(SmallGlyph::CopyDown, false),      smallButton(SmallGlyph::CopyDown, true),
        smallButton(SmallGlyph::FromClipboard, false), smallButton(SmallGlyph::FromClipboard, true),
        smallButton(SmallGlyph::ToClipboard, false),   smallButton(SmallGlyph::ToClipboard, true)};
}

// 0 points down, 1 points up.
QList<QPixmap> Artwork::toggleImages() {
    return {toggle(false), toggle(true)};
}

QPixmap Artwork::workBackground() {
    QPixmap pixmap = verticalGradient(600, 175, QColor(0x35, 0x36, 0x3D), QColor(0x2B, 0x2C, 0x31));
    QPainter painter(&pixmap);
    antialiased(painter);
    painter.setPen(QPen(QColor(255, 255, 255, 7), 1));
    // Faint diagonals, each rising 175 over a width of 175. The first starts at x -175 and ends in
    // the top left corner; starting at 0 would leave the triangle on the left without lines.
    for (int x = -175; x < 600; x += 14) {
        painter.drawLine(QPointF(x, 175), QPointF(x + 175, 0));
    }
    // A weak light from the top edge near the right: around x 560 with radius 260 it is gone by x
    // 300.
    QRadialGradient light(560, 0, 260);
    light.setColorAt(0, QColor(0x4F, 0xA8, 0xFF, 26));
    light.setColorAt(1, QColor(0x4F, 0xA8, 0xFF, 0));
    painter.fillRect(pixmap.rect(), light);
    return pixmap;
}

QPixmap Artwork::buttonColumnBackground() {
    QPixmap pixmap = verticalGradient(120, 176, QColor(0x2A, 0x2B, 0x30), QColor(0x1F, 0x20, 0x24));
    QPainter painter(&pixmap);
    // A dark line closes the column on the right, at the same x, 119, where buttonFace() draws the
    // edge of each button.
    painter.fillRect(QRect(119, 0, 1, 176), QColor(0x15, 0x16, 0x19));
    return pixmap;
}

QPixmap Artwork::toggleStripBackground() {
    QPixmap pixmap = verticalGradient(811, 18, QColor(0x30, 0x31, 0x37), QColor(0x22, 0x23, 0x27));
    QPainter painter(&pixmap);
    painter.fillRect(QRect(0, 0, 811, 1), QColor(0x48, 0x4A, 0x52));
    painter.fillRect(QRect(0, 17, 811, 1), QColor(0x17, 0x18, 0x1B));
    // Two pairs of grip lines, x 290 to 340 and 372 to 422, with 32 pixels left free between them.
    for (int y : {7, 10}) {
        painter.fillRect(QRect(290, y, 50, 1), QColor(255, 255, 255, 18));
        painter.fillRect(QRect(372, y, 50, 1), QColor(255, 255, 255, 18));
    }
    return pixmap;
}

QPixmap Artwork::statusBarStrip() {
    QPixmap pixmap = verticalGradient(810, 9, QColor(0x3E, 0x40, 0x48), QColor(0x2A, 0x2B, 0x30));
    QPainter painter(&pixmap);
    // The accent line along the top fades to the right: alpha 150 at the left end, 40 at x 486
    // (0.6 of 810) and 0 at the right end.
    QLinearGradient accent(0, 0, 810, 0);
    accent.setColorAt(0, QColor(0x4F, 0xA8, 0xFF, 150));
    accent.setColorAt(0.6, QColor(0x4F, 0xA8, 0xFF, 40));
    accent.setColorAt(1, QColor(0x4F, 0xA8, 0xFF, 0));
    painter.fillRect(QRect(0, 0, 810, 1), accent);
    return pixmap;
}

QPixmap Artwork::statusBackground() {
    return verticalGradient(810, 21, QColor(0x2A, 0x2B, 0x30), QColor(0x1D, 0x1E, 0x22));
}

QPixmap Artwork::aboutBackground() {
    QPixmap pixmap = verticalGradient(380, 180, QColor(0x2A, 0x2D, 0x36), QColor(0x16, 0x18, 0x1D));
    QPainter painter(&pixmap);
    antialiased(painter);
    // Opacity, offset and the scale that drawProgramIcon() leaves behind must not reach the rule
    // and the name below, hence save() and restore(). At 150 pixels from (250, 60) the icon runs
    // past the right and bottom edges, so the faint picture is cut off there.
    painter.save();
    painter.setOpacity(0.07);
    painter.translate(250, 60);
    drawProgramIcon(painter, 150);
    painter.restore();
    painter.fillRect(QRect(20, 80, 340, 1), QColor(255, 255, 255, 40));
    painter.setPen(Qt::white);
    painter.setFont(UiFont::make(24, true));
    // The name is part of the picture and does not pass through tr(). The rectangle limits it to
    // 190 pixels, so a wider font or longer name needs a wider one.
    painter.drawText(QRect(68, 30, 190, 36), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Sumwise"));
    return pixmap;
}

// `size` is the edge length in pixels and must be above 0, as there is nothing to paint on
// otherwise.
QPixmap Artwork::programIconPixmap(int size) {
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    drawProgramIcon(painter, size);
    return pixmap;
}

// Each size is drawn anew from the 64-unit grid instead of shrinking one picture, which keeps the
// edges sharp. QIcon scales its pixmaps down but not up, so 256 is the largest it can give.
QIcon Artwork::programIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(programIconPixmap(size));
    }
    return icon;
}
