// The window driven by the keyboard alone, on a real X display: the keys go to whichever
// control has the focus, as a person's key presses do.
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "mainwindow.h"
#include "window_probe.h"

namespace {

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// The control that has the focus, or the named control that holds it (the file box's line).
QString focusName(const QWidget& window) {
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr && widget != &window;
         widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_")) {
            return widget->objectName();
        }
    }
    return {};
}

// Tabs until the control named `name` has the focus; false when a round ends without it.
bool tabTo(const QWidget& window, const QString& name) {
    for (int presses = 0; presses < 40 && focusName(window) != name; ++presses) {
        press(Qt::Key_Tab);
    }
    return focusName(window) == name;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tabReachesEveryControl();
    void checkAFileByKeyboardOnly();

private:
    QTemporaryDir directory_;
};

void KeyboardTest::initTestCase() {
    QVERIFY(WorkIn(directory_));
}

void KeyboardTest::tabReachesEveryControl() {
    auto window = ShownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatienceMs));
    QSet<QString> reached;
    for (int presses = 0; presses < 40; ++presses) {
        reached << focusName(*window);
        press(Qt::Key_Tab);
    }
    const QStringList controls = {
        QStringLiteral("FileNameBoxEX"),     QStringLiteral("HashResult"),
        QStringLiteral("Btn_ResultToClip"),  QStringLiteral("Btn_ResultFromClip"),
        QStringLiteral("HashCompare"),       QStringLiteral("Btn_Copy"),
        QStringLiteral("Btn_CompareToClip"), QStringLiteral("Btn_CompareFromClip"),
        QStringLiteral("HashSelect"),        QStringLiteral("RunHashCalc"),
        QStringLiteral("OpenFile"),          QStringLiteral("RunCompare"),
        QStringLiteral("RunConfig"),         QStringLiteral("BTN_UPDOWN"),
        QStringLiteral("ShellTreeView1"),    QStringLiteral("ShellListView1")};
    for (const QString& control : controls) {
        QVERIFY2(reached.contains(control), qPrintable(control));
    }
}

void KeyboardTest::checkAFileByKeyboardOnly() {
    const QByteArray content("123456789");
    QFile file(QStringLiteral("download.iso"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString published = QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toUpper());

    auto window = ShownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatienceMs));
    // The file box has the focus from the start: type the path and press Enter.
    QCOMPARE(focusName(*window), QStringLiteral("FileNameBoxEX"));
    QTest::keyClicks(QApplication::focusWidget(), path);
    press(Qt::Key_Return);
    QVERIFY(window->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(StatusText(*window),
             QStringLiteral("ハッシュ計算完了（チェックサムファイルが見つかりません）"));

    // Paste the published SHA-256 value, copied elsewhere, into the comparison field and
    // press 比較: the value names its method, so the file is hashed with it and compared.
    QGuiApplication::clipboard()->setText(published + QStringLiteral("\n"));
    QVERIFY(tabTo(*window, QStringLiteral("HashCompare")));
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Child<QPlainTextEdit>(*window, "HashCompare")->toPlainText().trimmed(), published);
    QVERIFY(tabTo(*window, QStringLiteral("RunCompare")));
    press(Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), QStringLiteral("一致しました"), kPatienceMs);
    QCOMPARE(StatusColour(*window), QColor(0x33, 0xDD, 0x33));
    QCOMPARE(window->hashTask().hashName, QStringLiteral("SHA-256"));
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
