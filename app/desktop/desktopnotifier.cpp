#include "desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include "buildinfo.h"
#include "uitext.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Long enough for a service that the bus first has to start; a service that never answers
// holds back only the next notice, never the window.
constexpr int kCallTimeoutMs = 10'000;
// The time a notice stays on screen, as the tray's balloons.
constexpr int kExpireMs = 3000;
constexpr uchar kNormalUrgency = 1;
constexpr uchar kCriticalUrgency = 2;

QDBusMessage serviceCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Errors after which the service may still take notices: it is there, only older than the
// calls we make.
bool serviceIsThere(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::UnknownMethod:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownObject:
        case QDBusError::NotSupported:
            return true;
        default:
            return false;
    }
}

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::notify(const QString& title, const QString& text, Urgency urgency) {
    waiting_ = Notice{title, text, urgency};
    sendNext();
}

void DesktopNotifier::sendNext() {
    if (callOut_ || !waiting_) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!busReached_) {
        busReached_ = bus.isConnected();
    }
    if (!*busReached_) {
        waiting_.reset();
        return;
    }
    if (!capabilities_) {
        askCapabilities(bus);
        return;
    }
    const Notice notice = *waiting_;
    waiting_.reset();
    sendNotice(bus, notice);
}

void DesktopNotifier::askCapabilities(const QDBusConnection& bus) {
    callAsync(bus, serviceCall(QStringLiteral("GetCapabilities")),
              &DesktopNotifier::takeCapabilities);
}

void DesktopNotifier::sendNotice(const QDBusConnection& bus, const Notice& notice) {
    const QString appId = QString::fromLatin1(BuildInfo::kAppId);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appId);
    const bool critical = notice.urgency == Urgency::Critical;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(critical ? kCriticalUrgency : kNormalUrgency));
    // A service that reads the body as markup would take "<" or "&" in a file name for a tag.
    const bool markup = capabilities_->contains(QStringLiteral("body-markup"));

    QDBusMessage call = serviceCall(QStringLiteral("Notify"));
    call << UiText::programName() << noticeId_ << appId << notice.title
         << (markup ? notice.text.toHtmlEscaped() : notice.text) << QStringList() << hints
         << (critical ? 0 : kExpireMs);  // 0: until closed
    callAsync(bus, call, &DesktopNotifier::takeNoticeId);
}

void DesktopNotifier::callAsync(const QDBusConnection& bus, const QDBusMessage& call,
                                void (DesktopNotifier::*answered)(const QDBusMessage&)) {
    callOut_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, answered](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                callOut_ = false;
                (this->*answered)(finished->reply());
                sendNext();
            });
}

void DesktopNotifier::takeCapabilities(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        capabilities_ = reply.arguments().constFirst().toStringList();
    } else if (serviceIsThere(QDBusError(reply))) {
        capabilities_ = QStringList();
    } else {
        // No service to show it (or none that answers): the notice goes nowhere, and the next
        // one asks again, since a service may have started since.
        waiting_.reset();
    }
}

void DesktopNotifier::takeNoticeId(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        noticeId_ = reply.arguments().constFirst().toUInt();
    } else if (!serviceIsThere(QDBusError(reply))) {
        // The service went away: one that starts later has its own capabilities and ids.
        capabilities_.reset();
        noticeId_ = 0;
    }
}
