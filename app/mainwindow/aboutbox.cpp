/*
 * Builds a dialog of fixed size from labels placed by pixel over a painted background, which
 * already holds the program's name. The constructor makes all widgets as children of the dialog,
 * which deletes them with itself. The three address labels are kept as members: an event filter
 * turns a left click on one into a call that reads the address back from the label's text. What a
 * label shows is therefore also the data that is opened. Each time the dialog is shown it is
 * centred on the primary screen.
 */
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
#include "buildinfo.h"
#include "uifont.h"
#include "uitext.h"

namespace {

QLabel* makeLabel(const QString& name, const QString& text, const QPoint& place, int pixelSize,
                  bool bold, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(UiFont::make(pixelSize, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->move(place);
    // A label outside a layout does not size itself. This must follow setFont(), and the OK
    // button's place depends on the width it gives.
    label->adjustSize();
    return label;
}

QLabel* makeLink(const QString& name, const QString& text, const QPoint& place,
                 const QColor& colour, QWidget* parent) {
    QLabel* label = makeLabel(name, text, place, 13, true, colour, parent);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(UiText::aboutTitle());
    setFixedSize(380, 180);
    setFont(UiFont::make(12));
    setWindowIcon(Artwork::programIcon());

    // Created before the other children, because later siblings are stacked above earlier ones;
    // created last, it would cover them.
    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("BackGround"));
    background->setGeometry(0, 0, 380, 180);
    background->setPixmap(Artwork::aboutBackground());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setGeometry(24, 32, 32, 32);
    icon->setScaledContents(true);
    icon->setPixmap(Artwork::programIconPixmap(64));

    makeLabel(QStringLiteral("Version"), UiText::version(QLatin1String(BuildInfo::kVersion)),
              {272, 52}, 13, false, Qt::white, this);
    makeLabel(QStringLiteral("Label3"), QString::fromUtf8(BuildInfo::kRights), {56, 91}, 12, true,
              Qt::white, this);
    // A light blue: pure blue cannot be read on the dark background.
    const QColor linkBlue(0x5A, 0x9C, 0xFF);
    homepage_ = makeLink(QStringLiteral("Homepage"), QString::fromUtf8(BuildInfo::kHomepage),
                         {56, 109}, linkBlue, this);
    homepage2_ = makeLink(QStringLiteral("Label5"), QString::fromUtf8(BuildInfo::kHomepage2),
                          {56, 128}, linkBlue, this);
    // Shown in capitals; writeEmail() turns the text back to lower case.
    email_ = makeLink(QStringLiteral("Label4"), QString::fromUtf8(BuildInfo::kEmail).toUpper(),
                      {56, 159}, QColor(0x77, 0x77, 0xFF), this);
    for (QLabel* link : {homepage_, homepage2_, email_}) {
        // QLabel has no signal for a plain click, so the dialog watches the labels' events itself.
        link->installEventFilter(this);
    }

    auto* ok = new QPushButton(UiText::ok(), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // The button moves right, up to the margin, rather than cover the end of a long address.
    const int buttonX = std::clamp(email_->geometry().right() + 8, 275, 380 - 65 - 8);
    // The left edge stays within 275 to 307. An address label 230 pixels wide ends at x = 285,
    // which puts the button at 293; a shorter one leaves it at 275.
    ok->setGeometry(buttonX, 157, 65, 21);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &AboutBox::accept);
}

// Each label opens exactly the address it shows; the desktop decides what opens it, and an
// address nothing handles is ignored.
void AboutBox::openHomepage() {
    QDesktopServices::openUrl(QUrl(homepage_->text()));
}

void AboutBox::openHomepage2() {
    QDesktopServices::openUrl(QUrl(homepage2_->text()));
}

void AboutBox::writeEmail() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + email_->text().toLower()));
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first, because the cast is valid only for mouse events.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == homepage_) {
            openHomepage();
        } else if (watched == homepage2_) {
            openHomepage2();
        } else if (watched == email_) {
            writeEmail();
        }
    }
    // Clicks are passed on as well, so the labels still get their normal handling.
    return QDialog::eventFilter(watched, event);
}

void AboutBox::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out panels and taskbars. For 1920 x 1040 at (0, 0) the centres
        // are (959, 519) and (189, 89), so the dialog moves to (770, 430). Without a screen it
        // stays where it is.
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}
