#include "aboutbox.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "artwork.h"
#include "uifont.h"

// The addresses and the rights notice are settings of the build (see app/CMakeLists.txt).
#ifndef SUMWISE_HOMEPAGE
#error "SUMWISE_HOMEPAGE must be defined by the build"
#endif

namespace {

QLabel* MakeLabel(const QString& name, const QString& text, const QPoint& place, int pixelSize,
                  bool bold, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(UiFont::Make(pixelSize, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->move(place);
    label->adjustSize();
    return label;
}

QLabel* MakeLink(const QString& name, const QString& text, const QPoint& place,
                 const QColor& colour, QWidget* parent) {
    QLabel* label = MakeLabel(name, text, place, 13, true, colour, parent);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(380, 180);
    setFont(UiFont::Make(12));
    setWindowIcon(Artwork::ProgramIcon());

    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("BackGround"));
    background->setGeometry(0, 0, 380, 180);
    background->setPixmap(Artwork::AboutBackground());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setGeometry(24, 32, 32, 32);
    icon->setScaledContents(true);
    icon->setPixmap(Artwork::ProgramIconPixmap(64));

    MakeLabel(QStringLiteral("Version"), QStringLiteral("Ver.0.510"), {272, 52}, 13, false,
              Qt::white, this);
    MakeLabel(QStringLiteral("Label3"), QStringLiteral(SUMWISE_RIGHTS), {56, 91}, 12, true,
              Qt::white, this);
    // A light blue: pure blue cannot be read on the dark background.
    const QColor linkBlue(0x5A, 0x9C, 0xFF);
    homepage_ = MakeLink(QStringLiteral("Homepage"), QStringLiteral(SUMWISE_HOMEPAGE), {56, 109},
                         linkBlue, this);
    homepage2_ = MakeLink(QStringLiteral("Label5"), QStringLiteral(SUMWISE_HOMEPAGE2), {56, 128},
                          linkBlue, this);
    email_ = MakeLink(QStringLiteral("Label4"), QStringLiteral(SUMWISE_EMAIL).toUpper(), {56, 159},
                      QColor(0x77, 0x77, 0xFF), this);
    for (QLabel* link : {homepage_, homepage2_, email_}) {
        link->installEventFilter(this);
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // The button moves right, up to the margin, rather than cover the end of a long address.
    const int buttonX = std::clamp(email_->geometry().right() + 8, 275, 380 - 65 - 8);
    ok->setGeometry(buttonX, 157, 65, 21);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TForm2::Button1Click);
}

// Each label opens exactly the address it shows; the desktop decides what opens it, and an
// address nothing handles is ignored.
void TForm2::HomepageClick() {
    QDesktopServices::openUrl(QUrl(homepage_->text()));
}

void TForm2::Homepage2Click() {
    QDesktopServices::openUrl(QUrl(homepage2_->text()));
}

void TForm2::Label4Click() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + email_->text().toLower()));
}

void TForm2::Button1Click() {
    accept();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == homepage_) {
            HomepageClick();
        } else if (watched == homepage2_) {
            Homepage2Click();
        } else if (watched == email_) {
            Label4Click();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}
