// One of the four big buttons: a 120 x 40 panel with a background picture, a title and a
// 24 x 24 icon. A click anywhere on it is a click on the button; while the pointer is over
// any part of it, the background shows the button's own lit picture.
#pragma once

#include <QFrame>
#include <QList>
#include <QPixmap>

class QLabel;

class BigButton : public QFrame {
    Q_OBJECT
public:
    // `backgrounds` is the shared list of faces: index 1 at rest, `hoverIndex` under the pointer.
    BigButton(const QString& panelName, const QString& backgroundName, const QString& titleName,
              const QString& title, const QList<QPixmap>& backgrounds, int hoverIndex,
              QWidget* parent);

    // Adds an icon at the icon place; several icons share it and are shown one at a time.
    QLabel* AddIcon(const QString& name, const QPixmap& icon);
    QLabel* Title() const { return title_; }
    QLabel* Background() const { return background_; }
    // The index in the list of faces that the background shows now.
    int BackgroundIndex() const { return backgroundIndex_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowBackground(int index);

    QList<QPixmap> backgrounds_;
    int hoverIndex_;
    int backgroundIndex_ = 1;
    bool pressed_ = false;
    QLabel* background_;
    QLabel* title_;
};
