// The main window without engine runs: compare and clipboard, the explorer panel and its
// slide, settings applied at start and through the panel, hover pictures, the pop-up menu
// and the about box.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "aboutbox.h"
#include "artwork.h"
#include "bigbutton.h"
#include "buildinfo.h"
#include "explorerpanel.h"
#include "filenamebox.h"
#include "imagebutton.h"
#include "mainwindow.h"
#include "progresstext.h"
#include "startarguments.h"
#include "statusline.h"
#include "uilanguage.h"
#include "uitext.h"
#include "window_probe.h"

namespace {

// The name is relative, so the helpers and tests that use it reach the file only while the current
// directory is the one init() sets.
const QString kConfigName = QStringLiteral("Sumwise.config");
// kWhite is the default text colour of the hash fields. The other three are verdict colours of the
// status line: green for a match, red for a mismatch, yellow when there was nothing to compare
// with. The greens and reds in the settings tests are different shades, so the two sets must not
// be merged.
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGreen(0x33, 0xDD, 0x33);
const QColor kRed(0xDC, 0x33, 0x33);
const QColor kYellow(0xEE, 0xEE, 0x33);

QPlainTextEdit* Field(const MainWindow& window, const char* name) {
    return Child<QPlainTextEdit>(window, name);
}

// Gives an empty string when no row is selected. Tests use that to tell a window that selected no
// method from one that fell back to a default.
QString SelectedMethod(const MainWindow& window) {
    const QList<QListWidgetItem*> selected =
        Child<QListWidget>(window, "HashSelect")->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// Reads the Text role of the widget's palette, so it checks the colour the widget was given and
// not the pixels it paints.
QColor TextColour(const MainWindow& window, const char* name) {
    return Child<QWidget>(window, name)->palette().color(QPalette::Text);
}

// Call it before the window is built, since the settings are read while the window is being
// constructed. A failed open or a short write stops the whole program through qFatal: a QVERIFY
// here would only return from this helper, and the test would go on with the wrong settings.
void WriteConfig(const QByteArray& text) {
    QFile file(kConfigName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        qFatal("cannot write the settings file");
    }
}

// The elements go in exactly as given, with no escaping, so the caller must pass well-formed XML.
// The row that needs a broken file builds its bytes without this helper.
QByteArray ConfigWithElements(const QByteArray& elements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Config version=\"1.0\">" +
           elements + "</Config>\n";
}

// QPixmap has no comparison of its own, so both are turned into QImage, whose == compares the
// contents. Two pixmaps loaded separately from the same picture therefore count as equal.
bool SameImage(const QPixmap& a, const QPixmap& b) {
    return a.toImage() == b.toImage();
}

// Closes the next message box that opens, and keeps its text.
class MessageBoxCloser : public QObject {
public:
    QString text;
    // Call it before the step that opens the box: a modal box runs its own event loop, and the
    // timer has to be pending already to fire inside it. Each time no message box is found it arms
    // itself again 50 ms later. Because this object is the timer's context, destroying it drops a
    // pending shot. The text stays empty until a box has been found, which is what the caller
    // waits on.
    void CloseNext() {
        QTimer::singleShot(50, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->close();
            } else {
                CloseNext();
            }
        });
    }
};

}  // namespace

// Receives the addresses that the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // In order of arrival and with repeats kept, so a test can tell one request from two.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name, given as the string "Open". Renaming it, or
    // taking it out of the slots section, still compiles but no address would arrive any more.
    void Open(const QUrl& url) { urls << url; }
};

// Qt Test runs the private slots in the order of their declaration. initTestCase runs once and
// init before every data row; a slot whose name ends in _data supplies the rows for the test of
// the same name. Each test builds its own window or widget, so what passes from one to the next is
// the directory, the clipboard and the state of the application object.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void compare_data();
    void compare();
    void verdictClearedWhenAFieldChanges_data();
    void verdictClearedWhenAFieldChanges();
    void enterInTheCompareFieldCompares();
    void clipboardButtons_data();
    void clipboardButtons();
    void fileBoxCompletion_data();
    void fileBoxCompletion();
    void explorerSlide_data();
    void explorerSlide();
    void explorerShownKeepsWindowOnScreen_data();
    void explorerShownKeepsWindowOnScreen();
    void settingsAtStart_data();
    void settingsAtStart();
    void settingsPanelOkAndCancel();
    void cancelledStayOnTopNeverApplies();
    void cancelDiscardsEveryChange_data();
    void cancelDiscardsEveryChange();
    void okThatCannotWriteKeepsPanelOpen();
    void bigButtonHover_data();
    void bigButtonHover();
    void smallButtonHover_data();
    void smallButtonHover();
    void fileListNamesFileAndNeverOpensIt_data();
    void fileListNamesFileAndNeverOpensIt();
    void treeShowsTheFolderOfTheFileStartedWith();
    void popupMethodEntries_data();
    void popupMethodEntries();
    void bigButtonKeys_data();
    void bigButtonKeys();
    void qtTextsInJapanese();
    void hashFieldsFitTheLongestValue();
    void longestVerdictsReadWhole_data();
    void longestVerdictsReadWhole();
    void longProgressKeepsItsFiguresWhole();
    void fileListSizesAndDates_data();
    void fileListSizesAndDates();
    void aboutBoxLinks_data();
    void aboutBoxLinks();

private:
    // Shared by all tests and deleted with the test object. init() clears only the settings out of
    // it; other entries, such as the folders made for the tree test, stay until the end.
    QTemporaryDir directory_;
};

void MainWindowTest::initTestCase() {
    // When this check fails, Qt Test runs none of the test functions, so none of them works
    // outside the temporary directory.
    QVERIFY(WorkIn(directory_));
}

// Puts the settings back to "none stored" before every row, whatever the row before left behind or
// wherever it stopped.
void MainWindowTest::init() {
    QDir::setCurrent(directory_.path());
    QFile::remove(kConfigName);
    // okThatCannotWriteKeepsPanelOpen leaves a folder under the name of the settings file, which
    // QFile::remove does not take away. At most one of the two calls finds something to remove, so
    // their results are not checked.
    QDir(directory_.path()).rmdir(kConfigName);
    // Settings accepted with OK are stored below this folder. Left in place, they could replace
    // the defaults that later tests count on.
    QDir(directory_.filePath(QStringLiteral("xdg"))).removeRecursively();
}

void MainWindowTest::compare_data() {
    QTest::addColumn<QString>("result");  // pasted into the result field
    QTest::addColumn<QString>("compare");
    QTest::addColumn<QString>("compareAfter");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("both empty") << QString() << QString() << QString()
                                << QStringLiteral("比較用のハッシュが入力されていません")
                                << kYellow;
    // A value of nothing but blanks and line ends counts as no value: the field is expected to end
    // up empty, with the same yellow message as for two empty fields.
    QTest::newRow("nothing to compare with")
        << QStringLiteral("1A2B3C4D") << QStringLiteral(" \r\n") << QString()
        << QStringLiteral("比較用のハッシュが入力されていません") << kYellow;
    // The surrounding blanks and the line end are removed from the field itself, but its letters
    // keep their case: "  1a2b3c4d\r\n" becomes "1a2b3c4d" and still matches "1A2B3C4D".
    QTest::newRow("pasted value, trimmed, other case")
        << QStringLiteral("1A2B3C4D") << QStringLiteral("  1a2b3c4d\r\n")
        << QStringLiteral("1a2b3c4d") << QStringLiteral("一致しました（貼り付けた値）") << kGreen;
    // Only the last digit differs, D against E, so a comparison that stopped early would give the
    // wrong verdict.
    QTest::newRow("pasted value that differs")
        << QStringLiteral("1A2B3C4D") << QStringLiteral("1A2B3C4E") << QStringLiteral("1A2B3C4E")
        << QStringLiteral("一致しませんでした（貼り付けた値）") << kRed;
}

void MainWindowTest::compare() {
    QFETCH(QString, result);
    QFETCH(QString, compare);
    QFETCH(QString, compareAfter);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    auto window = ShownWindow();
    // The result comes in through the clipboard and its button instead of being set in the field,
    // because the verdict names where the value came from: the expected texts end in "貼り付けた値", the
    // pasted value.
    QGuiApplication::clipboard()->setText(result);
    QTest::mouseClick(Child<QWidget>(*window, "Btn_ResultFromClip"), Qt::LeftButton);
    Field(*window, "HashCompare")->setPlainText(compare);
    QTest::mouseClick(Child<QWidget>(*window, "RunCompare"), Qt::LeftButton);
    // The comparison field is checked for its trimmed text, while the result field must still hold
    // exactly what was pasted.
    QCOMPARE(Field(*window, "HashCompare")->toPlainText(), compareAfter);
    QCOMPARE(Field(*window, "HashResult")->toPlainText(), result);
    QCOMPARE(StatusText(*window), status);
    QCOMPARE(StatusColour(*window), colour);
}

void MainWindowTest::enterInTheCompareFieldCompares() {
    auto window = ShownWindow();
    QGuiApplication::clipboard()->setText(QStringLiteral("cbf43926"));
    window->pasteResultFromClipboard();
    auto* compare = Field(*window, "HashCompare");
    compare->setPlainText(QStringLiteral("CBF43926"));
    // In a plain text field Return would normally insert a line break. Here it has to start the
    // comparison and leave the text as it was; the two values differ only in case, so the verdict
    // is a match.
    QTest::keyClick(compare, Qt::Key_Return);
    QCOMPARE(compare->toPlainText(), QStringLiteral("CBF43926"));  // no line added
    QCOMPARE(StatusText(*window), QStringLiteral("一致しました（貼り付けた値）"));
}

void MainWindowTest::verdictClearedWhenAFieldChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("comparison value edited") << QStringLiteral("compare");
    QTest::newRow("result pasted") << QStringLiteral("result");
    QTest::newRow("another file named") << QStringLiteral("file");
    QTest::newRow("another method chosen") << QStringLiteral("method");
}

// Brings up a match first and checks it, because an empty status at the end proves nothing unless
// there was a verdict to clear. Then it makes one change, and the verdict must go, since it
// described the values before the change.
void MainWindowTest::verdictClearedWhenAFieldChanges() {
    QFETCH(QString, change);
    auto window = ShownWindow();
    QGuiApplication::clipboard()->setText(QStringLiteral("cbf43926"));
    window->pasteResultFromClipboard();
    window->pasteCompareFromClipboard();
    window->compareWithResult();
    QCOMPARE(StatusText(*window), QStringLiteral("一致しました（貼り付けた値）"));
    if (change == QStringLiteral("compare")) {
        // Typed as a key press, so the change takes the path of a user's edit.
        QTest::keyClick(Field(*window, "HashCompare"), Qt::Key_0);
    } else if (change == QStringLiteral("result")) {
        // The clipboard still holds the same "cbf43926", so the text of the field does not change.
        // The verdict must go all the same: clearing it cannot depend on old and new text being
        // different.
        window->pasteResultFromClipboard();
    } else if (change == QStringLiteral("file")) {
        window->setFileName(QStringLiteral("other.iso"));
    } else {
        // Without a settings file the window starts on MD5, so this is a change of method only as
        // long as MD5 is not the first row of the list.
        Child<QListWidget>(*window, "HashSelect")->setCurrentRow(0);
    }
    QCOMPARE(StatusText(*window), QString());
}

// Three texts before the click and the same three after it. The values for result and comparison
// differ only in case and the clipboard holds a third text, so each expected value shows which
// source it was copied from.
void MainWindowTest::clipboardButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("compare");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("resultAfter");
    QTest::addColumn<QString>("compareAfter");
    QTest::addColumn<QString>("clipboardAfter");

    const QString r = QStringLiteral("cbf43926");
    const QString c = QStringLiteral("CBF43926");
    const QString clip = QStringLiteral("6f91");
    // The button names are plain literals in a QString column. This works because Qt Test stores a
    // const char pointer given to a row as a QString.
    QTest::newRow("copy result to comparison") << "Btn_Copy" << r << c << clip << r << r << clip;
    // An empty result must not wipe the comparison value. The clipboard rows behave differently:
    // copying an empty result empties the clipboard, and pasting an empty clipboard empties the
    // comparison field.
    QTest::newRow("copy of an empty result changes nothing")
        << "Btn_Copy" << QString() << c << clip << QString() << c << clip;
    QTest::newRow("result to clipboard") << "Btn_ResultToClip" << r << c << clip << r << c << r;
    QTest::newRow("empty result to clipboard")
        << "Btn_ResultToClip" << QString() << c << clip << QString() << c << QString();
    QTest::newRow("clipboard to result")
        << "Btn_ResultFromClip" << r << c << clip << clip << c << clip;
    QTest::newRow("comparison to clipboard")
        << "Btn_CompareToClip" << r << c << clip << r << c << c;
    QTest::newRow("clipboard to comparison")
        << "Btn_CompareFromClip" << r << c << clip << r << clip << clip;
    QTest::newRow("empty clipboard to comparison")
        << "Btn_CompareFromClip" << r << c << QString() << r << QString() << QString();
}

void MainWindowTest::clipboardButtons() {
    QFETCH(QString, button);
    QFETCH(QString, result);
    QFETCH(QString, compare);
    QFETCH(QString, clipboard);
    QFETCH(QString, resultAfter);
    QFETCH(QString, compareAfter);
    QFETCH(QString, clipboardAfter);
    auto window = ShownWindow();
    Field(*window, "HashResult")->setPlainText(result);
    Field(*window, "HashCompare")->setPlainText(compare);
    // The hint is put in by hand, in place of the one that belongs to a hashed file, and only
    // after both fields are filled, so that filling them cannot affect it. Of all the buttons,
    // only pasting into the result may remove it.
    auto* resultLabel = Child<QLabel>(*window, "LBHashResult");
    resultLabel->setToolTip(QStringLiteral("ファイル：a.iso"));
    QGuiApplication::clipboard()->setText(clipboard);

    QTest::mouseClick(Child<QWidget>(*window, qPrintable(button)), Qt::LeftButton);
    QCOMPARE(Field(*window, "HashResult")->toPlainText(), resultAfter);
    QCOMPARE(Field(*window, "HashCompare")->toPlainText(), compareAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    // A pasted result no longer belongs to the file the hint describes.
    QCOMPARE(resultLabel->toolTip().isEmpty(), button == QStringLiteral("Btn_ResultFromClip"));
}

// Each row types into an empty box, may press one more key, and gives the full text of the box and
// the part of it that is selected. The selected part is the proposal, which the next typed
// character would replace.
void MainWindowTest::fileBoxCompletion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keyAfter");  // "", "backspace" or "tab"
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");

    // History: "/data/alpha.iso", "/data/beta.img".
    QTest::newRow("rest of the first match appended and selected")
        << QStringLiteral("/data/a") << QString() << QStringLiteral("/data/alpha.iso")
        << QStringLiteral("lpha.iso");
    // Only the missing rest is taken from the history. The 7 characters "/DATA/B" stay as typed
    // and "/data/beta.img" gives what follows its first 7 characters, "eta.img", which makes
    // "/DATA/Beta.img".
    QTest::newRow("match without regard to case keeps what was typed")
        << QStringLiteral("/DATA/B") << QString() << QStringLiteral("/DATA/Beta.img")
        << QStringLiteral("eta.img");
    QTest::newRow("no match") << QStringLiteral("/data/c") << QString() << QStringLiteral("/data/c")
                              << QString();
    // Backspace deletes the selected "lpha.iso" and leaves "/data/a". That text matches the
    // history again, so completing after a deletion would bring the proposal straight back and the
    // user could never get rid of it.
    QTest::newRow("backspace takes the proposal away and proposes nothing new")
        << QStringLiteral("/data/a") << QStringLiteral("backspace") << QStringLiteral("/data/a")
        << QString();
    // The text is the same as before the key, but nothing is selected any more, so further typing
    // adds to the name instead of replacing its end.
    QTest::newRow("tab accepts the proposal") << QStringLiteral("/data/a") << QStringLiteral("tab")
                                              << QStringLiteral("/data/alpha.iso") << QString();
}

void MainWindowTest::fileBoxCompletion() {
    QFETCH(QString, typed);
    QFETCH(QString, keyAfter);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    auto window = ShownWindow();
    auto* box = Child<FileNameBox>(*window, "FileNameBoxEX");
    box->addToHistory(QStringLiteral("/data/alpha.iso"));
    box->addToHistory(QStringLiteral("/data/beta.img"));
    // Empties the edit line after the history is filled, so that the typed characters are the
    // whole text.
    box->setEditText(QString());
    QLineEdit* edit = box->lineEdit();
    edit->setFocus();
    // The characters arrive one at a time, so a proposal may appear after each of them. Every
    // following character has to replace the selected rest, or the typed text would pile up behind
    // earlier proposals.
    QTest::keyClicks(edit, typed);
    if (keyAfter == QStringLiteral("backspace")) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (keyAfter == QStringLiteral("tab")) {
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    QCOMPARE(box->currentText(), text);
    QCOMPARE(edit->selectedText(), selected);
    // Neither typing nor accepting a proposal may add to the history or change its order, which is
    // the order the names were added in.
    QCOMPARE(box->history(),
             (QStringList{QStringLiteral("/data/alpha.iso"), QStringLiteral("/data/beta.img")}));
}

// Without a settings file the window starts with the explorer shown, so an odd number of clicks
// hides it and an even number shows it.
void MainWindowTest::explorerSlide_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden") << 1 << false;
    QTest::newRow("shown again") << 2 << true;
    QTest::newRow("hidden again") << 3 << false;
}

void MainWindowTest::explorerSlide() {
    QFETCH(int, clicks);
    QFETCH(bool, shown);
    auto window = ShownWindow();
    auto* toggle = Child<ImageButton>(*window, "BTN_UPDOWN");
    auto* shell = Child<QWidget>(*window, "PL_Shell");
    const QList<QPixmap> toggleImages = Artwork::toggleImages();
    // Each click has to wait for the slide before it to end. Sent during the slide it would be
    // ignored, and the number of clicks would no longer tell the final state.
    for (int click = 0; click < clicks; ++click) {
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The panel slides; a click while it moves is not taken.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isExplorerSliding(), kPatienceMs);
    }
    QCOMPARE(window->isExplorerShown(), shown);
    // The explorer takes 295 pixels below the 265 of the rest: 265 + 295 = 560.
    QCOMPARE(window->height(), shown ? 560 : 265);
    QCOMPARE(shell->isVisible(), shown);
    if (shown) {
        QCOMPARE(shell->geometry(), QRect(0, 265, 810, 295));
    }
    // Picture 1 belongs to the shown explorer and picture 0 to the hidden one. The check is
    // repeated for a while, so a picture that changes just after the slide ends still passes.
    QTRY_VERIFY_WITH_TIMEOUT(SameImage(toggle->shownImage(), toggleImages.at(shown ? 1 : 0)),
                             kPatienceMs);
    // The main panel and the toggle strip stay where they are.
    QCOMPARE(Child<QWidget>(*window, "PL_Main")->geometry(), QRect(0, 26, 810, 220));
    // The strip begins where the main panel ends: 26 + 220 = 246.
    QCOMPARE(Child<QWidget>(*window, "PL_UPDOWN")->y(), 246);
}

void MainWindowTest::explorerShownKeepsWindowOnScreen_data() {
    QTest::addColumn<int>("spaceBelow");  // between the window's bottom and the screen's;
                                          // -1: the window at the screen's top
    QTest::addColumn<bool>("moves");
    QTest::newRow("at the top: stays") << -1 << false;
    // The explorer needs 295 more pixels and only 20 are free below, so the window would reach 275
    // pixels past the screen's usable area unless it moved up.
    QTest::newRow("near the bottom: moves up") << 20 << true;
    QTest::newRow("at the bottom: moves up") << 0 << true;
}

void MainWindowTest::explorerShownKeepsWindowOnScreen() {
    QFETCH(int, spaceBelow);
    QFETCH(bool, moves);
    // Starts with the explorer hidden, so that the one toggle below makes the window grow.
    WriteConfig(ConfigWithElements("<InitialShowShell>False</InitialShowShell>"));
    auto window = ShownWindow();
    QCOMPARE(window->height(), 265);
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (spaceBelow < 0) {
        // QRect::bottom() is top + height - 1. With a usable area from 0 to 799 and a frame 265
        // high, the frame at the top ends at 264, which leaves 799 - 264 = 535 below it.
        spaceBelow = available.bottom() - (available.top() + frame.height() - 1);
    }
    // Shifts the window by the distance between the wanted and the present bottom of the frame.
    // With the usable area ending at 799, 20 pixels to leave free and the frame ending at 400,
    // that is 799 - 20 - 400 = 379 pixels down.
    window->move(window->x(), window->y() + (available.bottom() - spaceBelow) - frame.bottom());
    // The window system may carry out the move later, so the position is polled. The top is read
    // only after that; read earlier, it could be the old one and the last check would take this
    // move for the explorer's.
    QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().bottom(), available.bottom() - spaceBelow,
                              kPatienceMs);
    const int topBefore = window->frameGeometry().top();

    window->toggleExplorer();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isExplorerSliding(), kPatienceMs);
    QCOMPARE(window->height(), 560);
    QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry().bottom() <= available.bottom(), kPatienceMs);
    // This and the check before it can both hold only on a screen whose usable area is at least as
    // high as the frame around a 560 pixel window.
    QVERIFY(window->frameGeometry().top() >= available.top());
    QCOMPARE(window->frameGeometry().top() != topBefore, moves);
}

// Each row gives the bytes of a settings file and what the window must look like once it is built.
// A value that cannot be used affects its own setting alone, but a file that is not well-formed
// counts as no file at all.
void MainWindowTest::settingsAtStart_data() {
    QTest::addColumn<QByteArray>("file");  // empty: no settings file
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("shellShown");
    QTest::addColumn<bool>("balloon");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<int>("opacity");  // out of 255
    QTest::addColumn<QColor>("resultColour");
    QTest::addColumn<QColor>("compareColour");
    QTest::addColumn<QColor>("selectColour");

    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor blue(0x7A, 0xA2, 0xFF);
    const QColor green(0x3D, 0xF9, 0x71);
    const QColor red(0xF9, 0x31, 0x21);
    QTest::newRow("no file: defaults") << QByteArray() << QStringLiteral("MD5") << true << true
                                       << false << 255 << white << white << white;
    // Also covers spelling: truth values and the method name are taken without regard to case.
    // Colour 4 is the choice that gives the three fields different colours, which is why there are
    // three colour columns.
    QTest::newRow("everything set")
        << ConfigWithElements(
               "<DefaultHash>sha-256</DefaultHash>"
               "<InitialShowShell>False</InitialShowShell>"
               "<ShowBalloonHint>false</ShowBalloonHint>"
               "<StayOnTop>TRUE</StayOnTop><AlphaBlend>True</AlphaBlend>"
               "<AlphaBlendValue>6</AlphaBlendValue><FontColor>4</FontColor>")
        << QStringLiteral("SHA-256") << false << false << true << 155 << red << green << blue;
    // A degree of 2 is raised to 5, which gives 130; the 6 of the row above gives 155, one step of
    // 25 more. "1" counts as true here, just as "True" does.
    QTest::newRow("translucency limited to 5")
        << ConfigWithElements(
               "<AlphaBlend>1</AlphaBlend><AlphaBlendValue>2</AlphaBlendValue>"
               "<FontColor>2</FontColor>")
        << QStringLiteral("MD5") << true << true << false << 130 << green << green << green;
    QTest::newRow("translucency off ignores the degree")
        << ConfigWithElements(
               "<AlphaBlend>False</AlphaBlend><AlphaBlendValue>5</AlphaBlendValue>"
               "<FontColor>1</FontColor>")
        << QStringLiteral("MD5") << true << true << false << 255 << blue << blue << blue;
    QTest::newRow("colour out of range is white")
        << ConfigWithElements("<FontColor>7</FontColor>") << QStringLiteral("MD5") << true << true
        << false << 255 << white << white << white;
    // A method that is named but unknown leaves the list without a selection, whereas a missing
    // entry gives MD5.
    QTest::newRow("unknown method selects none")
        << ConfigWithElements("<DefaultHash>WHIRLPOOL</DefaultHash>") << QString() << true << true
        << false << 255 << white << white << white;
    // The closing Config tag is missing. Colour 3 stands complete before the fault, yet the fields
    // must stay white: nothing read ahead of the fault may be applied.
    QTest::newRow("not well-formed: defaults")
        << QByteArray("<Config><FontColor>3</FontColor>") << QStringLiteral("MD5") << true << true
        << false << 255 << white << white << white;
}

void MainWindowTest::settingsAtStart() {
    QFETCH(QByteArray, file);
    QFETCH(QString, method);
    QFETCH(bool, shellShown);
    QFETCH(bool, balloon);
    QFETCH(bool, onTop);
    QFETCH(int, opacity);
    QFETCH(QColor, resultColour);
    QFETCH(QColor, compareColour);
    QFETCH(QColor, selectColour);
    if (!file.isEmpty()) {
        WriteConfig(file);
    }
    // The window is never shown, so everything checked below must already be in place when the
    // constructor returns.
    MainWindow window;
    QCOMPARE(SelectedMethod(window), method);
    QCOMPARE(window.isExplorerShown(), shellShown);
    QCOMPARE(window.height(), shellShown ? 560 : 265);
    QVERIFY(SameImage(Child<ImageButton>(window, "BTN_UPDOWN")->shownImage(),
                      Artwork::toggleImages().at(shellShown ? 1 : 0)));
    QCOMPARE(window.showsBalloons(), balloon);
    QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    // Qt keeps the opacity as a fraction, 155 / 255 being about 0.608. Multiplying back may land
    // just beside the whole number, so the product is rounded and not cut off.
    QCOMPARE(qRound(window.windowOpacity() * 255), opacity);
    QCOMPARE(TextColour(window, "HashResult"), resultColour);
    QCOMPARE(TextColour(window, "HashCompare"), compareColour);
    QCOMPARE(TextColour(window, "HashSelect"), selectColour);
    // isVisible() would be false for both panels, because the window itself is not shown.
    // isVisibleTo() asks whether the panel would appear if it were.
    QVERIFY(Child<QWidget>(window, "PL_Main")->isVisibleTo(&window));
    QVERIFY(!Child<QWidget>(window, "PL_Config")->isVisibleTo(&window));
    // Reading never writes: without an "OK" there is no file, and a file stays as it was.
    QCOMPARE(QFileInfo::exists(kConfigName), !file.isEmpty());
    if (!file.isEmpty()) {
        QFile stored(kConfigName);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), file);
    }
}

void MainWindowTest::settingsPanelOkAndCancel() {
    auto window = ShownWindow();
    auto* mainPanel = Child<QWidget>(*window, "PL_Main");
    auto* configPanel = Child<QWidget>(*window, "PL_Config");
    auto* colours = Child<QComboBox>(*window, "Cfg_FontColor");

    QTest::mouseClick(Child<QWidget>(*window, "RunConfig"), Qt::LeftButton);
    QVERIFY(configPanel->isVisible());
    QVERIFY(!mainPanel->isVisible());

    // "キャンセル" applies nothing, writes nothing and keeps nothing of what was changed.
    colours->setCurrentIndex(3);
    QTest::mouseClick(Child<QWidget>(*window, "BT_Cansel"), Qt::LeftButton);
    QVERIFY(mainPanel->isVisible());
    QVERIFY(!configPanel->isVisible());
    // The colour was changed in the panel but not accepted, so the fields still have the default.
    QCOMPARE(TextColour(*window, "HashResult"), kWhite);
    QVERIFY(!QFileInfo::exists(kConfigName));

    window->showSettings();
    // The box was left at 3 when the panel was cancelled. Finding 0 here shows that opening the
    // panel loads the stored settings again.
    QCOMPARE(colours->currentIndex(), 0);
    colours->setCurrentIndex(3);

    // "OK" stores and applies.
    QTest::mouseClick(Child<QWidget>(*window, "BT_OK"), Qt::LeftButton);
    QVERIFY(mainPanel->isVisible());
    QVERIFY(!configPanel->isVisible());
    const QColor red(0xF9, 0x31, 0x21);
    QCOMPARE(TextColour(*window, "HashResult"), red);
    QCOMPARE(TextColour(*window, "HashCompare"), red);
    QCOMPARE(TextColour(*window, "HashSelect"), red);
    // With no settings file in the working directory, OK stores below the xdg folder. The file is
    // written there and not under kConfigName.
    QFile stored(directory_.filePath(QStringLiteral("xdg/sumwise/Sumwise.config")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(stored.readAll().contains("<FontColor>3</FontColor>"));
}

// The flag is checked twice: right after the panel closes, and again after a resize, when a
// cancelled value still held somewhere would come into effect.
void MainWindowTest::cancelledStayOnTopNeverApplies() {
    auto window = ShownWindow();
    window->showSettings();
    Child<QCheckBox>(*window, "Cfg_StayOnTop")->setChecked(true);
    window->closeSettings();
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The window's resize, which puts the stored setting to work again, keeps it off.
    window->toggleExplorer();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isExplorerSliding(), kPatienceMs);
    // The height shows that the toggle did resize the window; otherwise the check of the flag
    // after it would mean nothing.
    QCOMPARE(window->height(), 265);
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!QFileInfo::exists(kConfigName));
}

// A change cancelled with キャンセル or Escape is gone: the panel opens on the stored settings
// again, and an OK then stores those.
void MainWindowTest::cancelDiscardsEveryChange_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("キャンセル") << false;
    QTest::newRow("Escape") << true;
}

void MainWindowTest::cancelDiscardsEveryChange() {
    QFETCH(bool, escape);
    auto window = ShownWindow();
    auto* balloon = Child<QCheckBox>(*window, "Cfg_ShowBalloon");
    QAbstractButton* crc32 = nullptr;
    // The radio button is found by its visible text among the children of the group. The check
    // after the loop keeps a changed label from turning into a null pointer further down.
    for (auto* button : Child<QWidget>(*window, "Cfg_DefaultHash")->findChildren<QRadioButton*>()) {
        if (button->text() == QStringLiteral("CRC32")) {
            crc32 = button;
        }
    }
    QVERIFY(crc32 != nullptr);
    auto* configPanel = Child<QWidget>(*window, "PL_Config");
    window->showSettings();
    balloon->setChecked(false);
    crc32->setChecked(true);
    if (escape) {
        // The key goes to a check box inside the panel and not to the panel, since Escape has to
        // work while one of the controls has the focus.
        QTest::keyClick(balloon, Qt::Key_Escape);
    } else {
        QTest::mouseClick(Child<QWidget>(*window, "BT_Cansel"), Qt::LeftButton);
    }
    QVERIFY(!configPanel->isVisible());
    QVERIFY(window->showsBalloons());

    window->showSettings();
    QVERIFY(balloon->isChecked());
    QVERIFY(!crc32->isChecked());
    // Accepts without touching a control. Whatever the cancelled visit left behind would be
    // written now, so the stored file shows it even if the controls looked right.
    window->acceptSettings();
    QVERIFY(window->showsBalloons());
    QFile stored(directory_.filePath(QStringLiteral("xdg/sumwise/Sumwise.config")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray content = stored.readAll();
    QVERIFY(content.contains("<DefaultHash>MD5</DefaultHash>"));
    QVERIFY(!content.contains("CRC32"));
}

// When storing fails, three things must hold together: the user is told, nothing is applied, and
// the panel stays open with the choices still in it. The last is the opposite of cancelling, which
// throws the choices away.
void MainWindowTest::okThatCannotWriteKeepsPanelOpen() {
    auto window = ShownWindow();
    // A folder where the file should be: it cannot be replaced.
    QVERIFY(QDir(directory_.path()).mkdir(kConfigName));
    window->showSettings();
    Child<QComboBox>(*window, "Cfg_FontColor")->setCurrentIndex(1);
    Child<QCheckBox>(*window, "Cfg_ShowBalloon")->setChecked(false);

    MessageBoxCloser closer;
    // Has to come before acceptSettings(), which may not return until the message box is closed.
    closer.CloseNext();
    window->acceptSettings();
    QTRY_VERIFY_WITH_TIMEOUT(!closer.text.isEmpty(), kPatienceMs);
    QVERIFY(Child<QWidget>(*window, "PL_Config")->isVisible());
    QVERIFY(!Child<QWidget>(*window, "PL_Main")->isVisible());
    QCOMPARE(TextColour(*window, "HashResult"), kWhite);
    QVERIFY(window->showsBalloons());
    QCOMPARE(Child<QComboBox>(*window, "Cfg_FontColor")->currentIndex(), 1);
}

// Picture 1 is the resting face of all four buttons, and each has a lit face of its own, from 2 to
// 5.
void MainWindowTest::bigButtonHover_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("hoverImage");
    QTest::newRow("run") << QStringLiteral("RunHashCalc") << 2;
    QTest::newRow("open") << QStringLiteral("OpenFile") << 3;
    QTest::newRow("compare") << QStringLiteral("RunCompare") << 4;
    QTest::newRow("settings") << QStringLiteral("RunConfig") << 5;
}

void MainWindowTest::bigButtonHover() {
    QFETCH(QString, panel);
    QFETCH(int, hoverImage);
    auto window = ShownWindow();
    auto* button = Child<BigButton>(*window, qPrintable(panel));
    const QList<QPixmap> faces = Artwork::buttonBackgrounds();
    QCOMPARE(button->backgroundIndex(), 1);

    // The event is made by hand and sent straight to the button, so the test does not depend on
    // where the real pointer is or on the window system reporting it.
    QEnterEvent enter(QPointF(60, 20), QPointF(60, 20), QPointF(60, 20));
    QApplication::sendEvent(button, &enter);
    QCOMPARE(button->backgroundIndex(), hoverImage);
    QVERIFY(SameImage(button->background()->pixmap(), faces.at(hoverImage)));
    // Title and icon let the pointer through to the button, so it stays lit over them.
    QCOMPARE(button->childAt(45, 15), nullptr);
    QCOMPARE(button->childAt(20, 20), nullptr);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QCOMPARE(button->backgroundIndex(), 1);
    QVERIFY(SameImage(button->background()->pixmap(), faces.at(1)));
}

// The pictures lie in pairs, the normal one directly followed by the lit one: 0 and 1 for copying
// to the comparison, 2 and 3 for pasting, 4 and 5 for copying to the clipboard. Buttons that do
// the same job share a pair and a hint.
void MainWindowTest::smallButtonHover_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("normalImage");
    QTest::addColumn<QString>("hint");
    const QString paste = QStringLiteral("クリップボードからハッシュを貼り付けます");
    const QString copy = QStringLiteral("クリップボードにハッシュをコピーします");
    QTest::newRow("copy") << QStringLiteral("Btn_Copy") << 0
                          << QStringLiteral("ハッシュを比較用にコピーします");
    QTest::newRow("result from clipboard") << QStringLiteral("Btn_ResultFromClip") << 2 << paste;
    QTest::newRow("comparison from clipboard")
        << QStringLiteral("Btn_CompareFromClip") << 2 << paste;
    QTest::newRow("result to clipboard") << QStringLiteral("Btn_ResultToClip") << 4 << copy;
    QTest::newRow("comparison to clipboard") << QStringLiteral("Btn_CompareToClip") << 4 << copy;
}

void MainWindowTest::smallButtonHover() {
    QFETCH(QString, button);
    QFETCH(int, normalImage);
    QFETCH(QString, hint);
    auto window = ShownWindow();
    auto* imageButton = Child<ImageButton>(*window, qPrintable(button));
    QCOMPARE(imageButton->toolTip(), hint);
    const QList<QPixmap> images = Artwork::smallButtons();
    QVERIFY(SameImage(imageButton->shownImage(), images.at(normalImage)));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(imageButton, &enter);
    // The lit picture is the next one in the list, so adding or reordering pictures must keep the
    // pairs together.
    QVERIFY(SameImage(imageButton->shownImage(), images.at(normalImage + 1)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(imageButton, &leave);
    QVERIFY(SameImage(imageButton->shownImage(), images.at(normalImage)));
}

void MainWindowTest::fileListNamesFileAndNeverOpensIt_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("onItem");
    QTest::newRow("click") << false << true;
    QTest::newRow("double click") << true << true;
    QTest::newRow("click on empty space") << false << false;
}

void MainWindowTest::fileListNamesFileAndNeverOpensIt() {
    QFETCH(bool, doubleClick);
    QFETCH(bool, onItem);
    // A folder of its own with a single file, so that a row count of 1 tells when the list has
    // been read.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("download.iso"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // Anything the program asked the desktop to open would land here.
    UrlCatcher catcher;
    const QStringList schemes = {QStringLiteral("file"), QStringLiteral("http"),
                                 QStringLiteral("https")};
    for (const QString& scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    }
    // The handlers are global and point at the local catcher. The guard is declared after it and
    // so runs before the catcher is destroyed, also when a failed check leaves the function early.
    const auto unset = qScopeGuard([&schemes] {
        for (const QString& scheme : schemes) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    });
    auto window = ShownWindow();
    auto* shell = Child<ExplorerPanel>(*window, "PL_Shell");
    QTableView* list = shell->fileList();
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    QVERIFY(model != nullptr);
    shell->showFolder(folder.path());
    // QFileSystemModel reads folders in the background. Before the row exists, visualRect() would
    // give no place to click.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(list->rootIndex()), 1, kPatienceMs);
    auto* box = Child<QComboBox>(*window, "FileNameBoxEX");
    // A text that no click produces, so an untouched box can be told from one that was filled.
    box->setEditText(QStringLiteral("before"));

    const QModelIndex item = model->index(target);
    QPoint where = list->visualRect(item).center();
    // The folder has one row, at the top, so a point 5 pixels above the lower edge of the list
    // lies on no item.
    if (!onItem) {
        list->clearSelection();
        where = QPoint(list->viewport()->width() / 2, list->viewport()->height() - 5);
    }
    if (doubleClick) {
        // Press and double click, as the second half of a double click arrives; the release
        // (which would count as a click too) only after the double click has been handled.
        QSignalSpy doubleClicks(list, &QAbstractItemView::doubleClicked);
        const QPointF global = list->viewport()->mapToGlobal(QPointF(where));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
            QMouseEvent event(type, QPointF(where), global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &event);
        }
        QCOMPARE(doubleClicks.count(), 1);
        // The name must be in the box before the button is released. Otherwise the click that the
        // release may count as could be what filled it.
        QCOMPARE(box->currentText(), QFileInfo(target).absoluteFilePath());
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(where), global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &release);
    } else {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
    }
    // The list's handlers act on the click at once or through posted events: once those are
    // handled, the window has done all it does about it.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(box->currentText(),
             onItem ? QFileInfo(target).absoluteFilePath() : QStringLiteral("before"));
    // A file named in the list is hashed, as a file named any other way is.
    QCOMPARE(window->isRunning(), onItem);
    // The hashing started by the click has to finish before the window and the temporary folder go
    // away.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    // One entry even after a double click: press, double click and release together may name the
    // file only once. On empty space the history stays empty.
    QCOMPARE(box->count(), onItem ? 1 : 0);
    QVERIFY(catcher.urls.isEmpty());
}

void MainWindowTest::treeShowsTheFolderOfTheFileStartedWith() {
    // Among so many folders that the tree must scroll to it, and read in only after the tree has
    // been asked to show it: sorting them in moves the rows.
    const QString top = directory_.filePath(QStringLiteral("started"));
    for (int number = 0; number < 60; ++number) {
        // The number is filled up to two digits, folder00 to folder59. The file goes below
        // folder42, which is one of them, so the count awaited further down stays 60.
        QVERIFY(QDir().mkpath(top + QStringLiteral("/folder%1").arg(number, 2, 10, QChar(u'0'))));
    }
    const QString file = WriteFile(top + QStringLiteral("/folder42/inside/download.iso"), "iso\n");
    MainWindow window(StartArguments::parse({file}));
    // Comes before show(), so the tree is asked for the folder while the window is not yet visible
    // and the folders are still being read.
    window.startCommandLineFile();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kPatienceMs));
    QTreeView* tree = Child<ExplorerPanel>(window, "PL_Shell")->folderTree();
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    QVERIFY(model != nullptr);
    const QModelIndex folder = model->index(QFileInfo(file).absolutePath());
    QVERIFY(folder.isValid());
    // A right selection is not enough. visualRect() gives an invalid rectangle for an item below a
    // closed folder, and the last condition requires the whole row inside the visible part, which
    // fails if sorting moved the row after the tree had scrolled.
    const auto inSight = [&] {
        const QRect place = tree->visualRect(folder);
        return tree->currentIndex() == folder && tree->selectionModel()->isSelected(folder) &&
               place.isValid() && tree->viewport()->rect().contains(place);
    };
    // Once the tree has read every folder beside the ones on the way, the folder is selected
    // and in sight.
    const QModelIndex parent = model->index(top);
    // Waits for the complete list of neighbours first. The folder may be in sight for a moment
    // before they are sorted in, and a check at that point would pass too early.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(parent), 60, kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(inSight(), kPatienceMs);
}

void MainWindowTest::popupMethodEntries_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("method");
    QTest::newRow("CRC16") << QStringLiteral("M_CRC16") << QStringLiteral("CRC16");
    QTest::newRow("CRC32") << QStringLiteral("M_CRC32") << QStringLiteral("CRC32");
    QTest::newRow("MD5") << QStringLiteral("M_MD5") << QStringLiteral("MD5");
    QTest::newRow("SHA-1") << QStringLiteral("M_SHA1") << QStringLiteral("SHA-1");
    QTest::newRow("SHA-256") << QStringLiteral("M_SHA256") << QStringLiteral("SHA-256");
    QTest::newRow("SHA-512") << QStringLiteral("M_SHA512") << QStringLiteral("SHA-512");
    QTest::newRow("BLAKE2b-512") << QStringLiteral("M_BLAKE2B") << QStringLiteral("BLAKE2b-512");
    QTest::newRow("XXH3-64") << QStringLiteral("M_XXH3") << QStringLiteral("XXH3-64");
    QTest::newRow("SHA3-256") << QStringLiteral("M_SHA3_256") << QStringLiteral("SHA3-256");
    QTest::newRow("BLAKE3") << QStringLiteral("M_BLAKE3") << QStringLiteral("BLAKE3");
}

void MainWindowTest::popupMethodEntries() {
    QFETCH(QString, action);
    QFETCH(QString, method);
    // An unknown default leaves no method selected. With the usual MD5, its menu entry would seem
    // to work even if it did nothing.
    WriteConfig(ConfigWithElements("<DefaultHash>nothing</DefaultHash>"));
    auto window = ShownWindow();
    QCOMPARE(SelectedMethod(*window), QString());
    auto* entry = window->findChild<QAction*>(action);
    QVERIFY(entry != nullptr);
    entry->trigger();
    QCOMPARE(SelectedMethod(*window), method);

    // "実行" runs as the Run button does: here the empty box is reported.
    window->findChild<QAction*>(QStringLiteral("M_Run"))->trigger();
    // The file box is empty, so the run ends with this message, which is enough to show that the
    // entry is connected.
    QCOMPARE(StatusText(*window), QStringLiteral("ファイル名が指定されていません"));
}

void MainWindowTest::bigButtonKeys_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("key");
    QTest::newRow("run, Space") << QStringLiteral("RunHashCalc") << QStringLiteral("実行")
                                << int(Qt::Key_Space);
    QTest::newRow("open, Enter") << QStringLiteral("OpenFile") << QStringLiteral("開く")
                                 << int(Qt::Key_Return);
    QTest::newRow("compare, keypad Enter")
        << QStringLiteral("RunCompare") << QStringLiteral("比較") << int(Qt::Key_Enter);
    QTest::newRow("settings, Space")
        << QStringLiteral("RunConfig") << QStringLiteral("コンフィグ") << int(Qt::Key_Space);
}

// Tests a button on its own, not one in the window, where a key press would start a run or open a
// dialog.
void MainWindowTest::bigButtonKeys() {
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(int, key);
    // Declared before the button, so it is destroyed after it. The other way round, the parent
    // would try to delete a child that lives on the stack.
    QWidget parent;
    const QList<QPixmap> faces = Artwork::buttonBackgrounds();
    BigButton big(button, QStringLiteral("Back"), QStringLiteral("Title"), title, faces, 2,
                  &parent);
    QCOMPARE(big.focusPolicy(), Qt::StrongFocus);
    QCOMPARE(big.accessibleName(), title);
    QSignalSpy clicks(&big, &QAbstractButton::clicked);
    QTest::keyClick(&big, Qt::Key(key));
    // Exactly one click for a press and its release, whichever of the keys is used.
    QCOMPARE(clicks.count(), 1);
}

void MainWindowTest::qtTextsInJapanese() {
    // Qt's own texts (the fields' context menus, the open dialogs) follow the program's
    // language, whatever the desktop's.
    QVERIFY(UiLanguage::install(*QCoreApplication::instance()));
    // The text comes from Qt's own translations, looked up by context and source text, so the
    // Japanese catalogue of Qt must be available where the test runs. Nothing here takes the
    // language back, so the tests declared after this one run with whatever was installed.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("元に戻す(&U)"));
    QCOMPARE(QLocale().language(), QLocale::Japanese);
}

// Hashes in a fixed-width font, and the longest (128 digits) in two lines of the field.
void MainWindowTest::hashFieldsFitTheLongestValue() {
    auto window = ShownWindow();
    for (const char* name : {"HashResult", "HashCompare"}) {
        auto* field = Child<QPlainTextEdit>(*window, name);
        // Every digit as wide as the others, so that values line up. Asked of the glyphs, not
        // of QFontInfo::fixedPitch(): fontconfig leaves the spacing of some monospaced faces
        // unset (Noto Sans Mono, the system's fixed font where fonts-noto-mono is installed).
        const QFontMetricsF metrics(field->font());
        const QString digits = QStringLiteral("0123456789ABCDEFabcdef");
        // Both cases are measured, because a pasted hash keeps the case it came in.
        for (const QChar digit : digits) {
            QVERIFY2(metrics.horizontalAdvance(digit) == metrics.horizontalAdvance(digits.front()),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), digit)));
        }
        // 16 digits repeated 8 times make 128.
        field->setPlainText(QStringLiteral("0123456789ABCDEF").repeated(8));
        // The value has no line break and forms a single block, so the number of lines in its
        // layout is the number of lines it wraps into.
        QTextLayout* layout = field->document()->firstBlock().layout();
        QVERIFY(layout != nullptr);
        QCOMPARE(layout->lineCount(), 2);
    }
}

// The longest verdicts the window gives, at its smallest: every word of the verdict and of
// what qualifies it is drawn inside the status line and clear of the progress bar, in lines
// that fit; only a file name too long for both lines is shortened, and the tooltip adds it
// whole to the detail the verdict came with, without repeating what is shown.
// A progress text too long for the first line is broken at a blank, never inside a figure such
// as the time left.
void MainWindowTest::longProgressKeepsItsFiguresWhole() {
    WriteConfig(ConfigWithElements("<InitialShowShell>False</InitialShowShell>"));
    auto window = ShownWindow();
    auto* status = Child<StatusLine>(*window, "ResultText");
    const std::optional<ProgressText::Line> progress =
        ProgressText::statusLine(1065353216LL, 21474836480LL, 2633);
    QVERIFY(progress.has_value());
    status->setText(progress->text);
    // Everything after the last blank is the time left.
    const QString timeLeft = progress->text.mid(progress->text.lastIndexOf(QLatin1Char(' ')) + 1);
    QStringList shown;
    for (const StatusLine::ShownLine& line : status->shownLines()) {
        shown << line.text;
    }
    // Two lines are required, because in a single line nothing would be broken and the next check
    // would have nothing to show.
    QVERIFY2(shown.size() == 2, qPrintable(shown.join(QLatin1Char('|'))));
    // The list is searched for a whole entry, not for a part of one. The time left must therefore
    // stand on a line of its own; a figure cut in two would match neither line.
    QVERIFY2(shown.contains(timeLeft), qPrintable(shown.join(QLatin1Char('|'))));
}

// For each status text, a row gives the pieces that must be readable in the status line, the
// tooltip that came with the verdict, and the tooltip expected on hovering.
void MainWindowTest::longestVerdictsReadWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");  // none of them contains a space
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("tooltip");  // shown on hovering; empty: not looked at

    const QString keyId = QStringLiteral("0123456789C614CF");
    const QStringList unknownKeyWords = {QStringLiteral("署名を確認できません:"), keyId,
                                         QStringLiteral("は信頼する鍵束にありません")};
    // Both lines hold the whole text, so the tooltip is just the hint that came with it and
    // nothing is added.
    QTest::newRow("match, unknown key")
        << UiText::verdictUnconfirmed(UiText::verdictOn(UiText::match(), "SHA256SUMS"),
                                      UiText::unknownKey(keyId))
        << QStringList{QStringLiteral("一致しました（SHA256SUMS）")} + unknownKeyWords
        << UiText::keySourcesHint() << UiText::keySourcesHint();
    const QString longList = QStringLiteral("ubuntu-24.04.1-desktop-amd64.iso.sha256sum");
    QTest::newRow("mismatch on a long list name, unknown key")
        << UiText::verdictUnconfirmed(UiText::verdictOn(UiText::mismatch(), longList),
                                      UiText::unknownKey(keyId))
        << QStringList{QStringLiteral("一致しませんでした（") + longList} + unknownKeyWords
        << UiText::keySourcesHint() << UiText::keySourcesHint();
    const QString otherList = QStringLiteral("ubuntu-24.04.1-desktop-amd64.iso.sha512sum");
    QTest::newRow("lists disagree, two long names")
        << UiText::listsDisagree({longList, otherList})
        << QStringList{QStringLiteral("チェックサムファイルの値が食い違っています"), longList,
                       otherList}
        << QString() << QString();
    QTest::newRow("read failure, longest reason")
        << UiText::readFailed(ReadFailure::Folder)
        << QStringList{QStringLiteral("ファイルの読み込みに失敗しました（"),
                       QStringLiteral("フォルダーです。ファイルを指定してください）")}
        << QString() << QString();
    // 6 times 29 characters and 8 more make a name of 182. Its beginning "a-file" and its end
    // "0123.iso" must stay readable, and so must the verdict before it and the method after it.
    // The tooltip then gives the name alone, as no hint came with the verdict.
    const QString longFile =
        QStringLiteral("a-file-with-a-very-long-name-").repeated(6) + QStringLiteral("0123.iso");
    QTest::newRow("verdict on a file name too long for both lines")
        << UiText::verdictOn(UiText::mismatch(), UiText::comparedFile(longFile, "SHA-256"))
        << QStringList{QStringLiteral("一致しませんでした（a-file"), QStringLiteral("0123.iso"),
                       QStringLiteral("のSHA-256）")}
        << QString() << longFile;
    // Words beyond both lines, as gpg's own message may give: the verdict and its qualifier
    // come first and stay; the tooltip has the whole text.
    const QString unconfirmed = UiText::verdictUnconfirmed(
        UiText::verdictOn(UiText::match(), "SHA256SUMS"),
        QStringLiteral("gpg が署名を受け付けません（%1）")
            .arg(QStringLiteral("invalid packet, unknown version ").repeated(6)));
    QTest::newRow("words beyond both lines")
        << unconfirmed
        << QStringList{QStringLiteral("一致しました（SHA256SUMS）"),
                       QStringLiteral("署名を確認できません:")}
        << QString() << unconfirmed;
}

void MainWindowTest::longestVerdictsReadWhole() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QFETCH(QString, tip);
    QFETCH(QString, tooltip);
    // Without the explorer the window is 265 pixels high, the smaller of its two heights.
    WriteConfig(ConfigWithElements("<InitialShowShell>False</InitialShowShell>"));
    auto window = ShownWindow();
    // Size and place are noted before the text is set, so that the checks after it can show that
    // neither depends on the length of the text.
    const QSize windowSize = window->size();
    auto* status = Child<StatusLine>(*window, "ResultText");
    const QRect place = status->geometry();
    status->setText(text);
    status->setToolTip(tip);
    // Nothing moves for a longer text: the window keeps its height from one status to the next.
    QCOMPARE(window->size(), windowSize);
    QCOMPARE(status->geometry(), place);
    QVERIFY(status->isVisible());
    QVERIFY(window->rect().contains(QRect(status->mapTo(window.get(), QPoint()), status->size())));

    auto* progress = Child<QWidget>(*window, "ProgressBar1");
    // The places of the shown lines are in the status line's own coordinates, so the bar's
    // rectangle is brought there too, by way of the window that contains both.
    const QRect progressPlace(
        status->mapFrom(window.get(), progress->mapTo(window.get(), QPoint())), progress->size());
    const QFontMetrics metrics = status->fontMetrics();
    QString read;
    int lineTop = 0;
    for (const StatusLine::ShownLine& line : status->shownLines()) {
        const QString where = line.text + QStringLiteral(" in ") + text;
        QVERIFY2(status->contentsRect().contains(line.place), qPrintable(where));
        QVERIFY2(!line.place.intersects(progressPlace), qPrintable(where));
        // Each line must begin below the end of the one before it; lineTop moves to the first row
        // of pixels under each line checked. The first line is only held to the top edge, 0.
        QVERIFY2(line.place.top() >= lineTop, qPrintable(where));
        QVERIFY2(line.place.height() >= status->font().pixelSize(), qPrintable(where));
        // The text is measured with the status line's font. A line wider than its place would be
        // cut off when drawn, even though its text is complete in the list.
        QVERIFY2(metrics.horizontalAdvance(line.text) <= line.place.width(), qPrintable(where));
        lineTop = line.place.bottom() + 1;
        read += line.text;
    }
    // The lines were joined without a separator and now lose their blanks too, so a word is found
    // even when it is broken between two lines. This is why the expected words contain no space.
    read.remove(QLatin1Char(' '));
    for (const QString& word : words) {
        QVERIFY2(read.contains(word), qPrintable(word + QStringLiteral(" not in ") + read));
    }

    if (!tooltip.isEmpty()) {
        // Asks for the tooltip directly, without moving the pointer or waiting for the hover
        // delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), status->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(status, &help);
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), tooltip, kPatienceMs);
        // The tooltip belongs to the whole application. Left open, its text could answer the check
        // of the next row.
        QToolTip::hideText();
    }
}

// The rows lie on both sides of the change of unit: 1023 is still given in bytes, with a thousands
// separator, and 1024 is the first value in KiB. 1610612736 / 1073741824 gives 1.50 GiB.
void MainWindowTest::fileListSizesAndDates_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    QTest::newRow("empty") << qint64(0) << QStringLiteral("0 バイト");
    QTest::newRow("under a kilobyte") << qint64(1023) << QStringLiteral("1,023 バイト");
    QTest::newRow("a kibibyte") << qint64(1024) << QStringLiteral("1.00 KiB");
    QTest::newRow("1.5 GiB") << qint64(1610612736) << QStringLiteral("1.50 GiB");
}

void MainWindowTest::fileListSizesAndDates() {
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    QCOMPARE(ExplorerPanel::sizeText(bytes), size);
    // The hour has no leading zero but the minute keeps one, so five past nine reads 9:05.
    QCOMPARE(ExplorerPanel::dateText(QDateTime(QDate(2026, 12, 6), QTime(9, 5))),
             QStringLiteral("2026/12/06 9:05"));
}

void MainWindowTest::aboutBoxLinks_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QUrl>("opened");
    const QString email = QString::fromUtf8(BuildInfo::kEmail);
    QTest::newRow("home page") << QStringLiteral("Homepage")
                               << QString::fromUtf8(BuildInfo::kHomepage)
                               << QUrl(QString::fromUtf8(BuildInfo::kHomepage));
    QTest::newRow("second page") << QStringLiteral("Label5")
                                 << QString::fromUtf8(BuildInfo::kHomepage2)
                                 << QUrl(QString::fromUtf8(BuildInfo::kHomepage2));
    // The address is shown in capitals, but the link opened must have it in lower case, so the
    // shown text cannot simply be passed on.
    QTest::newRow("e-mail in capitals, opened in lower case")
        << QStringLiteral("Label4") << email.toUpper()
        << QUrl(QStringLiteral("mailto:") + email.toLower());
}

void MainWindowTest::aboutBoxLinks() {
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(QUrl, opened);
    UrlCatcher catcher;
    const QStringList schemes = {QStringLiteral("https"), QStringLiteral("mailto")};
    for (const QString& scheme : schemes) {
        // Takes the place of the browser and the mail program, so a click on a link starts neither
        // while the test runs.
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    }
    const auto unset = qScopeGuard([&schemes] {
        for (const QString& scheme : schemes) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    });
    AboutBox about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about, kPatienceMs));
    QCOMPARE(Child<QLabel>(about, "Version")->text(),
             QStringLiteral("Ver.") + QLatin1String(BuildInfo::kVersion));
    auto* link = Child<QLabel>(about, qPrintable(label));
    QCOMPARE(link->text(), shown);
    QTest::mouseClick(link, Qt::LeftButton);
    // Compares the whole list, so a click that opened the right address twice would fail as well.
    QCOMPARE(catcher.urls, QList<QUrl>{opened});

    QTest::mouseClick(Child<QWidget>(about, "Button1"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
    // The button has to end the dialog as accepted; merely hiding or closing it would not give
    // this result.
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
