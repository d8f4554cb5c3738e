// Desktop notices where there is no tray (the offscreen platform has none): what the window
// sends to a notification service on the session bus, and that it carries on where there is
// no service or no bus at all. The bus cases run on a private bus (dbus-run-session) with a
// fake service in this process, so that no real desktop gets the notices.
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "buildinfo.h"
#include "desktopnotifier.h"
#include "mainwindow.h"
#include "window_probe.h"

namespace {

const QString kServiceConnection = QStringLiteral("fake-notification-service");
const QString kCheckMd5 = QStringLiteral("25f9e794323b453885f5181f1b624d0b");  // of "123456789"

// The notification service as a desktop would offer it, keeping every notice it is given.
// With answers held, Notify calls stay unanswered until answerHeld().
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    QList<Notice> notices;
    QStringList capabilities{QStringLiteral("body")};
    bool holdAnswers = false;

    void answerHeld(uint id) {
        for (const QDBusMessage& call : std::as_const(held_)) {
            QDBusConnection(kServiceConnection).send(call.createReply(QVariant::fromValue(id)));
        }
        held_.clear();
    }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        notices.append(
            {appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        if (holdAnswers) {
            setDelayedReply(true);
            held_.append(message());
            return 0;
        }
        return replacesId != 0 ? replacesId : ++lastId_;
    }
    QStringList GetCapabilities() { return capabilities; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Sumwise tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    QList<QDBusMessage> held_;
    uint lastId_ = 40;
};

DesktopNotifier& NotifierOf(const MainWindow& window) {
    auto* notifier = window.findChild<DesktopNotifier*>();
    if (notifier == nullptr) {
        qFatal("the window has no desktop notifier");
    }
    return *notifier;
}

// Hashes "123456789" with MD5 in `window` and waits for the result.
void RunCheckFile(MainWindow& window) {
    Child<QComboBox>(window, "FileNameBoxEX")
        ->setEditText(WriteFile(QStringLiteral("check.txt"), "123456789"));
    auto* methods = Child<QListWidget>(window, "HashSelect");
    methods->setCurrentItem(methods->findItems(QStringLiteral("MD5"), Qt::MatchExactly).first(),
                            QItemSelectionModel::ClearAndSelect);
    window.startOrCancelRun();
    QVERIFY(window.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isRunning(), kPatienceMs);
    // Followed by why nothing was compared when the comparison field was empty.
    QVERIFY2(StatusText(window).startsWith(QStringLiteral("ハッシュ計算完了")),
             qPrintable(StatusText(window)));
}

void Compare(MainWindow& window, const QString& value) {
    Child<QPlainTextEdit>(window, "HashCompare")->setPlainText(value);
    window.compareWithResult();
}

}  // namespace

class DesktopNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void completionNotice();
    void verdictReplacesCompletion_data();
    void verdictReplacesCompletion();
    void compareBeforeRunSendsOnlyTheVerdict();
    void balloonSettingOff();
    void waitingNoticesDoNotPileUp();
    void bodyEscapedForMarkup_data();
    void bodyEscapedForMarkup();
    void noServiceOnTheBus();
    void noSessionBus();

private:
    // Puts the fake service on the private session bus; skips where there is none.
    void startService();

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<FakeNotificationService> service_;
};

void DesktopNotifierTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(WorkIn(*folder_));
}

void DesktopNotifierTest::cleanup() {
    if (service_) {
        QDBusConnection connection(kServiceConnection);
        connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        service_.reset();
        QDBusConnection::disconnectFromBus(kServiceConnection);
    }
}

void DesktopNotifierTest::startService() {
    // Never the user's own desktop: the CTest run sets this beside its private bus.
    if (qEnvironmentVariableIsEmpty("SUMWISE_TEST_PRIVATE_BUS")) {
        QSKIP("needs a private session bus: run through ctest (dbus-run-session)");
    }
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, kServiceConnection);
    service_ = std::make_unique<FakeNotificationService>();
    QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                      service_.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void DesktopNotifierTest::completionNotice() {
    startService();
    auto window = ShownWindow();
    RunCheckFile(*window);

    QTRY_COMPARE_WITH_TIMEOUT(service_->notices.size(), 1, kPatienceMs);
    const FakeNotificationService::Notice& notice = service_->notices.first();
    QCOMPARE(notice.summary, QStringLiteral("ハッシュ計算完了"));
    QCOMPARE(notice.body, QStringLiteral("ファイル：check.txt\nタイプ：MD5\n") + kCheckMd5);
    QCOMPARE(notice.body, window->tray().balloonText);
    QCOMPARE(notice.appName, QStringLiteral("Sumwise"));
    QCOMPARE(notice.appIcon, QLatin1String(BuildInfo::kAppId));
    QCOMPARE(notice.replacesId, 0u);
    QCOMPARE(notice.actions, QStringList());
    QCOMPARE(notice.hints.value(QStringLiteral("desktop-entry")).toString(),
             QLatin1String(BuildInfo::kAppId));
    const QVariant urgency = notice.hints.value(QStringLiteral("urgency"));
    QCOMPARE(urgency.metaType(), QMetaType::fromType<uchar>());  // a byte, as services read it
    QCOMPARE(urgency.toInt(), 1);
    QCOMPARE(notice.expireTimeout, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(NotifierOf(*window).isIdle(), kPatienceMs);
    QCOMPARE(NotifierOf(*window).noticeId(), 41u);
}

void DesktopNotifierTest::verdictReplacesCompletion_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("otherMethod");  // chosen after the run
    QTest::addColumn<QString>("verdict");

    // XXH128 values are as long as MD5's: the verdict names the method that matched. The
    // wrong value names its method, so that it is compared as MD5's alone.
    QTest::newRow("match") << kCheckMd5.toUpper() << QString()
                           << QStringLiteral("一致しました（MD5）");
    QTest::newRow("mismatch") << QStringLiteral("MD5 (check.txt) = ") + QString(32, u'0')
                              << QString() << QStringLiteral("一致しませんでした");
    // The verdict was reached on the last run's method, not the one now chosen: the notice
    // says so, as the status line does.
    QTest::newRow("other method chosen") << kCheckMd5 << QStringLiteral("SHA-1")
                                         << QStringLiteral("一致しました（check.txt の MD5）");
}

void DesktopNotifierTest::verdictReplacesCompletion() {
    QFETCH(QString, value);
    QFETCH(QString, otherMethod);
    QFETCH(QString, verdict);
    startService();
    auto window = ShownWindow();
    RunCheckFile(*window);
    QTRY_COMPARE_WITH_TIMEOUT(service_->notices.size(), 1, kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(NotifierOf(*window).isIdle(), kPatienceMs);
    const uint completionId = NotifierOf(*window).noticeId();

    if (!otherMethod.isEmpty()) {
        auto* methods = Child<QListWidget>(*window, "HashSelect");
        methods->setCurrentItem(methods->findItems(otherMethod, Qt::MatchExactly).first(),
                                QItemSelectionModel::ClearAndSelect);
    }
    Compare(*window, value);
    QCOMPARE(StatusText(*window), verdict);
    QTRY_COMPARE_WITH_TIMEOUT(service_->notices.size(), 2, kPatienceMs);
    const FakeNotificationService::Notice& notice = service_->notices.last();
    QCOMPARE(notice.summary, QStringLiteral("比較結果"));
    QCOMPARE(notice.body, verdict + QStringLiteral("\nファイル：check.txt"));
    QCOMPARE(notice.replacesId, completionId);
    // A download that does not match is told as critical and stays until it is closed.
    const bool mismatch = verdict.startsWith(QStringLiteral("一致しませんでした"));
    QCOMPARE(notice.hints.value(QStringLiteral("urgency")).toInt(), mismatch ? 2 : 1);
    QCOMPARE(notice.expireTimeout, mismatch ? 0 : 3000);
}

void DesktopNotifierTest::compareBeforeRunSendsOnlyTheVerdict() {
    // Pressing 比較 with only a published value hashes the file first; the completion and
    // the verdict then come at once, and the verdict takes the completion's place.
    startService();
    auto window = ShownWindow();
    Child<QComboBox>(*window, "FileNameBoxEX")
        ->setEditText(WriteFile(QStringLiteral("check.txt"), "123456789"));
    Compare(*window, kCheckMd5);
    QVERIFY(window->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), kPatienceMs);
    QCOMPARE(StatusText(*window), QStringLiteral("一致しました（MD5）"));
    QTRY_VERIFY_WITH_TIMEOUT(NotifierOf(*window).isIdle(), kPatienceMs);
    QCOMPARE(service_->notices.size(), 1);
    QCOMPARE(service_->notices.first().summary, QStringLiteral("比較結果"));
    QCOMPARE(service_->notices.first().body,
             QStringLiteral("一致しました（MD5）\nファイル：check.txt"));
}

void DesktopNotifierTest::balloonSettingOff() {
    startService();
    WriteFile(QStringLiteral("Sumwise.config"),
              "<?xml version=\"1.0\"?><Config version=\"1.0\">"
              "<ShowBalloonHint>False</ShowBalloonHint></Config>");
    auto window = ShownWindow();
    QVERIFY(!window->showsBalloons());
    RunCheckFile(*window);
    Compare(*window, kCheckMd5);
    QCOMPARE(StatusText(*window), QStringLiteral("一致しました（MD5）"));
    // A notice is handed to the bus at once, so an idle notifier has sent nothing.
    QVERIFY(NotifierOf(*window).isIdle());
    QCOMPARE(service_->notices.size(), 0);
}

void DesktopNotifierTest::waitingNoticesDoNotPileUp() {
    startService();
    service_->holdAnswers = true;
    DesktopNotifier notifier;
    notifier.notify(QStringLiteral("first"), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(service_->notices.size(), 1, kPatienceMs);

    // The service has not answered: the window goes on, the newer notices wait, and only the
    // newest goes out, in place of the first.
    notifier.notify(QStringLiteral("second"), QStringLiteral("2"));
    notifier.notify(QStringLiteral("third"), QStringLiteral("3"));
    QVERIFY(!notifier.isIdle());
    QCOMPARE(service_->notices.size(), 1);
    service_->holdAnswers = false;
    service_->answerHeld(7);

    QTRY_VERIFY_WITH_TIMEOUT(notifier.isIdle(), kPatienceMs);
    QCOMPARE(service_->notices.size(), 2);
    QCOMPARE(service_->notices.last().summary, QStringLiteral("third"));
    QCOMPARE(service_->notices.last().replacesId, 7u);
}

void DesktopNotifierTest::bodyEscapedForMarkup_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");

    const QString plain = QStringLiteral("ファイル：<a> & b.iso");
    QTest::newRow("plain text service") << QStringList{QStringLiteral("body")} << plain;
    QTest::newRow("markup service")
        << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
        << QStringLiteral("ファイル：&lt;a&gt; &amp; b.iso");
}

void DesktopNotifierTest::bodyEscapedForMarkup() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    startService();
    service_->capabilities = capabilities;
    DesktopNotifier notifier;
    notifier.notify(QStringLiteral("<b>title</b>"), QStringLiteral("ファイル：<a> & b.iso"));
    QTRY_VERIFY_WITH_TIMEOUT(notifier.isIdle(), kPatienceMs);
    QCOMPARE(service_->notices.size(), 1);
    QCOMPARE(service_->notices.first().body, body);
    QCOMPARE(service_->notices.first().summary, QStringLiteral("<b>title</b>"));  // never markup
}

void DesktopNotifierTest::noServiceOnTheBus() {
    if (qEnvironmentVariableIsEmpty("SUMWISE_TEST_PRIVATE_BUS")) {
        QSKIP("needs a private session bus: run through ctest (dbus-run-session)");
    }
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));
    auto window = ShownWindow();
    RunCheckFile(*window);
    Compare(*window, kCheckMd5);
    QCOMPARE(StatusText(*window), QStringLiteral("一致しました（MD5）"));
    // The bus answers that nobody is there; nothing stays waiting and the window runs on.
    QTRY_VERIFY_WITH_TIMEOUT(NotifierOf(*window).isIdle(), kPatienceMs);
    RunCheckFile(*window);
    QTRY_VERIFY_WITH_TIMEOUT(NotifierOf(*window).isIdle(), kPatienceMs);
    QCOMPARE(NotifierOf(*window).noticeId(), 0u);
}

void DesktopNotifierTest::noSessionBus() {
    if (QDBusConnection::sessionBus().isConnected()) {
        QSKIP("needs a process without a session bus: ctest runs it so");
    }
    auto window = ShownWindow();
    RunCheckFile(*window);
    // With no bus to hand it to, the notice is dropped at once.
    QVERIFY(NotifierOf(*window).isIdle());
    Compare(*window, kCheckMd5);
    QCOMPARE(StatusText(*window), QStringLiteral("一致しました（MD5）"));
    QVERIFY(NotifierOf(*window).isIdle());
    RunCheckFile(*window);
    QVERIFY(NotifierOf(*window).isIdle());
}

QTEST_MAIN(DesktopNotifierTest)
#include "desktopnotifier_test.moc"
