// The status line: a label that keeps its whole text (text(), accessibility) and draws it in as
// many lines as its height holds, so that a verdict and what qualifies it stay readable in the
// window. A text that needs two lines is broken at " — " or before an opening bracket where it
// can. When the lines cannot hold it, names with a dot or a slash in them (files, paths) are
// shortened in the middle first; only words beyond all that are cut, at the text's end. The
// tooltip is the label's own, followed by what was shortened or cut, in full.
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

    QList<ShownLine> shownLines() const;
    // Names that had to be shortened to fit, in full.
    QStringList shortenedNames() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        QStringList shortened;
    };

    Layout layOut() const;
    // `text` broken into lines of the label's widths from line `firstLine` on; empty when it
    // needs more lines than are left, unless `cutAtEnd`: then the last line takes the rest, cut.
    QStringList wrap(const QString& text, int firstLine, bool cutAtEnd) const;
    // The text broken where it pauses, the head alone on the first line and the rest below;
    // empty when no such break fits.
    QStringList breakAtPause(const QString& text, bool cutAtEnd) const;
    int lineStep() const;
    int lineCapacity() const;
    int lineWidth(int line) const;

    int firstLineReserve_ = 0;
};
