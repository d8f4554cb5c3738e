// The about box: version, rights notice, and the project's two pages and support address,
// each opened by the desktop when clicked.
#pragma once

#include <QDialog>

class QLabel;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    void HomepageClick();
    void Homepage2Click();
    void Label4Click();
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* homepage_;
    QLabel* homepage2_;
    QLabel* email_;
};
