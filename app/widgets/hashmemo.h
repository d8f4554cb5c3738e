// A hash field: plain text that wraps anywhere, with Enter left to the window.
#pragma once

#include <QPlainTextEdit>

class HashMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit HashMemo(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
