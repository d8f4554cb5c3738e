// A hash field: plain text that wraps anywhere; Enter adds no line but is told by
// returnPressed(), for the window to act on.
#pragma once

#include <QPlainTextEdit>

class HashMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit HashMemo(QWidget* parent = nullptr);

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
