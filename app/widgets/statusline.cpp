/*
 * Works out the elided text anew from the text, font and width on each call, so painting and the
 * tooltip agree after a resize.
 */
#include "statusline.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QString StatusLine::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), shownText());
}

bool StatusLine::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && isElided()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The label's own tooltip may begin with the whole text already.
        QString tip = toolTip();
        // With text T, an own tooltip D becomes T, a line break and D; one that starts with T is
        // shown unchanged, so T is not repeated.
        if (!tip.startsWith(text())) {
            tip = tip.isEmpty() ? text() : text() + QLatin1Char('\n') + tip;
        }
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QLabel::event(event);
}
