// The program's language whatever the environment's: under LANG=C.UTF-8 the default and the
// system locale are Japanese, and so are Qt's own texts, sizes and dates, including those of
// the file list that the file dialog shows. The environment is given back as it was.
#include <QDate>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "uilanguage.h"

class UiLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void environmentKept();
};

void UiLanguageTest::texts_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default locale") << QLocale().name() << "ja_JP";
    QTest::newRow("system locale") << QLocale::system().name() << "ja_JP";
    QTest::newRow("a size") << QLocale().formattedDataSize(6) << "6 バイト";
    QTest::newRow("a size in the system locale")
        << QLocale::system().formattedDataSize(6) << "6 バイト";
    QTest::newRow("a date in the system locale")
        << QLocale::system().toString(QDate(2027, 1, 3), QLocale::ShortFormat) << "2027/01/03";
    QTest::newRow("a text of Qt's file dialog")
        << QCoreApplication::translate("QFileDialog", "&Open") << "開く(&O)";

    // The type column of the file dialog's list, for a folder.
    static QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    static QFileSystemModel model;
    const QModelIndex sub = model.index(folder.filePath(QStringLiteral("sub")));
    QTest::newRow("a folder's type in the file list") << model.type(sub) << "フォルダー";
}

void UiLanguageTest::texts() {
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

void UiLanguageTest::environmentKept() {
    QVERIFY(!qEnvironmentVariableIsSet("LC_ALL"));
    QVERIFY(!qEnvironmentVariableIsSet("LANGUAGE"));
    QCOMPARE(qgetenv("LANG"), QByteArray("C.UTF-8"));
}

int main(int argc, char* argv[]) {
    // As a desktop without Japanese would start the program.
    qputenv("LANG", "C.UTF-8");
    for (const char* name : {"LC_ALL", "LANGUAGE", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC"}) {
        qunsetenv(name);
    }
    UiLanguage::prepareSystemLocale();
    QGuiApplication application(argc, argv);
    if (!UiLanguage::install(application)) {
        qWarning("Qt's Japanese translation is not installed (qt6-translations-l10n)");
        return 1;
    }
    UiLanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "uilanguage_test.moc"
