/*
 * Checks the settings panel and the functions around it by acting on real widgets, which are found
 * by object name and judged by their properties, their signals and the pixels they draw. The rows
 * that a _data slot adds feed the test slot of the same name, one run per row. Values go into a
 * panel through setValues() and are read back through values(), with Make() building both sides of
 * the comparison. The storing test leaves the panel aside and runs ConfigFile and storeSettings()
 * on the current directory, so initTestCase() has to move the process into a temporary one first.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "appearance.h"
#include "configfile.h"
#include "contrast.h"
#include "patience.h"
#include "settingspanel.h"
#include "settingsprinter.h"
#include "storesettings.h"

namespace {

using testsupport::ContrastRatio;
using testsupport::kPatienceMs;

// The arguments follow the order in which the braces below fill Settings. Four bools stand side by
// side, so two of them swapped would still compile and only show as a failed comparison. The last
// two default to true, which lets most rows stop at the colour index.
Settings Make(QString hash, bool shell, bool balloon, bool top, bool alpha, int position,
              int colour, bool checksumFiles = true, bool signatures = true) {
    return Settings{std::move(hash), shell,  balloon,       top,       alpha,
                    position,        colour, checksumFiles, signatures};
}

// The strongest contrast between the area's most common colour (its background) and any of
// its pixels: the contrast of the text drawn there.
double TextContrast(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    // Clipping keeps pixel() inside the image. If nothing of the area is left, the loops do not
    // run and the result is 1.0, which fails the 4.5 limit of the callers.
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // The background is not passed in but taken by majority: glyphs cover fewer pixels than the
    // ground behind them. With 900 dark pixels and 60 light ones, the dark colour wins.
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // Smoothed glyph edges give many colours between text and background. Taking the maximum picks
    // the fully inked pixels, and an area of one colour stays at 1.0.
    double strongest = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        strongest = std::max(strongest, ContrastRatio(QColor(background), QColor(it.key())));
    }
    return strongest;
}

// The caption of a group box or the text of a button or label.
QString TextOf(const QWidget* widget) {
    // A group box keeps its caption in "title" and has no "text" property, so it needs a branch of
    // its own.
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    // For a widget without a "text" property, such as the slider or the colour list, the invalid
    // QVariant becomes an empty string. That is what their rows expect.
    return widget->property("text").toString();
}

}  // namespace

// Qt Test runs the private slots in the order declared: initTestCase() once before the tests, and
// each _data slot before the test that it feeds.
class SettingsPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void controlsInPlace_data();
    void controlsInPlace();
    void designState();
    void roundTrip_data();
    void roundTrip();
    void buttonsSignal_data();
    void buttonsSignal();
    void sliderShowsPositionWhileDragged();
    void rendersPanelColours();
    void textsStandOut_data();
    void textsStandOut();

    void storeTellsTheUser_data();
    void storeTellsTheUser();

    void opacityForPosition_data();
    void opacityForPosition();
    void textColours_data();
    void textColours();
    void blueIsReadableOnTheFields();

private:
    // Removed with its contents when the test object goes. storeTellsTheUser() returns to it after
    // each row.
    QTemporaryDir directory_;
};

void SettingsPanelTest::initTestCase() {
    QVERIFY(directory_.isValid());
    QVERIFY(QDir::setCurrent(directory_.path()));
    // A configuration folder looked up through XDG now falls inside the temporary directory, not
    // in the home of whoever runs the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(directory_.filePath(QStringLiteral("xdg"))));
}

void SettingsPanelTest::controlsInPlace_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("handCursor");

    // The name does two jobs: it labels the row and is the object name that controlsInPlace()
    // looks up.
    const auto row = [](const char* name, const char* parent, QRect geometry, const QString& text,
                        const QString& toolTip, bool handCursor) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << geometry
                            << text << toolTip << handCursor;
    };
    row("Cfg_DefaultHash", "PL_Config", {14, 6, 214, 150}, "デフォルトのハッシュ計算法", "", true);
    row("GRP_Env", "PL_Config", {240, 6, 250, 68}, "環境", "", false);
    // Positions count from the parent's corner: (16, 16) in GRP_Env, itself at (240, 6), is (256,
    // 22) on the panel.
    row("Cfg_ShowShell", "GRP_Env", {16, 16, 193, 17}, "起動時にエクスプローラーを表示", "", true);
    row("Cfg_ShowBalloon", "GRP_Env", {16, 39, 129, 17}, "バルーンを表示する",
        "ハッシュ計算完了時にバルーンを表示します", true);
    row("GRP_Disp", "PL_Config", {241, 81, 250, 118}, "表示", "", false);
    row("Cfg_StayOnTop", "GRP_Disp", {16, 16, 121, 17}, "常に最前面にする", "", true);
    row("Label1", "GRP_Disp", {16, 42, 36, 12}, "文字色", "", false);
    row("Cfg_FontColor", "GRP_Disp", {79, 39, 114, 20}, "", "", false);
    row("Cfg_Trans", "GRP_Disp", {16, 65, 73, 17}, "透過する", "半透明で表示します", true);
    row("Cfg_TransRate", "GRP_Disp", {14, 80, 233, 35}, "", "", false);
    row("BT_OK", "PL_Config", {538, 174, 97, 25}, "OK", "", false);
    row("BT_Cansel", "PL_Config", {650, 174, 97, 25}, "キャンセル", "", false);
}

void SettingsPanelTest::controlsInPlace() {
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, handCursor);

    SettingsPanel panel;
    QCOMPARE(panel.objectName(), QStringLiteral("PL_Config"));
    QCOMPARE(panel.size(), QSize(810, 208));
    // The search goes through all levels below the panel, so it finds a control in the wrong group
    // box too. Hence the check of the parent, without which the relative geometry would mean
    // little.
    const auto* control = panel.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parentName);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(TextOf(control), text);
    QCOMPARE(control->toolTip(), toolTip);
    // Compared both ways, so a hand where none is expected fails as well. A widget with no cursor
    // of its own reports its parent's, so a hand set on GRP_Disp would show up at Label1.
    QCOMPARE(control->cursor().shape() == Qt::PointingHandCursor, handCursor);
}

void SettingsPanelTest::designState() {
    SettingsPanel panel;
    // The panel is never shown here, and fonts from a style sheet only take effect when widgets
    // are polished, which showing would otherwise bring about.
    panel.ensurePolished();
    const QStringList families = {"MS PGothic", "IPAPGothic", "IPAGothic", "Noto Sans CJK JP"};
    QList<QWidget*> widgets = panel.findChildren<QWidget*>();
    // findChildren() returns the descendants only, so the panel itself is added by hand.
    widgets << &panel;
    for (const QWidget* widget : widgets) {
        QCOMPARE(widget->font().pixelSize(), 12);
        // Only the first four families are fixed, in order of preference; further fallbacks may
        // follow them.
        QCOMPARE(widget->font().families().mid(0, 4), families);
    }

    const auto* group = panel.findChild<QGroupBox*>(QStringLiteral("Cfg_DefaultHash"));
    QVERIFY(group != nullptr);
    QVERIFY(group->isFlat());
    QStringList captions;
    for (const QRadioButton* button : group->findChildren<QRadioButton*>()) {
        captions << button->text();
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    // The comparison includes the order, which findChildren() takes from the order of the child
    // list, not from the positions on screen.
    QCOMPARE(captions,
             (QStringList{"CRC16", "CRC32", "XXH3-64", "XXH128", "MD5", "SHA-1", "SHA-224",
                          "SHA-256", "SHA-384", "SHA-512", "SHA3-224", "SHA3-256", "SHA3-384",
                          "SHA3-512", "BLAKE2b-512", "BLAKE3"}));

    const auto* colours = panel.findChild<QComboBox*>(QStringLiteral("Cfg_FontColor"));
    QVERIFY(colours != nullptr);
    QVERIFY(!colours->isEditable());
    QStringList items;
    for (int i = 0; i < colours->count(); ++i) {
        items << colours->itemText(i);
    }
    QCOMPARE(items, (QStringList{"白", "青", "緑", "赤", "3色"}));
    QCOMPARE(colours->currentText(), QStringLiteral("白"));

    const auto* slider = panel.findChild<QSlider*>(QStringLiteral("Cfg_TransRate"));
    QVERIFY(slider != nullptr);
    // These limits are the positions 5 to 10 for which opacityForPosition() is tested.
    QCOMPARE(slider->minimum(), 5);
    QCOMPARE(slider->maximum(), 10);
    QCOMPARE(slider->pageStep(), 1);
    QCOMPARE(slider->value(), 8);
}

// Two columns, because the panel cannot show every value it is given: what no control can hold
// comes back adjusted.
void SettingsPanelTest::roundTrip_data() {
    QTest::addColumn<Settings>("values");
    QTest::addColumn<Settings>("expected");

    QTest::newRow("defaults") << Settings{} << Settings{};
    const Settings flipped = Make("SHA-512", false, false, true, true, 5, 4, false, false);
    QTest::newRow("every value changed") << flipped << flipped;
    const Settings others = Make("CRC16", true, false, false, true, 10, 3);
    QTest::newRow("other values") << others << others;
    // roundTrip() shows MD5 beforehand, so an empty method proves that the old button was
    // unchecked. A panel that just skipped a name it does not know would give back MD5.
    QTest::newRow("no method unchecks the button")
        << Make("", true, true, false, false, 8, 0) << Make("", true, true, false, false, 8, 0);
    QTest::newRow("unknown method unchecks the button")
        << Make("Whirlpool", true, true, false, false, 8, 0)
        << Make("", true, true, false, false, 8, 0);
    // The lookup ignores case, and the value returned has the spelling of the button.
    QTest::newRow("method in lower case") << Make("sha-256", true, true, false, false, 7, 1)
                                          << Make("SHA-256", true, true, false, false, 7, 1);
    QTest::newRow("slider limits the position") << Make("MD5", true, true, false, true, 12, 0)
                                                << Make("MD5", true, true, false, true, 10, 0);
    // Index 9 lies past the five entries and becomes 0. The panel showed 2 before, so keeping the
    // old choice would fail.
    QTest::newRow("unknown colour scheme") << Make("MD5", true, true, false, false, 8, 9)
                                           << Make("MD5", true, true, false, false, 8, 0);
}

// values() gives back what setValues() put in, over a panel that showed other values before.
void SettingsPanelTest::roundTrip() {
    QFETCH(Settings, values);
    QFETCH(Settings, expected);

    SettingsPanel panel;
    // None of these settings may be left over after the second call: a slider not updated would
    // still give 6 where a row expects 8.
    panel.setValues(Make("MD5", false, false, true, true, 6, 2, false));
    panel.setValues(values);
    QCOMPARE(panel.values(), expected);
}

void SettingsPanelTest::buttonsSignal_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("okCount");
    QTest::addColumn<int>("cancelCount");
    QTest::newRow("OK") << QStringLiteral("BT_OK") << 1 << 0;
    QTest::newRow("キャンセル") << QStringLiteral("BT_Cansel") << 0 << 1;
}

void SettingsPanelTest::buttonsSignal() {
    QFETCH(QString, button);
    QFETCH(int, okCount);
    QFETCH(int, cancelCount);

    SettingsPanel panel;
    panel.setValues(Make("SHA-1", false, true, true, false, 9, 3));
    QSignalSpy ok(&panel, &SettingsPanel::okClicked);
    // Both signals are watched in both rows, so a button that emits the other one's signal as well
    // is caught.
    QSignalSpy cancel(&panel, &SettingsPanel::cancelClicked);
    auto* pressed = panel.findChild<QAbstractButton*>(button);
    QVERIFY(pressed != nullptr);
    // click() emits before it returns, so the counts can be read without running the event loop.
    pressed->click();
    QCOMPARE(ok.count(), okCount);
    QCOMPARE(cancel.count(), cancelCount);
    // Pressing a button leaves the values to the owner: the controls keep them.
    QCOMPARE(panel.values(), Make("SHA-1", false, true, true, false, 9, 3));
}

void SettingsPanelTest::sliderShowsPositionWhileDragged() {
    SettingsPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, kPatienceMs));
    auto* slider = panel.findChild<QSlider*>(QStringLiteral("Cfg_TransRate"));
    QVERIFY(slider != nullptr);

    // With the slider marked as held down, setSliderPosition() counts as a drag and emits
    // sliderMoved(), as a mouse would cause.
    slider->setSliderDown(true);
    slider->setSliderPosition(6);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), kPatienceMs);
    QCOMPARE(QToolTip::text(), QStringLiteral("6"));
    slider->setSliderPosition(10);
    // Read without waiting: the tip already on screen has to change within the call that moves the
    // slider.
    QCOMPARE(QToolTip::text(), QStringLiteral("10"));
    slider->setSliderDown(false);
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), kPatienceMs);
    QCOMPARE(panel.values().alphaBlendValue, 10);
}

void SettingsPanelTest::rendersPanelColours() {
    SettingsPanel panel;
    const QImage image = panel.grab().toImage();
    const auto colourAt = [&image](int x, int y) { return image.pixelColor(x, y).rgb(); };
    // Points clear of every control: the panel itself, and inside each group box's frame.
    QCOMPARE(colourAt(5, 150), QColor(0x77, 0x77, 0x77).rgb());
    // GRP_Env covers x 240 to 489 and y 6 to 73, so (430, 66) is near its lower edge. The next
    // point lies in GRP_Disp, and the last in Cfg_DefaultHash, which shows the panel's own grey.
    QCOMPARE(colourAt(430, 66), QColor(0x25, 0x25, 0x25).rgb());
    QCOMPARE(colourAt(411, 111), QColor(0x25, 0x25, 0x25).rgb());
    QCOMPARE(colourAt(170, 110), QColor(0x77, 0x77, 0x77).rgb());
}

void SettingsPanelTest::textsStandOut_data() {
    QTest::addColumn<int>("row");  // of the open colour list; -1 for the label "文字色"
    QTest::newRow("文字色") << -1;
    // In the order of the list's entries, since the loop index also serves as the model row.
    const char* const items[] = {"白", "青", "緑", "赤", "3色"};
    for (int row = 0; row < 5; ++row) {
        QTest::newRow(items[row]) << row;
    }
}

// Every text of the panel can be read: the label on its dark group box, and each row of the
// open colour list, whether highlighted or not.
void SettingsPanelTest::textsStandOut() {
    QFETCH(int, row);

    SettingsPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, kPatienceMs));
    double contrast = 0;
    if (row < 0) {
        auto* label = panel.findChild<QWidget*>(QStringLiteral("Label1"));
        QVERIFY(label != nullptr);
        // Drawn within the panel, over the group box's background.
        const QImage image = panel.grab().toImage();
        // The label's position counts from its group box, so it is mapped to the panel that was
        // grabbed: (241, 81) plus (16, 42) gives (257, 123).
        contrast = TextContrast(image, QRect(label->mapTo(&panel, QPoint()), label->size()));
    } else {
        auto* colours = panel.findChild<QComboBox*>(QStringLiteral("Cfg_FontColor"));
        QVERIFY(colours != nullptr);
        colours->showPopup();
        QAbstractItemView* list = colours->view();
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kPatienceMs);
        // The open list is a window of its own and does not appear in a grab of the panel.
        // visualRect() already counts from the viewport, so no mapping is needed.
        const QImage image = list->viewport()->grab().toImage();
        const QRect area = list->visualRect(list->model()->index(row, 0));
        // Tells a row that is not laid out apart from one with poor contrast, as both would fail
        // below.
        QVERIFY(!area.isEmpty());
        contrast = TextContrast(image, area);
        colours->hidePopup();
    }
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
}

void SettingsPanelTest::storeTellsTheUser_data() {
    QTest::addColumn<QByteArray>("content");  // of Sumwise.config here; null for none
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("icon");       // of the message box; NoIcon for no box
    QTest::addColumn<QString>("named");  // a file the message names

    QTest::newRow("first OK: no message")
        << QByteArray() << true << int(QMessageBox::NoIcon) << QString();
    QTest::newRow("unreadable file: the message names its backup")
        << QByteArray("<Config><StayOnTop>maybe</StayOnTop></Config>") << true
        << int(QMessageBox::Information) << QStringLiteral("Sumwise.config.bak");
    // "folder" is a marker, not file content: the test makes a directory of the settings file's
    // name, which cannot be written as a file.
    QTest::newRow("folder in the file's place: the message says it was not stored")
        << QByteArray("folder") << false << int(QMessageBox::Warning)
        << QStringLiteral("Sumwise.config");
}

// The OK action's messages come in a box that leaves the event loop to the program.
void SettingsPanelTest::storeTellsTheUser() {
    QFETCH(QByteArray, content);
    QFETCH(bool, stored);
    QFETCH(int, icon);
    QFETCH(QString, named);

    // A new directory for each row, so that a backup made by one row cannot change the name that
    // the next one gets.
    QTemporaryDir here;
    QVERIFY(QDir::setCurrent(here.path()));
    // Declared after the directory and so destroyed before it: the process has left the directory
    // by the time it is deleted, even when a failed check returns early.
    const auto back = qScopeGuard([this] { QDir::setCurrent(directory_.path()); });
    if (content == "folder") {
        QVERIFY(QDir().mkdir(QStringLiteral("Sumwise.config")));
    } else if (!content.isNull()) {
        // The file closes at the end of this block, which puts the bytes on disk before load()
        // reads them.
        QFile file(QStringLiteral("Sumwise.config"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QWidget window;
    ConfigFile config;
    const Settings settings = config.load();

    QCOMPARE(storeSettings(config, settings, &window), stored);
    // The boxes are found as children of the window passed in, still open after storeSettings()
    // has returned.
    const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
    QCOMPARE(boxes.size(), icon == QMessageBox::NoIcon ? 0 : 1);
    if (!boxes.isEmpty()) {
        QCOMPARE(int(boxes.first()->icon()), icon);
        QVERIFY2(boxes.first()->text().contains(here.filePath(named)),
                 qPrintable(boxes.first()->text()));
        boxes.first()->close();
    }
}

void SettingsPanelTest::opacityForPosition_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("opacity");
    // Each step adds 25 to 130: position 8 gives 130 + 3 * 25 = 205, and position 10 gives 255,
    // fully opaque.
    const int opacities[] = {130, 155, 180, 205, 230, 255};
    for (int position = 5; position <= 10; ++position) {
        QTest::addRow("position %d", position) << position << opacities[position - 5];
    }
}

void SettingsPanelTest::opacityForPosition() {
    QFETCH(int, position);
    QFETCH(int, opacity);
    // The leading :: is required, because the test slot of the same name hides the free function
    // inside the class.
    QCOMPARE(::opacityForPosition(position), opacity);
}

void SettingsPanelTest::textColours_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("result");
    QTest::addColumn<QColor>("compare");
    QTest::addColumn<QColor>("select");

    const QColor white(0xFFFFFF), blue(0x7AA2FF), green(0x3DF971), red(0xF93121);
    QTest::newRow("WHITE") << 0 << white << white << white;
    QTest::newRow("BLUE") << 1 << blue << blue << blue;
    QTest::newRow("GREEN") << 2 << green << green << green;
    QTest::newRow("RED") << 3 << red << red << red;
    // The one scheme here that gives the three roles different colours, so it alone would reveal
    // two of them swapped.
    QTest::newRow("COMPLEX") << 4 << red << green << blue;
    // -1 is the index a combo box reports with nothing selected, and 5 is the first one past the
    // list. Both fall back to white.
    QTest::newRow("none selected") << -1 << white << white << white;
    QTest::newRow("beyond the list") << 5 << white << white << white;
}

void SettingsPanelTest::textColours() {
    QFETCH(int, index);
    QFETCH(QColor, result);
    QFETCH(QColor, compare);
    QFETCH(QColor, select);

    const TextColours colours = textColoursFor(index);
    QCOMPARE(colours.result, result);
    QCOMPARE(colours.compare, compare);
    QCOMPARE(colours.select, select);
}

// The blue scheme was once 2.4:1 on the hash fields' background (#2C2C31, the main window's).
void SettingsPanelTest::blueIsReadableOnTheFields() {
    const QColor fieldBackground(0x2C, 0x2C, 0x31);
    // Checking the result colour covers the whole scheme, as textColours() holds all three colours
    // of index 1 to the same blue.
    const double contrast = ContrastRatio(textColoursFor(1).result, fieldBackground);
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
}

// Creates the QApplication that the widgets need before it runs the tests.
QTEST_MAIN(SettingsPanelTest)
#include "settingspanel_test.moc"
