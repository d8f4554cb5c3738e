// The status line: a label that keeps its whole text (text(), accessibility) and draws it in as
// many lines as its height holds, so that a verdict and what qualifies it stay readable in the
// window. A text broken at " — " puts what follows on the next line. Only when the lines cannot
// hold the text are names with a dot or a slash in them (files, paths) shortened in the middle;
// words are never cut. The tooltip is the label's own, followed by the shortened names in full.
#pragma once

#include <QLabel>
#include <QList>
#include <QRect>
#include <QStringList>

class StatusLine : public QLabel {
    Q_OBJECT
public:
    // A line as drawn and where, in the label's coordinates.
    struct ShownLine {
        QString text;
        QRect place;
    };

    explicit StatusLine(QWidget* parent = nullptr);

    // Room kept free at the right of the first line, for a control placed beside it.
    void setFirstLineReserve(int pixels);
    int firstLineReserve() const { return firstLineReserve_; }

    QList<ShownLine> shownLines() const;
    // The lines as drawn, joined by line breaks.
    QString shownText() const;
    // Names that had to be shortened to fit, in full.
    QStringList shortenedNames() const;
    bool isElided() const { return !shortenedNames().isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        QStringList shortened;
    };

    Layout layOut() const;
    // `text` broken into lines of the label's widths from line `firstLine` on, or empty when it
    // needs more lines than are left.
    QStringList wrap(const QString& text, int firstLine) const;
    // The part before " — " alone on the first line, the rest below; empty when that won't fit.
    QStringList breakAtDash(const QString& text) const;
    int lineStep() const;
    int lineCapacity() const;
    int lineWidth(int line) const;

    int firstLineReserve_ = 0;
};
