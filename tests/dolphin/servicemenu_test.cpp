// Dolphin's service menus as installed: each shows its action on the selection it is meant
// for (MIME types and counts), and its Exec line, filled in the way the file manager fills
// it, is read by the program as that action, even for a name that starts with a dash.
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include "startarguments.h"

namespace {

using DesktopGroups = QHash<QString, QHash<QString, QString>>;

// Maps each group name to its keys and values. A file that cannot be opened gives an empty result,
// which the caller notices by the missing group. When a key is repeated within a group, the last
// value wins.
DesktopGroups readDesktopFile(const QString& path) {
    DesktopGroups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return groups;
    }
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            // The subscript alone inserts the group, so a header with no keys under it is still
            // found by contains().
            groups[group];
            continue;
        }
        // The line is split at its first equals sign, so the value may hold more of them. A line
        // without one (-1) or with nothing before it (0) is ignored.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0) {
            groups[group][line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
        }
    }
    return groups;
}

// The arguments after the program's name, with %f and %F filled in for `selection`.
QStringList fillExec(const QString& exec, const QStringList& selection) {
    // The line is split before names are put in, so a selected name with a space, such as "/dl/b
    // c.iso", stays one argument. Quotes are not interpreted. For example, "prog -x %F" with a and
    // b selected gives -x, a, b.
    QStringList words = exec.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QStringList arguments;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words.at(i) == QLatin1String("%f")) {
            // Takes the first name, so the selection must not be empty.
            arguments << selection.first();
        } else if (words.at(i) == QLatin1String("%F")) {
            arguments << selection;
        } else {
            arguments << words.at(i);
        }
    }
    return arguments;
}

// Reads the type from the installed MIME definition itself, so the expected value follows that
// file. Returns an empty string if the file cannot be opened or has no mime-type element.
QString checksumMimeType() {
    QFile file(QStringLiteral(CHECKSUM_MIME_XML));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("mime-type")) {
            return xml.attributes().value(QLatin1String("type")).toString();
        }
        if (xml.name() != QLatin1String("mime-info")) {
            // The mime-info root is entered by leaving it alone; another element is skipped whole,
            // since the next read would otherwise descend into it.
            xml.skipCurrentElement();
        }
    }
    return {};
}

}  // namespace

// Qt Test pairs the two slots by name: menu_data fills the table, then menu runs once for each
// row.
class ServiceMenuTest : public QObject {
    Q_OBJECT
private slots:
    void menu_data();
    void menu();
};

// An empty minUrls or maxUrls expects the limit to be absent from the desktop file, because a
// missing key reads as an empty string.
void ServiceMenuTest::menu_data() {
    QTest::addColumn<QString>("menuFile");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("mimeTypes");
    QTest::addColumn<QString>("minUrls");
    QTest::addColumn<QString>("maxUrls");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<bool>("verify");

    const QStringList files{QStringLiteral("-a.iso"), QStringLiteral("/dl/b c.iso")};
    QTest::newRow("one file is hashed")
        << "sumwise-hash-file"
        << "ハッシュを確認" << QStringList{"application/octet-stream"} << QString() << "1"
        << QStringList{"-a.iso"} << false;
    // A name no list is published under, so that only --verify can make it a list.
    QTest::newRow("a checksum file is verified")
        << "sumwise-verify-list"
        << "チェックサムファイルを検証" << QStringList{checksumMimeType()} << QString() << "1"
        << QStringList{"-list.txt"} << true;
    QTest::newRow("a folder is listed")
        << "sumwise-create-list-folder"
        << "チェックサムファイルを作成" << QStringList{"inode/directory"} << QString() << "1"
        << QStringList{"-dir"} << false;
    // Two files and a folder, so the %F expansion has to keep every name, in order. The minimum of
    // 2 leaves single selections to the other menus.
    QTest::newRow("several files and folders are listed")
        << "sumwise-create-list-selection"
        << "チェックサムファイルを作成"
        << QStringList{"application/octet-stream", "inode/directory"} << "2" << QString()
        << (files + QStringList{"/dl/folder"}) << false;
}

void ServiceMenuTest::menu() {
    QFETCH(QString, menuFile);
    QFETCH(QString, label);
    QFETCH(QStringList, mimeTypes);
    QFETCH(QString, minUrls);
    QFETCH(QString, maxUrls);
    QFETCH(QStringList, selection);
    QFETCH(bool, verify);

    const DesktopGroups groups = readDesktopFile(QStringLiteral(SERVICE_MENU_DIR "/") + menuFile +
                                                 QStringLiteral(".desktop"));
    // Also fails when the file could not be read, since its groups are then empty.
    QVERIFY2(groups.contains(QStringLiteral("Desktop Entry")), qPrintable(menuFile));
    const auto entry = groups.value(QStringLiteral("Desktop Entry"));
    // Skipping empty parts allows for the semicolon that ends a desktop-file list: "a/b;" gives
    // one type. The order of the types has to match as well.
    QCOMPARE(entry.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts), mimeTypes);
    QCOMPARE(entry.value(QStringLiteral("X-KDE-MinNumberOfUrls")), minUrls);
    QCOMPARE(entry.value(QStringLiteral("X-KDE-MaxNumberOfUrls")), maxUrls);

    const QStringList actions =
        entry.value(QStringLiteral("Actions")).split(u';', Qt::SkipEmptyParts);
    // QCOMPARE returns from the test on a mismatch, so first() below is not reached with an empty
    // list.
    QCOMPARE(actions.size(), 1);
    const auto action = groups.value(QStringLiteral("Desktop Action ") + actions.first());
    QCOMPARE(action.value(QStringLiteral("Name")), label);

    const QString exec = action.value(QStringLiteral("Exec"));
    // The space after the name makes sure the first word is exactly the program, which fillExec
    // then drops.
    QVERIFY2(exec.startsWith(QLatin1String("sumwise ")), qPrintable(exec));
    const StartArguments start = StartArguments::parse(fillExec(exec, selection));
    QCOMPARE(int(start.action), int(StartArguments::Action::Start));
    QCOMPARE(start.verify, verify);
    QCOMPARE(start.verifiesFile(), verify);
    // Holds for every row: whatever the number of names, the first one selected is the start file,
    // and a leading dash must not turn it into an option.
    QCOMPARE(start.file, selection.first());
    // The full list is compared only for hashing and listing; a verify row is checked through its
    // single file.
    if (!verify) {
        QCOMPARE(start.files, selection);
    }
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(ServiceMenuTest)
#include "servicemenu_test.moc"
