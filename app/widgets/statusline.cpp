#include "statusline.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <vector>

namespace {

const QString kDash = QStringLiteral(" — ");

// Characters that end a name in a status text.
bool endsName(QChar c) {
    static const QString separators = QStringLiteral(" （）「」、・:");
    return c.isSpace() || separators.contains(c);
}

// A name the line may shorten: a file name or path, long enough for its middle to go.
bool isShortenable(QStringView name) {
    constexpr qsizetype kShortestShortened = 16;
    return name.size() >= kShortestShortened &&
           (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char('/')));
}

struct Name {
    qsizetype start = 0;
    qsizetype length = 0;
    int width = 0;  // the width it is given; its natural width at first
    bool shortened = false;
};

std::vector<Name> shortenableNames(const QString& text, const QFontMetrics& metrics) {
    std::vector<Name> names;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || endsName(text.at(i))) {
            const QStringView name = QStringView(text).mid(start, i - start);
            if (isShortenable(name)) {
                names.push_back({start, name.size(), metrics.horizontalAdvance(name.toString())});
            }
            start = i + 1;
        }
    }
    return names;
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void StatusLine::setFirstLineReserve(int pixels) {
    firstLineReserve_ = std::max(0, pixels);
    update();
}

int StatusLine::lineCapacity() const {
    // A little over the pixel size is enough for a line: the line spacing of some CJK faces
    // adds room that two lines of a status do not need.
    int needed = fontMetrics().height();
    if (font().pixelSize() > 0) {
        needed = std::min(needed, font().pixelSize() + 2);
    }
    return std::max(1, contentsRect().height() / std::max(1, needed));
}

int StatusLine::lineStep() const {
    return contentsRect().height() / lineCapacity();
}

int StatusLine::lineWidth(int line) const {
    const int width = contentsRect().width();
    return line == 0 ? std::max(0, width - firstLineReserve_) : width;
}

QStringList StatusLine::wrap(const QString& text, int firstLine, bool cutAtEnd) const {
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int capacity = lineCapacity();
    const auto trimmedEnd = [](QString line) {
        while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator)) {
            line.chop(1);
        }
        return line;
    };
    QStringList lines;
    bool fits = true;
    layout.beginLayout();
    for (int line = firstLine;; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid()) {
            break;
        }
        if (line >= capacity) {
            fits = false;
            break;
        }
        textLine.setLineWidth(lineWidth(line));
        const bool last = line + 1 == capacity;
        QString shown = trimmedEnd(
            laidOut.mid(textLine.textStart(), last && cutAtEnd ? -1 : textLine.textLength()));
        if (fontMetrics().horizontalAdvance(shown) > lineWidth(line)) {
            if (!(last && cutAtEnd)) {
                fits = false;
                break;
            }
            shown = fontMetrics().elidedText(shown.replace(QChar::LineSeparator, QLatin1Char(' ')),
                                             Qt::ElideRight, lineWidth(line));
        }
        lines << shown;
        if (last && cutAtEnd) {
            break;
        }
    }
    layout.endLayout();
    return fits ? lines : QStringList();
}

QStringList StatusLine::breakAtPause(const QString& text, bool cutAtEnd) const {
    if (lineCapacity() < 2) {
        return {};
    }
    // Where the text pauses: at " — ", which the break replaces, else before the last opening
    // bracket that leaves a head short enough for the first line, else at a blank.
    struct Pause {
        qsizetype at;
        qsizetype dropped;
    };
    QList<Pause> pauses;
    if (const qsizetype dash = text.indexOf(kDash); dash > 0) {
        pauses.append({dash, kDash.size()});
    }
    for (qsizetype bracket = text.lastIndexOf(QChar(0xFF08)); bracket > 0;
         bracket = text.lastIndexOf(QChar(0xFF08), bracket - 1)) {
        pauses.append({bracket, 0});
    }
    // Else at the last blank that leaves a head short enough, so that a progress text keeps its
    // figures whole ("残り51秒" is not split before "秒").
    for (qsizetype blank = text.lastIndexOf(QLatin1Char(' ')); blank > 0;
         blank = text.lastIndexOf(QLatin1Char(' '), blank - 1)) {
        pauses.append({blank, 1});
    }
    for (const Pause& pause : pauses) {
        const QString head = text.left(pause.at);
        if (fontMetrics().horizontalAdvance(head) > lineWidth(0)) {
            continue;
        }
        const QStringList rest = wrap(text.mid(pause.at + pause.dropped), 1, cutAtEnd);
        if (!rest.isEmpty()) {
            return QStringList{head} + rest;
        }
    }
    return {};
}

StatusLine::Layout StatusLine::layOut() const {
    const QString whole = text();
    if (whole.isEmpty()) {
        return {};
    }
    const QFontMetrics metrics = fontMetrics();
    const auto fit = [&](const QString& text) -> QStringList {
        if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= lineWidth(0)) {
            return {text};
        }
        const QStringList atPause = breakAtPause(text, false);
        return atPause.isEmpty() ? wrap(text, 0, false) : atPause;
    };

    // Shortens the widest name a quarter at a time, down to a few characters each side.
    std::vector<Name> names = shortenableNames(whole, metrics);
    const int narrowest = metrics.horizontalAdvance(QStringLiteral("abcdefghijkl…"));
    QString shown;
    for (;;) {
        shown.clear();
        qsizetype from = 0;
        for (const Name& name : names) {
            shown += QStringView(whole).mid(from, name.start - from);
            shown += name.shortened ? metrics.elidedText(whole.mid(name.start, name.length),
                                                         Qt::ElideMiddle, name.width)
                                    : whole.mid(name.start, name.length);
            from = name.start + name.length;
        }
        shown += QStringView(whole).mid(from);
        const QStringList lines = fit(shown);
        if (!lines.isEmpty()) {
            Layout layout{lines, {}};
            for (const Name& name : names) {
                if (name.shortened) {
                    layout.shortened << whole.mid(name.start, name.length);
                }
            }
            return layout;
        }
        const auto widest =
            std::max_element(names.begin(), names.end(),
                             [](const Name& a, const Name& b) { return a.width < b.width; });
        if (widest == names.end() || widest->width <= narrowest) {
            break;
        }
        widest->width = std::max(narrowest, widest->width * 3 / 4);
        widest->shortened = true;
    }

    // More words than the lines hold, names shortened as far as they go: as many lines as fit,
    // the last one cut at its end, and the whole text in the tooltip.
    const QStringList atPause = breakAtPause(shown, true);
    return {atPause.isEmpty() ? wrap(shown, 0, true) : atPause, {whole}};
}

QList<StatusLine::ShownLine> StatusLine::shownLines() const {
    const QRect area = contentsRect();
    const int step = lineStep();
    QList<ShownLine> shown;
    const QStringList lines = layOut().lines;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const int index = int(line);
        shown.append({lines.at(line),
                      QRect(area.left(), area.top() + index * step, lineWidth(index), step)});
    }
    return shown;
}

QStringList StatusLine::shortenedNames() const {
    return layOut().shortened;
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    for (const ShownLine& line : shownLines()) {
        painter.drawText(line.place, Qt::AlignLeft | Qt::AlignVCenter, line.text);
    }
}

bool StatusLine::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QStringList shortened = shortenedNames();
        if (!shortened.isEmpty()) {
            // What the lines could not show in full, after the label's own tooltip.
            QStringList tip;
            if (!toolTip().isEmpty()) {
                tip << toolTip();
            }
            for (const QString& name : shortened) {
                if (!toolTip().contains(name)) {
                    tip << name;
                }
            }
            const auto* help = static_cast<QHelpEvent*>(event);
            QToolTip::showText(help->globalPos(), tip.join(QLatin1Char('\n')), this);
            return true;
        }
    }
    return QLabel::event(event);
}
