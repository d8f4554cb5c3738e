// The windows driven by the keyboard alone, on a real X display: the keys go to whichever
// control has the focus, as a person's key presses do. Also the order Tab takes through each
// window, the menus' access keys and the legibility of the menus' colours.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "contrast.h"
#include "hashlistwindow.h"
#include "mainwindow.h"
#include "verifywindow.h"
#include "window_probe.h"

namespace {

// Sends the key to whichever widget has the focus at that moment, so one test can press keys in
// several controls in turn. A failed QVERIFY leaves only this helper: the failure is recorded, but
// the calling test runs on.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Null while no window of the application is active, which is why the tests wait for
    // qWaitForWindowActive before the first press.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

// The control that has the focus, or the named control that holds it (the file box's line); a
// button without a name (a method of the settings) by its text.
QString focusName(const QWidget& window) {
    const auto* button = qobject_cast<const QAbstractButton*>(QApplication::focusWidget());
    if (button != nullptr && button->objectName().isEmpty()) {
        return button->text();
    }
    // Climbs from the focus widget to its parents and stops below the window, so the window's own
    // name is never the answer. With no named widget on the way, or no focus at all, the result is
    // empty.
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr && widget != &window;
         widget = widget->parentWidget()) {
        // Names beginning with qt_ belong to the inner parts that Qt builds into its own widgets;
        // the control around them is the one wanted.
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_")) {
            return widget->objectName();
        }
    }
    return {};
}

// Tabs until the control named `name` has the focus; false when a round ends without it.
bool tabTo(const QWidget& window, const QString& name) {
    // The name is checked before each press, so a control that already has the focus takes no Tab
    // at all. The limit of 40 ends the loop where the control is never reached; a round of the
    // main window has 16 stops.
    for (int presses = 0; presses < 40 && focusName(window) != name; ++presses) {
        press(Qt::Key_Tab);
    }
    // Asked once more because the loop also ends when the presses run out.
    return focusName(window) == name;
}

// The controls the focus goes through from the one that has it, `presses` Tabs on.
QStringList tabRound(const QWidget& window, qsizetype presses) {
    // The starting control is put in first, so the result holds `presses` + 1 names.
    QStringList names = {focusName(window)};
    for (qsizetype done = 0; done < presses; ++done) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names << focusName(window);
    }
    return names;
}

// Writes the settings file around `elements`, which go in as they stand: the caller passes
// well-formed XML. The window under test is made after this call.
void writeSettings(const QByteArray& elements) {
    WriteFile(QStringLiteral("Sumwise.config"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Config version=\"1.0\">" +
                  elements + "</Config>\n");
}

// The colour `property` of the rule for exactly `selector` in a style sheet.
QColor ruleColour(const QString& sheet, const QString& selector, const QString& property) {
    // The selector must follow the start of the sheet, a closing brace or the end of a comment,
    // and be followed directly by its block. So QMenu finds neither QMenuBar nor
    // QMenu::item:selected. A selector that shares its rule in a comma list is not found, and of
    // several rules for one selector the first counts.
    const QRegularExpression rule(QStringLiteral("(?:^|\\}|\\*/)\\s*") +
                                  QRegularExpression::escape(selector) +
                                  QStringLiteral("\\s*\\{([^}]*)\\}"));
    const QRegularExpressionMatch block = rule.match(sheet);
    if (!block.hasMatch()) {
        // An invalid colour stands for "not found", here and below; the caller tests isValid().
        return {};
    }
    // The property must follow the start of the block, a semicolon or white space, so "color" is
    // not taken from "background-color". Only a colour written as # and hexadecimal digits is
    // read; a named colour counts as not found.
    const QRegularExpression value(QStringLiteral("(?:^|[;\\s])") +
                                   QRegularExpression::escape(property) +
                                   QStringLiteral("\\s*:\\s*(#[0-9A-Fa-f]{6})"));
    const QRegularExpressionMatch found = value.match(block.captured(1));
    return found.hasMatch() ? QColor(found.captured(1)) : QColor();
}

}  // namespace

// Qt Test runs the slots in the order of their declaration, and calls each _data slot before the
// test of that name to fill its rows. All tests share one working folder, so a file that one of
// them leaves behind is there for the next; a test that writes settings has to remove them.
class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tabReachesEveryControl();
    void checkAFileByKeyboardOnly();
    void tabFollowsTheScreen_data();
    void tabFollowsTheScreen();
    void settingsOpenOnTheCheckedMethod_data();
    void settingsOpenOnTheCheckedMethod();
    void menuEntriesHaveTheUsualAccessKeys_data();
    void menuEntriesHaveTheUsualAccessKeys();
    void everyMenuEntryHasAnAccessKeyOfItsOwn();
    void altKeysOpenTheMenus_data();
    void altKeysOpenTheMenus();
    void contrastRatio_data();
    void contrastRatio();
    void menuTextsStandOut_data();
    void menuTextsStandOut();

private:
    // Lives as long as the test object and deletes the folder with its contents at the end.
    QTemporaryDir directory_;
};

// Runs once before all tests; if a check fails here, Qt Test runs none of them.
void KeyboardTest::initTestCase() {
    // Resources in a static library are not registered until this macro asks for them, and
    // menuTextsStandOut() reads its style sheet from there. The macro does not work inside a
    // namespace.
    Q_INIT_RESOURCE(sumwise);
    QVERIFY(WorkIn(directory_));
}

// Asks only whether each control can be reached, in any order; the order is the matter of
// tabFollowsTheScreen(). A text field that took Tab as a character would hold the focus, and the
// controls after it would be missing from the set.
void KeyboardTest::tabReachesEveryControl() {
    auto window = ShownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatienceMs));
    QSet<QString> reached;
    // The name is noted before the key is pressed, so the control that has the focus at the start
    // counts too. Forty presses go round the 16 controls more than twice.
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

// One whole visit without the mouse: a path is typed and hashed, then a published value is pasted
// and compared. The second half needs the file box still filled by the first.
void KeyboardTest::checkAFileByKeyboardOnly() {
    const QByteArray content("123456789");
    QFile file(QStringLiteral("download.iso"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    // Closing writes out the buffered bytes, so that the window finds all nine of them in the
    // file.
    file.close();
    const QString path = QFileInfo(file).absoluteFilePath();
    // The expected value comes from Qt's own SHA-256, not from the program, and in capitals, so
    // the comparison has to accept capitals as well.
    const QString published = QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toUpper());

    auto window = ShownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatienceMs));
    // The file box has the focus from the start: type the path and press Enter.
    QCOMPARE(focusName(*window), QStringLiteral("FileNameBoxEX"));
    QTest::keyClicks(QApplication::focusWidget(), path);
    press(Qt::Key_Return);
    // Checked with no event loop in between: the run has to start within the handling of the Enter
    // key.
    QVERIFY(window->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(StatusText(*window),
             QStringLiteral("ハッシュ計算完了（チェックサムファイルが見つかりません）"));

    // Paste the published SHA-256 value, copied elsewhere, into the comparison field and
    // press 比較: the value names its method, so the file is hashed with it and compared.
    QGuiApplication::clipboard()->setText(published + QStringLiteral("\n"));
    QVERIFY(tabTo(*window, QStringLiteral("HashCompare")));
    press(Qt::Key_V, Qt::ControlModifier);
    // Trimmed because the text on the clipboard ended in a line break, as a copied line often
    // does.
    QCOMPARE(Child<QPlainTextEdit>(*window, "HashCompare")->toPlainText().trimmed(), published);
    QVERIFY(tabTo(*window, QStringLiteral("RunCompare")));
    // A button reacts when Space is released; keyClick sends both the press and the release.
    press(Qt::Key_Space);
    // SHA3-256 and BLAKE3 values are as long: the verdict names the method that matched.
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(*window), QStringLiteral("一致しました（SHA-256）"),
                              kPatienceMs);
    QCOMPARE(StatusColour(*window), QColor(0x33, 0xDD, 0x33));
    QCOMPARE(window->hashTask().hashName, QStringLiteral("SHA-256"));
}

// What each window is made of for the Tab test: it is shown, and the focus is on its first
// control.
using WindowMaker = std::function<std::unique_ptr<QWidget>()>;
// Qt Test keeps its table cells as QVariant, so the function type has to be known to the meta-type
// system. The macro belongs outside any namespace.
Q_DECLARE_METATYPE(WindowMaker)

void KeyboardTest::tabFollowsTheScreen_data() {
    // The rows hold functions, not windows: this slot runs once before all rows, and windows made
    // here would all exist together and compete for the focus.
    QTest::addColumn<WindowMaker>("make");
    QTest::addColumn<QStringList>("order");

    // The button column, the fields (the small buttons stand on the line above theirs), the
    // method list, the explorer below; round to the file box, where the focus starts.
    QTest::newRow("main window") << WindowMaker(
                                        []() -> std::unique_ptr<QWidget> { return ShownWindow(); })
                                 << QStringList{QStringLiteral("FileNameBoxEX"),
                                                QStringLiteral("Btn_ResultToClip"),
                                                QStringLiteral("Btn_ResultFromClip"),
                                                QStringLiteral("HashResult"),
                                                QStringLiteral("Btn_Copy"),
                                                QStringLiteral("Btn_CompareToClip"),
                                                QStringLiteral("Btn_CompareFromClip"),
                                                QStringLiteral("HashCompare"),
                                                QStringLiteral("HashSelect"),
                                                QStringLiteral("BTN_UPDOWN"),
                                                QStringLiteral("ShellTreeView1"),
                                                QStringLiteral("ShellListView1"),
                                                QStringLiteral("RunHashCalc"),
                                                QStringLiteral("OpenFile"),
                                                QStringLiteral("RunCompare"),
                                                QStringLiteral("RunConfig"),
                                                QStringLiteral("FileNameBoxEX")};

    // The list, the improper lines under it, then the row of switches and buttons from the left.
    QTest::newRow("verify window") << WindowMaker([]() -> std::unique_ptr<QWidget> {
        WriteFile(QStringLiteral("tab/file.txt"), "file\n");
        const QByteArray value =
            QCryptographicHash::hash("file\n", QCryptographicHash::Sha256).toHex();
        // One proper line, whose value fits the file written above, and one that is no checksum
        // line, so that both the list and the improper lines under it have something to show.
        const QString list = WriteFile(QStringLiteral("tab/SHA256SUMS"),
                                       value + "  file.txt\nnot a checksum line\n");
        auto window = std::make_unique<VerifyWindow>();
        window->setCheckSignatures(false);
        window->show();
        window->open(list);
        // Until the list ends, other buttons are enabled.
        if (!QTest::qWaitFor([&window] { return !window->isBusy(); }, kPatienceMs)) {
            // QVERIFY cannot be used here, as it returns without a value; the null pointer makes
            // the test fail at its own check instead.
            return nullptr;
        }
        // Tab passes over hidden widgets, and the improper lines are one of the expected stops, so
        // the button is pressed before the round begins.
        Child<QPushButton>(*window, "ImproperButton")->click();
        // The round starts here. A window that is not active yet remembers its focus widget and
        // gives it the focus once it is activated.
        Child<QWidget>(*window, "VerifyList")->setFocus();
        return window;
    }) << QStringList{QStringLiteral("VerifyList"),     QStringLiteral("ImproperLines"),
                      QStringLiteral("ProblemsOnly"),   QStringLiteral("HideMissing"),
                      QStringLiteral("ImproperButton"), QStringLiteral("VerifySave"),
                      QStringLiteral("VerifyClose"),    QStringLiteral("VerifyList")};

    QTest::newRow("hash list window") << WindowMaker([]() -> std::unique_ptr<QWidget> {
        const QString file = WriteFile(QStringLiteral("tabs/one.txt"), "one\n");
        auto window = std::make_unique<HashListWindow>();
        window->show();
        window->open({file}, 5);
        // Until the list ends, other buttons are enabled.
        if (!QTest::qWaitFor([&window] { return !window->isBusy(); }, kPatienceMs)) {
            return nullptr;
        }
        Child<QWidget>(*window, "HashListMethod")->setFocus();
        return window;
    }) << QStringList{QStringLiteral("HashListMethod"), QStringLiteral("HashList"),
                      QStringLiteral("HashListSave"),   QStringLiteral("HashListCopy"),
                      QStringLiteral("HashListClose"),  QStringLiteral("HashListMethod")};

    // Column by column: the methods (Tab leaves the group from its checked button), the
    // environment and display boxes, the comparison box and the two buttons under it.
    QTest::newRow("settings panel") << WindowMaker([]() -> std::unique_ptr<QWidget> {
        auto window = ShownWindow();
        // The panel belongs to the main window. No settings file exists at this point, and the
        // round is expected to start on MD5, a button without a name that focusName() reports by
        // its text. Unlike the other rows, this one ends at the last button and does not come
        // round to its start.
        Child<QAbstractButton>(*window, "RunConfig")->click();
        return window;
    })
                                    << QStringList{QStringLiteral("MD5"),
                                                   QStringLiteral("Cfg_ShowShell"),
                                                   QStringLiteral("Cfg_ShowBalloon"),
                                                   QStringLiteral("Cfg_StayOnTop"),
                                                   QStringLiteral("Cfg_FontColor"),
                                                   QStringLiteral("Cfg_Trans"),
                                                   QStringLiteral("Cfg_TransRate"),
                                                   QStringLiteral("Cfg_CompareChecksumFiles"),
                                                   QStringLiteral("Cfg_CheckSignatures"),
                                                   QStringLiteral("BT_OK"),
                                                   QStringLiteral("BT_Cansel")};
}

void KeyboardTest::tabFollowsTheScreen() {
    QFETCH(WindowMaker, make);
    QFETCH(QStringList, order);
    const std::unique_ptr<QWidget> window = make();
    QVERIFY(window != nullptr);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatienceMs));
    // tabRound() adds the starting control itself, hence one press fewer than names: the main
    // window's 17 names take 16 presses. The lists are compared whole, so an extra stop fails as
    // surely as a missing one.
    QCOMPARE(tabRound(*window, order.size() - 1), order);
}

void KeyboardTest::settingsOpenOnTheCheckedMethod_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("focus");
    QTest::newRow("SHA-256") << QByteArray("<DefaultHash>SHA-256</DefaultHash>")
                             << QStringLiteral("SHA-256");
    QTest::newRow("BLAKE2b, the last")
        << QByteArray("<DefaultHash>BLAKE2b-512</DefaultHash>") << QStringLiteral("BLAKE2b-512");
    // No method checked: the first of them.
    QTest::newRow("none") << QByteArray("<DefaultHash>nothing</DefaultHash>")
                          << QStringLiteral("CRC16");
}

void KeyboardTest::settingsOpenOnTheCheckedMethod() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, focus);
    writeSettings(stored);
    // Removes the settings on every way out, including the early return of a failed check;
    // otherwise the later tests would start with them. Declared before the window, the guard acts
    // after the window is destroyed.
    const auto removeSettings =
        qScopeGuard([] { QFile::remove(QStringLiteral("Sumwise.config")); });
    auto window = ShownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatienceMs));
    // Opened by the keyboard: Tab to the button and press it.
    QVERIFY(tabTo(*window, QStringLiteral("RunConfig")));
    press(Qt::Key_Space);
    QVERIFY(Child<QWidget>(*window, "PL_Config")->isVisible());
    // The method buttons have no object name, so this compares the text on the button.
    QCOMPARE(focusName(*window), focus);
    // Closed and opened again, it starts there again.
    press(Qt::Key_Escape);
    QVERIFY(!Child<QWidget>(*window, "PL_Config")->isVisible());
    // click() does not move the focus to the button, so the next check sees where the panel itself
    // puts it.
    Child<QAbstractButton>(*window, "RunConfig")->click();
    QCOMPARE(focusName(*window), focus);
}

void KeyboardTest::menuEntriesHaveTheUsualAccessKeys_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("file menu") << QStringLiteral("FileMenu") << QStringLiteral("ファイル(&F)");
    QTest::newRow("open") << QStringLiteral("FileOpen1") << QStringLiteral("開く(&O)...");
    QTest::newRow("verify") << QStringLiteral("FileVerify")
                            << QStringLiteral("チェックサムファイルを検証(&V)...");
    QTest::newRow("create list") << QStringLiteral("FileCreateList")
                                 << QStringLiteral("チェックサムファイルを作成(&C)...");
    QTest::newRow("exit") << QStringLiteral("FileExit1") << QStringLiteral("終了(&X)");
    QTest::newRow("settings") << QStringLiteral("Config") << QStringLiteral("コンフィグ(&C)");
    QTest::newRow("help menu") << QStringLiteral("HelpMenu") << QStringLiteral("ヘルプ(&H)");
    QTest::newRow("about") << QStringLiteral("Version") << QStringLiteral("バージョン情報(&A)");
    QTest::newRow("pop-up run") << QStringLiteral("M_Run") << QStringLiteral("実行(&R)");
}

void KeyboardTest::menuEntriesHaveTheUsualAccessKeys() {
    QFETCH(QString, action);
    QFETCH(QString, text);
    // Never shown: the texts have to be in place once the window is constructed.
    MainWindow window;
    // A menu carries its text in its title and an entry in its action, so the name is looked up as
    // a menu first. findChild() gives null for a child of another type, and the name is then
    // sought among the actions.
    if (const auto* menu = window.findChild<QMenu*>(action)) {
        QCOMPARE(menu->title(), text);
    } else {
        const auto* entry = window.findChild<QAction*>(action);
        QVERIFY2(entry != nullptr, qPrintable(action));
        QCOMPARE(entry->text(), text);
    }
}

// Walks the menu bar and every menu below it, so a new entry there is checked without being added
// to a table. A pop-up menu that does not hang from the bar is not covered.
void KeyboardTest::everyMenuEntryHasAnAccessKeyOfItsOwn() {
    MainWindow window;
    // The key stands in brackets at the end of the text, followed at most by three dots:
    // "開く(&O)..." gives O and "終了(&X)" gives X.
    const QRegularExpression accessKey(QStringLiteral("\\(&([A-Z0-9])\\)(\\.\\.\\.)?$"));
    // A std::function rather than auto, because the lambda calls itself by this name for the menus
    // inside a menu.
    std::function<void(const QList<QAction*>&, const QString&)> check =
        [&](const QList<QAction*>& entries, const QString& where) {
            // A new set for each menu: a letter must be unique only among the entries that are
            // open together, and may come again in another menu.
            QSet<QString> keys;
            for (const QAction* entry : entries) {
                if (entry->isSeparator()) {
                    continue;
                }
                const QRegularExpressionMatch match = accessKey.match(entry->text());
                // A failed check here leaves only this call of the lambda: the rest of that menu
                // is passed over, while the menu above it goes on.
                QVERIFY2(match.hasMatch(),
                         qPrintable(where + QStringLiteral(": ") + entry->text()));
                QVERIFY2(!keys.contains(match.captured(1)),
                         qPrintable(where + QStringLiteral(": ") + entry->text()));
                keys << match.captured(1);
                if (entry->menu() != nullptr) {
                    check(entry->menu()->actions(), entry->text());
                }
            }
        };
    check(Child<QMenuBar>(window, "ActionMainMenuBar1")->actions(), QStringLiteral("menu bar"));
}

void KeyboardTest::altKeysOpenTheMenus_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opened");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << QStringLiteral("FileMenu");
    QTest::newRow("Alt+H") << int(Qt::Key_H) << QStringLiteral("HelpMenu");
    // This bar entry opens no menu but the settings panel, so the test looks for a plain widget.
    QTest::newRow("Alt+C") << int(Qt::Key_C) << QStringLiteral("PL_Config");
}

void KeyboardTest::altKeysOpenTheMenus() {
    QFETCH(int, key);
    QFETCH(QString, opened);
    auto window = ShownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatienceMs));
    auto* shown = window->findChild<QWidget*>(opened);
    QVERIFY(shown != nullptr);
    // Without this, a widget that was visible all along would pass the check after the key.
    QVERIFY(!shown->isVisible());
    press(key, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), kPatienceMs);
    // The file box has not taken the letter.
    QCOMPARE(Child<QComboBox>(*window, "FileNameBoxEX")->currentText(), QString());
    // An open pop-up keeps the keyboard and mouse to itself, so it is closed before the window
    // goes. For the settings panel the cast gives null and nothing is closed.
    if (auto* menu = qobject_cast<QMenu*>(shown)) {
        menu->close();
    }
}

// Checks the measure itself before menuTextsStandOut() relies on it. Each ratio is lighter over
// darker, with 0.05 added to both luminances: white on black is 1.05 / 0.05 = 21, the greatest
// there is.
void KeyboardTest::contrastRatio_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("the same grey") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
    // The lightest grey that is legible on white.
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    // The same pair as above, exchanged: the ratio must not depend on which colour is the text.
    QTest::newRow("either way round") << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << 4.54;
    // Blue adds little to the luminance, 0.0722 of white's, so the ratio is only 0.1222 / 0.05 =
    // 2.44. A plain average of the channels would fail here.
    QTest::newRow("pure blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
}

void KeyboardTest::contrastRatio() {
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(double, ratio);
    const double computed = testsupport::ContrastRatio(text, background);
    // The table is rounded to two places, so a difference below 0.01 is accepted: #767676 on white
    // comes to about 4.542.
    QVERIFY2(qAbs(computed - ratio) < 0.01, qPrintable(QString::number(computed)));
}

// Text and background come from the same rule in each row. A rule listed here therefore has to set
// both colours itself; what it would inherit from another rule is not looked up.
void KeyboardTest::menuTextsStandOut_data() {
    QTest::addColumn<QString>("textRule");
    QTest::addColumn<QString>("backgroundRule");
    // A bar entry that is not highlighted lies on the bar itself.
    QTest::newRow("menu bar entry") << QStringLiteral("QMenuBar") << QStringLiteral("QMenuBar");
    QTest::newRow("highlighted menu bar entry")
        << QStringLiteral("QMenuBar::item:selected") << QStringLiteral("QMenuBar::item:selected");
    QTest::newRow("open menu's bar entry")
        << QStringLiteral("QMenuBar::item:pressed") << QStringLiteral("QMenuBar::item:pressed");
    QTest::newRow("menu entry") << QStringLiteral("QMenu") << QStringLiteral("QMenu");
    QTest::newRow("highlighted menu entry")
        << QStringLiteral("QMenu::item:selected") << QStringLiteral("QMenu::item:selected");
}

void KeyboardTest::menuTextsStandOut() {
    QFETCH(QString, textRule);
    QFETCH(QString, backgroundRule);
    QFile style(QStringLiteral(":/sumwise/menus.qss"));
    QVERIFY(style.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(style.readAll());
    const QColor text = ruleColour(sheet, textRule, QStringLiteral("color"));
    const QColor background = ruleColour(sheet, backgroundRule, QStringLiteral("background"));
    // Checked before the ratio, since an invalid QColor reads as black and could pass against a
    // light background.
    QVERIFY2(text.isValid(), qPrintable(textRule));
    QVERIFY2(background.isValid(), qPrintable(backgroundRule));
    const double ratio = testsupport::ContrastRatio(text, background);
    // The limit is narrow: #767676 on white passes with 4.54, while #777777, one step lighter,
    // comes to 4.48 and fails.
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                          .arg(text.name(), background.name())
                                          .arg(ratio, 0, 'f', 2)));
}

// Makes the QApplication and runs the slots. The moc output is included after it because the class
// is defined in this source file and must be complete by then.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
