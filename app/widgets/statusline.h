// The status line: a label that keeps its whole text (text(), accessibility) but draws a text
// too long for it with an ellipsis in the middle, so that both the verdict at the start and the
// file name at the end stay in view; the whole text is then shown as the tooltip, above the
// label's own tooltip.
#pragma once

#include <QLabel>

class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    // The text as drawn: text() itself when it fits, else elided in the middle.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
