// The context-menu actions for a selection, and the start of the program they carry out.
#include <sys/wait.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

#include "extension_actions.h"

// Lets QVariant carry the type, which the test data table needs to store and fetch its items
// column.
Q_DECLARE_METATYPE(SelectedItem)

class ExtensionActionsTest : public QObject {
    Q_OBJECT
private slots:
    void actionsForSelection_data();
    void actionsForSelection();
    void launchStartsProgramDetached();
    void launchWithoutProgramFails();
};

// Each row gives the selection as path and folder flag, the menu labels expected, and the command
// line of the first action. The paths need not exist, so the choice rests on the names and flags
// alone.
void ExtensionActionsTest::actionsForSelection_data() {
    QTest::addColumn<QList<SelectedItem>>("items");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("argv");

    QTest::newRow("one file") << QList<SelectedItem>{{"/d/image.iso", false}}
                              << QStringList{"ハッシュを確認"}
                              << QStringList{"sumwise", "--", "/d/image.iso"};
    QTest::newRow("a checksum file") << QList<SelectedItem>{{"/d/SHA256SUMS", false}}
                                     << QStringList{"チェックサムファイルを検証"}
                                     << QStringList{"sumwise", "--verify=/d/SHA256SUMS"};
    QTest::newRow("a list by its extension")
        << QList<SelectedItem>{{"/d/-image.iso.sha256", false}}
        << QStringList{"チェックサムファイルを検証"}
        << QStringList{"sumwise", "--verify=/d/-image.iso.sha256"};
    QTest::newRow("a folder") << QList<SelectedItem>{{"/d/isos", true}}
                              << QStringList{"チェックサムファイルを作成"}
                              << QStringList{"sumwise", "--", "/d/isos"};
    // A checksum file selected along with others is treated as an ordinary file: the action
    // offered is to create a list, not to verify one.
    QTest::newRow("several files")
        << QList<SelectedItem>{{"/d/a.iso", false}, {"/d/SHA256SUMS", false}}
        << QStringList{"チェックサムファイルを作成"}
        << QStringList{"sumwise", "--", "/d/a.iso", "/d/SHA256SUMS"};
    // An empty path stands for an item without a local file. One of them is enough to leave the
    // whole selection without actions.
    QTest::newRow("a remote file among them")
        << QList<SelectedItem>{{"/d/a.iso", false}, {QString(), false}} << QStringList{}
        << QStringList{};
    QTest::newRow("nothing") << QList<SelectedItem>{} << QStringList{} << QStringList{};
}

void ExtensionActionsTest::actionsForSelection() {
    QFETCH(QList<SelectedItem>, items);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, argv);
    // The leading colons are needed: inside this class the plain name would find the test method
    // itself.
    const QList<ExtensionAction> actions = ::actionsForSelection(items);
    QStringList shown;
    for (const ExtensionAction& action : actions) {
        shown << action.label;
        QVERIFY(!action.tooltip.isEmpty());
        QVERIFY(!action.name.isEmpty());
    }
    QCOMPARE(shown, labels);
    if (!actions.isEmpty()) {
        QCOMPARE(actions.first().argv, argv);
    }
}

// A stand-in program on PATH writes its arguments down; the launcher has left no child behind
// by the time it returns, since the program is no child of the caller.
void ExtensionActionsTest::launchStartsProgramDetached() {
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("arguments"));
    const QString program = bin.filePath(QStringLiteral("sumwise"));
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes to a .part file and renames it when complete, so the record never
        // exists half written. The launched arguments appear one per line, without the program's
        // own name, which "$@" leaves out.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                .arg(record)
                .toUtf8());
        // Closed before the launch, both to flush the text and because Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + oldPath);
    QString error;
    const bool launched = launchProgram(
        {QStringLiteral("sumwise"), QStringLiteral("--"), QStringLiteral("-a b")}, &error);
    // Restored before the first check, because a failing QVERIFY returns from the method at once
    // and would leave the changed PATH to later tests.
    qputenv("PATH", oldPath);
    QVERIFY2(launched, qPrintable(error));
    // With WNOHANG, 0 would mean a child still running and a positive number one that had ended
    // unreaped. Only -1 with ECHILD means that there is no child at all.
    QCOMPARE(waitpid(-1, nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 30000);
    QFile written(record);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The second argument comes back on one line with its space and leading dash, so it was passed
    // on whole and not split by a shell.
    QCOMPARE(written.readAll(), QByteArray("--\n-a b\n"));
}

void ExtensionActionsTest::launchWithoutProgramFails() {
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds nothing but an empty folder, so the program cannot be found even where it is
    // installed.
    qputenv("PATH", QFile::encodeName(empty.path()));
    QString error;
    const bool launched = launchProgram({QStringLiteral("sumwise")}, &error);
    qputenv("PATH", oldPath);
    QVERIFY(!launched);
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(ExtensionActionsTest)
#include "extension_actions_test.moc"
