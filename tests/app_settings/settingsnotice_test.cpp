// What the program tells at start about its settings file: nothing for a file that reads or
// for none, and for one that cannot be read a box that blocks nothing, naming the file and the
// copy that the next OK then makes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "configfile.h"
#include "storesettings.h"

class SettingsNoticeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void atStart_data();
    void atStart();

private:
    std::unique_ptr<QTemporaryDir> folder_;
};

void SettingsNoticeTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_->filePath(QStringLiteral("xdg"))));
    QVERIFY(QDir::setCurrent(folder_->path()));
}

void SettingsNoticeTest::atStart_data() {
    QTest::addColumn<QByteArray>("content");    // of Sumwise.config; null for no file
    QTest::addColumn<QStringList>("existing");  // entries already there
    QTest::addColumn<QString>("backup");        // the copy told of; empty for no notice

    const QByteArray readable = "<Config><StayOnTop>True</StayOnTop></Config>";
    const QByteArray unreadable = "<Config><StayOnTop>True</StayOnTop>";
    QTest::newRow("no file") << QByteArray() << QStringList() << QString();
    QTest::newRow("a file that reads") << readable << QStringList() << QString();
    QTest::newRow("not well-formed")
        << unreadable << QStringList() << QStringLiteral("Sumwise.config.bak");
    QTest::newRow("a value that does not read")
        << QByteArray("<Config><StayOnTop>yes</StayOnTop></Config>") << QStringList()
        << QStringLiteral("Sumwise.config.bak");
    QTest::newRow("a copy there already")
        << unreadable << QStringList{QStringLiteral("Sumwise.config.bak")}
        << QStringLiteral("Sumwise.config.bak.1");
}

void SettingsNoticeTest::atStart() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, existing);
    QFETCH(QString, backup);

    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    };
    if (!content.isNull()) {
        write(QStringLiteral("Sumwise.config"), content);
    }
    for (const QString& name : existing) {
        write(name, "an earlier copy");
    }

    QWidget window;
    window.show();
    ConfigFile file;
    file.load();
    QWidget* box = announceLoadedSettings(file, &window);
    if (backup.isEmpty()) {
        QVERIFY(box == nullptr);
        QVERIFY(window.findChildren<QMessageBox*>().isEmpty());
        return;
    }
    QVERIFY(box != nullptr);
    auto* message = qobject_cast<QMessageBox*>(box);
    QVERIFY(message != nullptr);
    QVERIFY(message->isVisible());
    // The window stays usable, and the start goes on: no modal box, no loop of its own.
    QCOMPARE(message->windowModality(), Qt::NonModal);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const QString text = message->text();
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Sumwise.config"));
    QVERIFY2(text.contains(QStringLiteral("設定ファイル: ") + path + u'\n'), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("退避先: ") + QDir::current().absoluteFilePath(backup)),
             qPrintable(text));

    // The next OK copies the file to the very name told.
    QString error;
    QVERIFY2(file.write(Settings{}, &error), qPrintable(error));
    QFile copy(backup);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), content);
}

QTEST_MAIN(SettingsNoticeTest)
#include "settingsnotice_test.moc"
