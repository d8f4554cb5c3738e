// The about box: version, rights notice, and the project's two pages and support address,
// each opened by the desktop when clicked.
#pragma once

#include <QDialog>

class QLabel;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

public slots:
    // Each opens the address its label shows; the desktop decides what opens it, and an
    // address nothing handles is ignored.
    void openHomepage();
    void openHomepage2();
    void writeEmail();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* homepage_;
    QLabel* homepage2_;
    QLabel* email_;
};
