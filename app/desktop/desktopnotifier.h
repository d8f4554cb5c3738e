// Desktop notifications through the notification service on the session D-Bus, for desktops
// that have no system tray to show balloons. Every call is asynchronous: the window never
// waits for the bus or the service, and where there is neither, a notice is dropped quietly.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QDBusConnection;
class QDBusMessage;

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // Critical notices (a download that does not match) stay until the user closes them.
    enum class Urgency { Normal, Critical };

    explicit DesktopNotifier(QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // Shows `title` and `text` (plain text, lines broken by "\n") in place of the notice this
    // notifier showed before, so that notices do not pile up. While the service has not yet
    // answered for the last call, the newest notice waits and those before it are dropped.
    void notify(const QString& title, const QString& text, Urgency urgency = Urgency::Normal);

    // The service's id of the notice on show; 0 before the service first answered.
    uint noticeId() const { return noticeId_; }
    // Nothing waits to be sent and no call waits for its answer.
    bool isIdle() const { return !callOut_ && !waiting_; }

private:
    struct Notice {
        QString title;
        QString text;
        Urgency urgency = Urgency::Normal;
    };

    void sendNext();
    void askCapabilities(const QDBusConnection& bus);
    void sendNotice(const QDBusConnection& bus, const Notice& notice);
    void callAsync(const QDBusConnection& bus, const QDBusMessage& call,
                   void (DesktopNotifier::*answered)(const QDBusMessage&));
    void takeCapabilities(const QDBusMessage& reply);
    void takeNoticeId(const QDBusMessage& reply);

    std::optional<Notice> waiting_;
    bool callOut_ = false;
    // Whether the session bus was reached; asked once, at the first notice.
    std::optional<bool> busReached_;
    // The service's capabilities, asked before the first notice: they say whether the body
    // is read as markup, and so must be escaped.
    std::optional<QStringList> capabilities_;
    uint noticeId_ = 0;
};
